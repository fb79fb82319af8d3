// One run of the simulated camera: the flash root laid from a profile, the channels brought up on it, and a
// clean shutdown. With a root directory given, the root is kept (laid from the profile only when missing or
// empty), so state survives between runs as a camera's flash survives a reboot; without one, a temporary root
// is used and removed at exit, on error and on signals. The library's console is kept off standard output by
// Console (set up by main).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ISensorController.h"
#include "core/Profile.h"
#include "core/TempRoot.h"
#include "sim/Sim.h"

namespace sensorctl {

// Time scale of the simulated waits while commands run: the sensor pass's one-second wait and the scheme
// setters' polls exist because hardware is slow; a millisecond each keeps a one-shot command fast.
constexpr double kCommandTimeScale = 0.001;

class Session {
public:
    // Lays out the flash root and points the simulated camera at it; brings nothing up. A kept root must be the
    // user's own unless p_bForceRoot, and hold no link out of it (see FlashRoot.h).
    Session(const Profile& p_objProfile, const std::string& p_strRoot, bool p_bForceRoot = false);
    ~Session();  // shuts every channel down, leaves the simulated root, removes a temporary root
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const Profile& profile() const { return m_objProfile; }
    const std::string& root() const { return m_strRoot; }
    bool temporaryRoot() const { return nullptr != m_pTempRoot; }
    bool laidFromProfile() const { return m_bLaid; }
    // Host path of a flash path in this root.
    std::string hostPath(const std::string& p_strFlashPath) const { return m_strRoot + p_strFlashPath; }

    // Brings the channel up (once; a channel the device lacks is a usage error): controller, channel number, video
    // module, init with the channel's module.
    ISensorController& bringUp(int p_nChannel);
    void bringUpAll();
    bool isUp(int p_nChannel) const;
    ISensorController& controller(int p_nChannel);
    sim::VideoModule& video(int p_nChannel);
    // The channel number the library itself works with for p_nChannel (its file names, the merged style): the
    // same unless the device type makes it another (a single thermal sensor is always channel 2). Known once
    // the channel is up, from the ISP calls its bring-up made.
    int cameraId(int p_nChannel);
    // The simulated ISP's 0-based channel for p_nChannel.
    int ispChannel(int p_nChannel) { return cameraId(p_nChannel) - 1; }
    void shutDown(int p_nChannel);
    void shutDownAll();
    // The camera loses power: every channel's controller is dropped without uinit and the ISP comes up empty,
    // its dynamic lists offered again at the next bring-up.
    void powerCut();

    // The time scale between commands: kCommandTimeScale for a one-shot run; the shell paces the sensor thread
    // in real time (1.0) while it waits for input. Bring-up always runs at kCommandTimeScale.
    void setIdleTimeScale(double p_fScale);
    double idleTimeScale() const { return m_fIdleScale; }

    // The simulated clock: a fixed local time, or the real one.
    void setClock(int p_nHour, int p_nMinute);
    void useRealClock();
    std::optional<std::pair<int, int>> fixedClock() const { return m_optClock; }

private:
    struct Channel {
        std::unique_ptr<sim::VideoModule> pVideo;
        std::unique_ptr<ISensorController> pController;
        int nCameraId = 0;
    };
    Channel& slot(int p_nChannel);

    Profile m_objProfile;
    std::unique_ptr<TempRoot> m_pTempRoot;
    std::string m_strRoot;
    bool m_bLaid = false;
    std::vector<Channel> m_vecChannels;
    std::optional<std::pair<int, int>> m_optClock;
    double m_fIdleScale = kCommandTimeScale;
    bool m_bOffered = false;
};

// "HH:MM" into hour and minute (00:00 to 23:59); nullopt when it is not such a time.
std::optional<std::pair<int, int>> parseClock(const std::string& p_strText);

}  // namespace sensorctl
