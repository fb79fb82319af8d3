// Host, Origin and Content-Type checks. Comparisons are exact after lower-casing: a name is ours or it is not.
#include "SiteGuard.h"

#include <algorithm>
#include <cctype>

#include "JsonIo.h"

namespace sensorctl::serve {

namespace {
std::string lowered(std::string p_strText)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 can be as plain char.
    std::transform(p_strText.begin(), p_strText.end(), p_strText.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return p_strText;
}

// The media type of a Content-Type value, without parameters or blanks, lower case.
std::string mediaType(const std::string& p_strValue)
{
    // Without a semicolon the whole value is kept. "Application/JSON; charset=utf-8" comes out as
    // "application/json", and a blank value as "".
    std::string strType = p_strValue.substr(0, p_strValue.find(';'));
    const auto nFirst = strType.find_first_not_of(" \t");
    const auto nLast = strType.find_last_not_of(" \t");
    return std::string::npos == nFirst ? "" : lowered(strType.substr(nFirst, nLast - nFirst + 1));
}

bool isStateChanging(const std::string& p_strMethod)
{
    return "POST" == p_strMethod || "PUT" == p_strMethod || "DELETE" == p_strMethod || "PATCH" == p_strMethod;
}
}  // namespace

SiteGuard::SiteGuard(std::vector<std::string> p_vecNames, int p_nPort) : m_vecNames(std::move(p_vecNames)), m_nPort(p_nPort)
{
    // Lower-cased once here, so isOurs() has only its argument left to convert.
    for (std::string& strName : m_vecNames) strName = lowered(strName);
}

// Splits "name[:port]"; port 0 means that none was given. False for an empty name, a colon without
// a port, or a port that is not a number from 1 to 65535.
bool SiteGuard::splitHostPort(const std::string& p_strText, std::string& p_strName, int& p_nPort)
{
    p_nPort = 0;
    std::string strPort;
    if (!p_strText.empty() && '[' == p_strText[0]) {
        const auto nClose = p_strText.find(']');
        if (std::string::npos == nClose) return false;
        // The brackets stay in the name, as in the listed IPv6 names: "[::1]:8080" gives "[::1]"
        // and 8080.
        p_strName = p_strText.substr(0, nClose + 1);
        const std::string strRest = p_strText.substr(nClose + 1);
        if (!strRest.empty()) {
            if (':' != strRest[0]) return false;
            strPort = strRest.substr(1);
            if (strPort.empty()) return false;
        }
    } else {
        // An IPv6 address without brackets fails here: "fe80::1" splits at its first colon and
        // leaves ":1", which is no port number.
        const auto nColon = p_strText.find(':');
        p_strName = p_strText.substr(0, nColon);
        if (std::string::npos != nColon) {
            strPort = p_strText.substr(nColon + 1);
            if (strPort.empty()) return false;
        }
    }
    if (p_strName.empty()) return false;
    long long nPort = 0;
    // An explicit port 0 is refused, so it can't be confused with an absent one.
    if (!strPort.empty() && !parseInt(strPort, 1, 65535, nPort)) return false;
    p_nPort = static_cast<int>(nPort);
    return true;
}

bool SiteGuard::isOurs(const std::string& p_strName) const
{
    return std::find(m_vecNames.begin(), m_vecNames.end(), lowered(p_strName)) != m_vecNames.end();
}

Refusal SiteGuard::checkSite(const HttpRequest& p_objReq) const
{
    // The guard reads the first of each; a proxy in front might read the last, so two are no request at all.
    for (const char* szName : {"Host", "Origin", "Content-Type"})
        if (p_objReq.headerCount(szName) > 1)
            return {400, std::string("the request gives ") + szName +
                             " more than once: a server and a proxy could read it differently"};
    const std::string* pHost = p_objReq.header("Host");
    if (nullptr == pHost) return {400, "the request has no Host header"};
    std::string strName;
    int nPort = 0;
    // A foreign name that resolves to this machine still arrives in Host as that name, and is
    // refused here. A Host without a port passes whatever port the server listens on.
    if (!splitHostPort(*pHost, strName, nPort) || !isOurs(strName) || (0 != nPort && m_nPort != nPort))
        return {403, "the Host header " + quoted(*pHost) + " does not name this server (" + m_vecNames.front() + ":" +
                         std::to_string(m_nPort) + "): requests through another name are refused"};

    const std::string* pOrigin = p_objReq.header("Origin");
    // Clients other than browsers commonly send no Origin, so its absence is accepted and the Host
    // check alone decides.
    if (nullptr == pOrigin) return {};
    const std::string strScheme = "http://";
    // The scheme must be plain http: an https origin or the literal "null" is refused.
    bool bOurs = 0 == lowered(*pOrigin).rfind(strScheme, 0);
    if (bOurs) {
        std::string strOriginName;
        int nOriginPort = 0;
        bOurs = splitHostPort(pOrigin->substr(strScheme.size()), strOriginName, nOriginPort) &&
                isOurs(strOriginName) && m_nPort == (0 == nOriginPort ? 80 : nOriginPort);
    }
    if (!bOurs)
        return {403, "the request comes from another site (Origin " + quoted(*pOrigin) +
                         "): only this server's own page may use it"};
    return {};
}

Refusal SiteGuard::checkBodyType(const HttpRequest& p_objReq, BodyType p_eBody)
{
    // Other methods pass whatever type they declare. The four listed need the header even when
    // their body is empty.
    if (!isStateChanging(p_objReq.strMethod)) return {};
    const char* szWanted = BodyType::kSoap == p_eBody ? "application/soap+xml" : "application/json";
    const std::string* pType = p_objReq.header("Content-Type");
    // An HTML form can't send either wanted type, and a script on another site needs a CORS
    // preflight first. The match is exact, so "text/json" is refused too.
    if (nullptr != pType && szWanted == mediaType(*pType)) return {};
    return {415, p_objReq.strMethod + " " + p_objReq.strPath + " needs Content-Type: " + szWanted +
                     (nullptr == pType ? " (none was sent)" : " (not " + quoted(*pType) + ")")};
}

}  // namespace sensorctl::serve
