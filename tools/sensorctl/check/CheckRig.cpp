#include "check/CheckRig.h"

#include "ia_ioctrl.h"

namespace sensorctl {
namespace check {

CheckRig::CheckRig(const Profile& p_objProfile, const std::string& p_strRoot, int p_nHostChannel,
                   std::function<void()> p_fnIspSetUp)
    : m_objProfile(p_objProfile),
      m_strRoot(p_strRoot),
      m_nHostChannel(p_nHostChannel),
      m_fnIspSetUp(std::move(p_fnIspSetUp))
{
}

CheckRig::~CheckRig() = default;

void CheckRig::resetIsp()
{
    sim::ispReset();
    if (m_fnIspSetUp) m_fnIspSetUp();
}

void CheckRig::bringUp()
{
    m_pSession->bringUp(m_nHostChannel);
    // The walk decides which scheme is current; the sensor thread must not switch behind it.
    controller().setParamMode(0);
}

void CheckRig::firstBoot()
{
    m_pSession.reset();
    m_pSession = std::make_unique<Session>(m_objProfile, m_strRoot);
    // A fixed time inside the usual day window, so that a scheme mode set by the walk chooses alike every time.
    m_pSession->setClock(12, 0);
    sim::clearCommands();
    resetIsp();
    bringUp();
    m_objFiles = SchemeFiles::of(*m_pSession, m_nHostChannel);
    m_nIspChannel = -1;
    for (const sim::IspCall& call : sim::ispCalls()) {
        m_nIspChannel = call.channel;
        break;
    }
    clearTraffic();
}

void CheckRig::restart()
{
    m_pSession->shutDown(m_nHostChannel);
    resetIsp();
    bringUp();
}

void CheckRig::clearTraffic()
{
    sim::clearIspCalls();
    video().clearNotices();
}

std::vector<sim::IspCall> CheckRig::ispSets() const
{
    std::vector<sim::IspCall> vecOut;
    for (const sim::IspCall& call : sim::ispCalls())
        if (IA_CMD_OPT_SET == call.opt) vecOut.push_back(call);
    return vecOut;
}

std::vector<sim::IspCall> CheckRig::ispFailures() const
{
    std::vector<sim::IspCall> vecOut;
    for (const sim::IspCall& call : sim::ispCalls())
        if (0 != call.result) vecOut.push_back(call);
    return vecOut;
}

}  // namespace check
}  // namespace sensorctl
