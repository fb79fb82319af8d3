// Answering Probes. The Types of a Probe are QNames in text; each resolves against the prefixes in scope where
// it is written.
#include "Discovery.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "Digest.h"
#include "Namespaces.h"
#include "SoapTree.h"
#include "SoapWriter.h"

namespace sensorctl::onvif {

namespace {

// Types this camera is: the ONVIF network video transmitter and the device service.
bool typeMatches(const std::string& p_strNs, const std::string& p_strLocal)
{
    return (ns::kNetworkVideo == p_strNs && "NetworkVideoTransmitter" == p_strLocal) ||
           (ns::kDevice == p_strNs && "Device" == p_strLocal);
}

// Whether every type the Probe names is one of ours; a Probe naming none matches.
bool typesMatch(const SoapElement* p_pTypes)
{
    if (!p_pTypes) return true;
    std::istringstream objWords(p_pTypes->strText);
    std::string strWord;
    while (objWords >> strWord) {
        const std::size_t nColon = strWord.find(':');
        const std::string strPrefix = std::string::npos == nColon ? "" : strWord.substr(0, nColon);
        const std::string strLocal = std::string::npos == nColon ? strWord : strWord.substr(nColon + 1);
        const std::string* pNs = p_pTypes->namespaceOf(strPrefix);
        if (!pNs || !typeMatches(*pNs, strLocal)) return false;
    }
    return true;
}

}  // namespace

bool ProbeAnswerBudget::take(double p_fNow)
{
    if (m_bStarted && p_fNow > m_fLast)
        m_fAnswers = std::min(kProbeAnswerBurst, m_fAnswers + (p_fNow - m_fLast) * kProbeAnswersPerSecond);
    if (!m_bStarted || p_fNow > m_fLast) m_fLast = p_fNow;
    m_bStarted = true;
    if (m_fAnswers < 1) return false;
    m_fAnswers -= 1;
    return true;
}

std::string endpointFor(const std::string& p_strText)
{
    const auto aHash = sha1(p_strText);
    char szUuid[64];
    snprintf(szUuid, sizeof(szUuid), "urn:uuid:%02x%02x%02x%02x-%02x%02x-5%01x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
             aHash[0], aHash[1], aHash[2], aHash[3], aHash[4], aHash[5], aHash[6] & 0x0F, aHash[7],
             (aHash[8] & 0x3F) | 0x80, aHash[9], aHash[10], aHash[11], aHash[12], aHash[13], aHash[14], aHash[15]);
    return szUuid;
}

std::string probeMatches(const std::string& p_strDatagram, const DiscoveryFacts& p_stFacts,
                         const std::string& p_strMessageId)
{
    const SoapRequest stRequest = readSoap(p_strDatagram);
    if (SoapProblem::kNone != stRequest.eProblem || !stRequest.bHasBody) return "";
    const SoapElement& objProbe = stRequest.objBody;
    if (ns::kDiscovery != objProbe.strNs || "Probe" != objProbe.strName) return "";
    if (!typesMatch(objProbe.child(ns::kDiscovery, "Types"))) return "";
    // A Scopes filter narrows further; this camera answers only a Probe without one or naming its own scopes.
    if (const SoapElement* pScopes = objProbe.child(ns::kDiscovery, "Scopes")) {
        std::istringstream objWords(pScopes->strText);
        std::string strScope;
        while (objWords >> strScope) {
            bool bOurs = false;
            for (const std::string& strOurs : p_stFacts.vecScopes)
                bOurs = bOurs || 0 == strOurs.compare(0, strScope.size(), strScope);
            if (!bOurs) return "";
        }
    }
    std::string strAddressing = ns::kAddressing2004;
    std::string strRelatesTo;
    for (const SoapElement& objBlock : stRequest.vecHeaders) {
        if (ns::kAddressing2005 == objBlock.strNs) strAddressing = ns::kAddressing2005;
        if ("MessageID" == objBlock.strName &&
            (ns::kAddressing2004 == objBlock.strNs || ns::kAddressing2005 == objBlock.strNs))
            strRelatesTo = objBlock.strText;
    }
    const std::string strAnonymous = ns::kAddressing2005 == strAddressing
                                         ? "http://www.w3.org/2005/08/addressing/anonymous"
                                         : "http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous";
    std::string strScopes;
    for (const std::string& strScope : p_stFacts.vecScopes) strScopes += (strScopes.empty() ? "" : " ") + strScope;
    XmlOut objOut;
    objOut.open("s:Envelope")
        .attr("xmlns:s", ns::kSoapEnv)
        .attr("xmlns:a", strAddressing)
        .attr("xmlns:d", ns::kDiscovery)
        .attr("xmlns:dn", ns::kNetworkVideo)
        .attr("xmlns:tds", ns::kDevice);
    objOut.open("s:Header");
    objOut.leaf("a:MessageID", p_strMessageId);
    if (!strRelatesTo.empty()) objOut.leaf("a:RelatesTo", strRelatesTo);
    objOut.leaf("a:To", strAnonymous).leaf("a:Action", std::string(ns::kDiscovery) + "/ProbeMatches");
    objOut.close();
    objOut.open("s:Body").open("d:ProbeMatches").open("d:ProbeMatch");
    objOut.open("a:EndpointReference").leaf("a:Address", p_stFacts.strEndpoint).close();
    objOut.leaf("d:Types", "dn:NetworkVideoTransmitter tds:Device");
    objOut.leaf("d:Scopes", strScopes).leaf("d:XAddrs", p_stFacts.strXAddr).leaf("d:MetadataVersion", "1");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + objOut.str();
}

}  // namespace sensorctl::onvif
