// WS-Discovery: the ProbeMatches a Probe for this camera's types gets. Probes are matched by namespace, never
// by prefix, in either WS-Addressing version, which the answer then speaks.
#pragma once

#include <string>
#include <vector>

namespace sensorctl::onvif {

constexpr int kDiscoveryPort = 3702;
constexpr const char* kDiscoveryGroup = "239.255.255.250";

struct DiscoveryFacts {
    std::string strEndpoint;  // "urn:uuid:..." that names this device across restarts
    std::string strXAddr;     // the device service's address
    std::vector<std::string> vecScopes;
};

// A stable "urn:uuid:" for a text (the profile's name and hardware code): the same camera answers with the same
// endpoint each time it starts.
std::string endpointFor(const std::string& p_strText);

// A ProbeMatch is seven times the size of the smallest Probe and goes to whatever source address the datagram
// claims, so answering every Probe would make the camera a reflector of floods aimed at another machine. The
// answers are a budget instead: kProbeAnswerBurst at once, refilled at kProbeAnswersPerSecond, far beyond what
// the few probes of a VMS or onvif-util need.
constexpr double kProbeAnswersPerSecond = 10;
constexpr double kProbeAnswerBurst = 20;
class ProbeAnswerBudget {
public:
    // Whether an answer may go now; p_fNow in seconds on a clock that only goes forward.
    bool take(double p_fNow);

private:
    double m_fAnswers = kProbeAnswerBurst;
    double m_fLast = 0;
    bool m_bStarted = false;
};

// The ProbeMatches answer to a datagram; "" when it is no Probe, or one for types this camera is not.
// p_strMessageId is the answer's own MessageID.
std::string probeMatches(const std::string& p_strDatagram, const DiscoveryFacts& p_stFacts,
                         const std::string& p_strMessageId);

}  // namespace sensorctl::onvif
