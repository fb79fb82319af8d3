// `serve --discovery`: answers WS-Discovery Probes on UDP 3702, in the multicast group joined on the interface
// of the address serve is bound to, from a thread of its own until destroyed.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "onvif/Discovery.h"

namespace sensorctl::serve {

class DiscoveryResponder {
public:
    DiscoveryResponder(onvif::DiscoveryFacts p_stFacts, std::string p_strInterface);
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

    // Opens the socket and starts answering; false with the reason.
    bool start(std::string& p_strError);

private:
    void answer();

    onvif::DiscoveryFacts m_stFacts;
    std::string m_strInterface;  // IPv4 address whose interface joins the group
    int m_nSocket = -1;
    std::atomic<bool> m_bQuit{false};
    std::thread m_objThread;
    unsigned m_nAnswered = 0;
    onvif::ProbeAnswerBudget m_objBudget;
};

}  // namespace sensorctl::serve
