#include "core/Session.h"

#include <algorithm>
#include <filesystem>

#include "core/BoundedFile.h"
#include "core/ExitCodes.h"
#include "core/FlashPaths.h"
#include "core/FlashRoot.h"
#include "core/SimCamera.h"

namespace fs = std::filesystem;

namespace sensorctl {

namespace {

bool isEmptyDir(const std::string& p_strDir)
{
    // A directory that cannot be read counts as not empty, so no profile is copied into it.
    std::error_code ec;
    return fs::is_empty(p_strDir, ec) && !ec;
}

std::string machineText(const MachineInfo& p_objMachine)
{
    return "device type " + std::to_string(p_objMachine.getDeviceType()) + ", hardware " +
           p_objMachine.getHardwareModel() + " / " + p_objMachine.getHardwareCode();
}

// A kept root belongs to the machine it was laid for: running another profile's camera on it would mix two
// devices' flash files, and a factory reset would delete files by the wrong device's list.
void requireSameMachine(const Profile& p_objProfile, const std::string& p_strRoot)
{
    MachineInfo objRootMachine;
    const std::string strPath = p_strRoot + kMachineInfoPath;
    // A FIFO or a device there reads as empty: say what it is rather than what it lacks.
    std::string strText;
    const std::string strProblem = readBoundedFile(strPath, 64 * 1024, strText);
    if (!strProblem.empty()) throw usageError("flash root " + p_strRoot + ": " + strPath + " " + strProblem);
    if (!SystemInfoParser::parseMachineInfo(Profile::unrooted(strPath), objRootMachine))
        throw usageError("flash root " + p_strRoot + ": " + strPath + " holds no deviceType");
    const MachineInfo& objAsked = p_objProfile.machine();
    if (objRootMachine.getDeviceType() == objAsked.getDeviceType() &&
        objRootMachine.getHardwareModel() == objAsked.getHardwareModel() &&
        objRootMachine.getHardwareCode() == objAsked.getHardwareCode())
        return;
    throw usageError("flash root " + p_strRoot + " was laid for " + machineText(objRootMachine) +
                     ", not for --device " + p_objProfile.name() + " (" + machineText(objAsked) +
                     "); give its own --device or another --root");
}

}  // namespace

std::optional<std::pair<int, int>> parseClock(const std::string& p_strText)
{
    int nHour = -1, nMinute = -1;
    char cExtra = 0;
    // The %c catches trailing text: "12:30" fills two fields and passes, "12:30x" fills three and
    // "12" only one, so both are refused.
    if (2 != sscanf(p_strText.c_str(), "%d:%d%c", &nHour, &nMinute, &cExtra)) return std::nullopt;
    if (nHour < 0 || nHour > 23 || nMinute < 0 || nMinute > 59) return std::nullopt;
    return std::make_pair(nHour, nMinute);
}

Session::Session(const Profile& p_objProfile, const std::string& p_strRoot, bool p_bForceRoot)
    : m_objProfile(p_objProfile), m_vecChannels(static_cast<size_t>(p_objProfile.channelCount()))
{
    if (p_strRoot.empty()) {
        m_pTempRoot = std::make_unique<TempRoot>();
        m_strRoot = m_pTempRoot->dir();
        layRoot(m_objProfile.dir(), m_strRoot);
        m_bLaid = true;
    } else {
        std::error_code ec;
        m_strRoot = fs::absolute(p_strRoot, ec).lexically_normal().string();
        while (m_strRoot.size() > 1 && '/' == m_strRoot.back()) m_strRoot.pop_back();
        if (fs::exists(m_strRoot, ec) && !fs::is_directory(m_strRoot, ec))
            throw usageError("flash root " + m_strRoot + " is not a directory");
        if (!fs::exists(m_strRoot, ec)) {
            fs::create_directories(m_strRoot, ec);
            if (ec) throw failure("cannot create the flash root " + m_strRoot + ": " + ec.message());
            // Whatever the umask: the root is its user's alone (see requireSafeRoot).
            fs::permissions(m_strRoot, fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove,
                            ec);
        }
        requireSafeRoot(m_strRoot, p_bForceRoot);
        if (layingUnfinished(m_strRoot)) {
            throw usageError("flash root " + m_strRoot +
                             " was never laid completely (the run laying it broke off): remove it or give another "
                             "--root");
        } else if (isEmptyDir(m_strRoot)) {
            layRoot(m_objProfile.dir(), m_strRoot);
            m_bLaid = true;
        } else if (!fs::exists(m_strRoot + kMachineInfoPath)) {
            // Never run the camera (whose factory reset deletes files) on a directory that is not a flash tree.
            throw usageError("flash root " + m_strRoot + " is not empty and holds no " + kMachineInfoPath);
        } else {
            requireSameMachine(m_objProfile, m_strRoot);
        }
    }
    sim::setTimeScale(kCommandTimeScale);
    sim::setRoot(m_strRoot);
}

Session::~Session()
{
    // Channels stop while their root is still in place; a temporary root goes last, when the
    // members are destroyed after this body.
    shutDownAll();
    sim::setRoot("");
}

Session::Channel& Session::slot(int p_nChannel)
{
    // The check must come before the index: channel 1 is slot 0, and channel 0 would wrap to a
    // huge index.
    m_objProfile.requireChannel(p_nChannel);
    return m_vecChannels[static_cast<size_t>(p_nChannel - 1)];
}

ISensorController& Session::bringUp(int p_nChannel)
{
    Channel& stChannel = slot(p_nChannel);
    if (stChannel.pController) return *stChannel.pController;
    if (!m_bOffered) {
        // Before the first bring-up, for every ISP channel the library may use (camera ids 1 and 2 at least).
        for (int n = 1; n <= std::max(2, m_objProfile.channelCount()); ++n) offerDynamicLists(n);
        // Stays set after a shutdown, so bringing a channel up again does not reload the lists.
        m_bOffered = true;
    }
    // The controller gets a raw pointer to this module, so the module is made first and must
    // outlive it.
    stChannel.pVideo = std::make_unique<sim::VideoModule>();
    stChannel.pController = std::make_unique<ISensorController>();
    stChannel.pController->setChannelID(p_nChannel);
    stChannel.pController->setVideoStreamModule(stChannel.pVideo.get());
    // init runs one sensor pass on this thread, after the pass's one-second wait.
    sim::setTimeScale(kCommandTimeScale);
    stChannel.pController->init(m_objProfile.module(p_nChannel));
    // Back to the pace chosen for waiting, which may be real time.
    sim::setTimeScale(m_fIdleScale);
    // Every ISP call of a bring-up names the library's channel.
    const std::vector<sim::IspCall> vecCalls = sim::ispCalls();
    // ISP channels count from 0, so a last call on channel 1 means camera id 2. With no calls
    // recorded, the requested number stands.
    stChannel.nCameraId = vecCalls.empty() ? p_nChannel : vecCalls.back().channel + 1;
    if (!stChannel.pController->getSensorStatus())
        throw failure("channel " + std::to_string(p_nChannel) + " did not come up (see --verbose)");
    return *stChannel.pController;
}

void Session::bringUpAll()
{
    // Starts with channel 1, the reverse of shutDownAll, as its thread serves the others.
    for (int n = 1; n <= m_objProfile.channelCount(); ++n) bringUp(n);
}

bool Session::isUp(int p_nChannel) const
{
    // Unlike slot, this answers false for a channel the device lacks; testing that first keeps the
    // index in range.
    return m_objProfile.hasChannel(p_nChannel) &&
           nullptr != m_vecChannels[static_cast<size_t>(p_nChannel - 1)].pController;
}

ISensorController& Session::controller(int p_nChannel)
{
    return bringUp(p_nChannel);
}

sim::VideoModule& Session::video(int p_nChannel)
{
    // The slot's video module is null until the channel has been brought up.
    bringUp(p_nChannel);
    return *slot(p_nChannel).pVideo;
}

int Session::cameraId(int p_nChannel)
{
    bringUp(p_nChannel);
    return slot(p_nChannel).nCameraId;
}

void Session::shutDown(int p_nChannel)
{
    Channel& stChannel = slot(p_nChannel);
    // Stop the controller, destroy it, and only then release the video module it points to. A
    // channel that was never brought up passes through unchanged.
    if (stChannel.pController) {
        stChannel.pController->uinit();
        stChannel.pController.reset();
    }
    stChannel.pVideo.reset();
}

void Session::shutDownAll()
{
    // The thermal channel goes first: channel 1's thread serves requests that the others post.
    for (int n = m_objProfile.channelCount(); n >= 1; --n) shutDown(n);
}

void Session::powerCut()
{
    for (Channel& stChannel : m_vecChannels) {
        stChannel.pController.reset();
        stChannel.pVideo.reset();
    }
    sim::ispReset();
    m_bOffered = false;
}

void Session::setIdleTimeScale(double p_fScale)
{
    // Remembered because bringUp changes the simulator's scale and restores it from here.
    m_fIdleScale = p_fScale;
    sim::setTimeScale(p_fScale);
}

void Session::setClock(int p_nHour, int p_nMinute)
{
    sim::setTime(p_nHour, p_nMinute);
    m_optClock = std::make_pair(p_nHour, p_nMinute);
}

void Session::useRealClock()
{
    sim::useRealTime();
    m_optClock.reset();
}

}  // namespace sensorctl
