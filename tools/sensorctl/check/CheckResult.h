// What a conformance walk finds: one finding per invariant tested, grouped per key and per channel.
#pragma once

#include <string>
#include <vector>

#include "SensorTypes.h"

namespace sensorctl {
namespace check {

enum class Verdict { Pass, Warn, Fail };
const char* verdictName(Verdict p_eVerdict);  // "PASS", "WARN", "FAIL"

struct Finding {
    std::string strCheck;  // short name of the invariant: "default", "set", "isp", "file", ...
    Verdict eVerdict;
    std::string strReason;  // what was seen; for a warning or failure, what the profile author can act on
};

// The walk of one key, or one of the channel's own checks (then nKey is 0 and strName names the check).
struct Row {
    u32 nKey = 0;
    std::string strName;        // constant name (KEY_...), or the channel check's name
    std::string strLabel;       // the style's label
    std::string strOutOfRange;  // what the controller did with a value outside the allowed ones, when tried
    std::vector<Finding> vecFindings;

    void pass(const std::string& p_strCheck, const std::string& p_strReason = "");
    void warn(const std::string& p_strCheck, const std::string& p_strReason);
    void fail(const std::string& p_strCheck, const std::string& p_strReason);
    Verdict verdict() const;              // the worst finding; PASS without findings
    int passed() const;                   // findings that passed
    const Finding* firstProblem() const;  // the first failure, else the first warning, else null
    bool failed() const { return Verdict::Fail == verdict(); }
};

struct ChannelReport {
    int nChannel = 0;                     // the host's channel number (1-based)
    std::vector<Row> vecChannelRows;      // factory set, first-boot files, factory reset, scheme windows
    std::vector<Row> vecKeyRows;          // one per key of the factory set, in its order
    int count(Verdict p_eVerdict) const;  // rows with that verdict, channel and key rows together
};

struct CheckReport {
    std::string strProfile;
    int nDeviceType = 0;
    std::vector<ChannelReport> vecChannels;
    double dSeconds = 0;  // wall time of the whole walk
    bool failed() const;
};

}  // namespace check
}  // namespace sensorctl
