// One channel of a device profile on the simulated camera, as the walk needs it: a session on a flash root
// laid afresh from the profile, bring-ups of the channel from that flash, and what the ISP and the video module
// saw since the last look. The channel is brought up alone, so the scheme files its first boot creates are its
// own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ISensorController.h"
#include "core/Profile.h"
#include "core/SchemeFiles.h"
#include "core/Session.h"
#include "sim/Sim.h"

namespace sensorctl {
namespace check {

class CheckRig {
public:
    // p_strRoot: an empty directory for the flash root. p_fnIspSetUp runs after every reset of the simulated
    // ISP (a fixture's refusals or dynamic lists); may be empty.
    CheckRig(const Profile& p_objProfile, const std::string& p_strRoot, int p_nHostChannel,
             std::function<void()> p_fnIspSetUp);
    ~CheckRig();
    CheckRig(const CheckRig&) = delete;
    CheckRig& operator=(const CheckRig&) = delete;

    // The flash root laid from the profile and the channel's first boot on it.
    void firstBoot();
    // A new bring-up from the flash as it is: the camera restarted, its ISP and video module start empty.
    void restart();

    ISensorController& controller() { return m_pSession->controller(m_nHostChannel); }
    sim::VideoModule& video() { return m_pSession->video(m_nHostChannel); }
    int hostChannel() const { return m_nHostChannel; }
    int ispChannel() const { return m_nIspChannel; }  // the ISP channel the first boot drove
    // The channel's module detail ("(lensId=3)(isInfrared=1)...").
    std::string detail() const { return m_objProfile.module(m_nHostChannel).getDetail(); }
    u32 schemeCount() const { return static_cast<u32>(m_objFiles.count()); }
    std::string schemeFilePath(u32 p_nScheme) const { return m_objFiles.flashPath(static_cast<int>(p_nScheme)); }
    std::vector<KeyVal> schemeFile(u32 p_nScheme) const { return m_objFiles.records(static_cast<int>(p_nScheme)); }

    // What the ISP and the video module received since the last clear.
    void clearTraffic();
    std::vector<sim::IspCall> ispSets() const;  // set calls only
    std::vector<sim::IspCall> ispFailures() const;
    std::vector<sim::VideoModule::Notice> notices() { return video().notices(); }

private:
    void bringUp();
    void resetIsp();

    Profile m_objProfile;
    std::string m_strRoot;
    int m_nHostChannel;
    std::function<void()> m_fnIspSetUp;
    std::unique_ptr<Session> m_pSession;
    SchemeFiles m_objFiles;
    int m_nIspChannel = -1;
};

}  // namespace check
}  // namespace sensorctl
