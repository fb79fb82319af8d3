// Why a controller call failed, in words: what the simulated ISP answered, what the flash's file layer
// reported (its errno text), the rule the controller applies. The controller's own result numbers (-34 for a
// set of key 34, 508 for a flush) say only that something failed.
#pragma once

#include <string>

#include "ISensorController.h"

namespace sensorctl {

// Marks where the ISP's call log stands and forgets the calling thread's last file and host command failure; what goes wrong
// after the mark is the watched call's.
class CallWatch {
public:
    explicit CallWatch(int p_nIspChannel);
    // The last call of the channel since the mark that answered other than 0: "the ISP answered -5 to set of
    // command 34 (KEY_BRIGHTNESS)"; "" when none did.
    std::string ispCause() const;
    // "cannot write /mnt/mtd/code/config_file/sensor1_0.cfg: Read-only file system"; "" when no file
    // operation failed.
    std::string fileCause() const;
    // "the host command \"rm -rf ...\" failed: rm: cannot remove '/mnt/...': Read-only file system"; "" when
    // every host command since the mark succeeded.
    std::string commandCause() const;

private:
    int m_nIspChannel;
    unsigned long long m_nMark;
};

// A set of one key the controller answered p_nResult (not 0) to, after p_objWatch's mark: the ISP's answer,
// the budget rule p_strRule when the caller found one, the video module or the controller.
std::string setFailureCause(const CallWatch& p_objWatch, u32 p_nKey, const std::string& p_strRule);

// A revert (resetToLastParameters) that answered false: the ISP's answer, the file layer's cause, or that the
// saved file did not apply whole.
std::string revertFailureCause(const CallWatch& p_objWatch);

// flush's result in words: "" for 0, else "not saved (RESULT): " and why: 505 to 507 the schedule window's
// fault, 508 the file layer's cause.
std::string flushFailureCause(int p_nResult, const CallWatch& p_objWatch);

// A factory reset's result in words: "" for 0, else "not reset (RESULT): " and why: the file layer's cause when a
// file could not be written anew, else the removal command's.
std::string resetFailureCause(int p_nResult, const CallWatch& p_objWatch);

}  // namespace sensorctl
