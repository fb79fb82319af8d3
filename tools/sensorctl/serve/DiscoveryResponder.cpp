// One datagram at a time, each bounded by the SOAP gate's size, the answers by their budget; the thread wakes
// every 200 ms to see whether it should end.
#include "DiscoveryResponder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "onvif/SoapTree.h"

namespace sensorctl::serve {

namespace {
bool isOneMachine(const sockaddr_in& p_stFrom)
{
    const uint32_t nAddress = ntohl(p_stFrom.sin_addr.s_addr);
    return 0 != p_stFrom.sin_port && !IN_MULTICAST(nAddress) && INADDR_BROADCAST != nAddress && INADDR_ANY != nAddress;
}
}  // namespace

DiscoveryResponder::DiscoveryResponder(onvif::DiscoveryFacts p_stFacts, std::string p_strInterface)
    : m_stFacts(std::move(p_stFacts)), m_strInterface(std::move(p_strInterface))
{
}

DiscoveryResponder::~DiscoveryResponder()
{
    m_bQuit = true;
    if (m_objThread.joinable()) m_objThread.join();
    if (m_nSocket >= 0) close(m_nSocket);
}

bool DiscoveryResponder::start(std::string& p_strError)
{
    in_addr stInterface{};
    if (1 != inet_pton(AF_INET, m_strInterface.c_str(), &stInterface)) {
        p_strError = "--discovery needs an IPv4 --bind address, not " + m_strInterface;
        return false;
    }
    m_nSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int nOn = 1;
    sockaddr_in stAddress{};
    stAddress.sin_family = AF_INET;
    stAddress.sin_port = htons(onvif::kDiscoveryPort);
    ip_mreq stGroup{};
    inet_pton(AF_INET, onvif::kDiscoveryGroup, &stGroup.imr_multiaddr);
    stGroup.imr_interface = stInterface;
    // Bound to the group, not to every address: a datagram sent to any of the machine's own addresses is not
    // taken, so a camera bound to one interface is not revealed on the others. Only this socket's own
    // membership (on the bound interface) counts, not the groups other programs joined elsewhere.
    stAddress.sin_addr = stGroup.imr_multiaddr;
    const int nOff = 0;
    if (m_nSocket < 0 || 0 != setsockopt(m_nSocket, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn)) ||
        0 != bind(m_nSocket, reinterpret_cast<sockaddr*>(&stAddress), sizeof(stAddress)) ||
        0 != setsockopt(m_nSocket, IPPROTO_IP, IP_MULTICAST_ALL, &nOff, sizeof(nOff)) ||
        0 != setsockopt(m_nSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &stGroup, sizeof(stGroup))) {
        p_strError = std::string("--discovery: cannot listen on UDP ") + std::to_string(onvif::kDiscoveryPort) +
                     " in group " + onvif::kDiscoveryGroup + " on " + m_strInterface + ": " + strerror(errno);
        return false;
    }
    m_objThread = std::thread([this] { answer(); });
    return true;
}

void DiscoveryResponder::answer()
{
    std::vector<char> vecBuffer(onvif::kMaxSoapBytes + 1);
    while (!m_bQuit) {
        pollfd stPoll{m_nSocket, POLLIN, 0};
        if (poll(&stPoll, 1, 200) <= 0) continue;
        sockaddr_in stFrom{};
        socklen_t nFromLen = sizeof(stFrom);
        const ssize_t nRead =
            recvfrom(m_nSocket, vecBuffer.data(), vecBuffer.size(), 0, reinterpret_cast<sockaddr*>(&stFrom), &nFromLen);
        // A datagram larger than the gate takes is cut: it is no Probe of a real client. A source that is no
        // single machine (a group, the broadcast or any address, port 0) is a forged one.
        if (nRead <= 0 || static_cast<std::size_t>(nRead) > onvif::kMaxSoapBytes || !isOneMachine(stFrom)) continue;
        const std::string strAnswer =
            onvif::probeMatches(std::string(vecBuffer.data(), static_cast<std::size_t>(nRead)), m_stFacts,
                                onvif::endpointFor(m_stFacts.strEndpoint + std::to_string(++m_nAnswered)));
        const double fNow = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        if (strAnswer.empty() || !m_objBudget.take(fNow)) continue;
        sendto(m_nSocket, strAnswer.data(), strAnswer.size(), 0, reinterpret_cast<sockaddr*>(&stFrom), nFromLen);
    }
}

}  // namespace sensorctl::serve
