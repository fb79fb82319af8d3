// The route table and the accessors of requests and answers.
#include "HttpRoutes.h"

#include <strings.h>

#include <algorithm>

namespace sensorctl::serve {

// The pointer is into vecHeaders and holds only while that list is unchanged.
const std::string* HttpRequest::header(const std::string& p_strName) const
{
    for (const auto& [strName, strValue] : vecHeaders)
        if (0 == strcasecmp(strName.c_str(), p_strName.c_str())) return &strValue;
    return nullptr;
}

std::size_t HttpRequest::headerCount(const std::string& p_strName) const
{
    std::size_t nCount = 0;
    for (const auto& stField : vecHeaders)
        if (0 == strcasecmp(stField.first.c_str(), p_strName.c_str())) ++nCount;
    return nCount;
}

// Tells a parameter given empty ("?a" or "?a=") from an absent one; param() returns "" for both.
bool HttpRequest::hasParam(const std::string& p_strName) const
{
    for (const auto& stField : vecQuery)
        if (stField.first == p_strName) return true;
    return false;
}

// Names are case-sensitive and the first one wins: "?a=1&a=2" gives "1".
std::string HttpRequest::param(const std::string& p_strName) const
{
    for (const auto& [strName, strValue] : vecQuery)
        if (strName == p_strName) return strValue;
    return "";
}

// Replaces a header of the same name in any case, so a name is not sent twice; the first spelling
// stays.
void HttpResponse::setHeader(const std::string& p_strName, const std::string& p_strValue)
{
    for (auto& stField : vecHeaders)
        if (0 == strcasecmp(stField.first.c_str(), p_strName.c_str())) {
            stField.second = p_strValue;
            return;
        }
    vecHeaders.emplace_back(p_strName, p_strValue);
}

void HttpResponse::setContent(std::string p_strBody, std::string p_strType)
{
    strBody = std::move(p_strBody);
    strType = std::move(p_strType);
}

// The pattern is compiled once, here, so a malformed one throws std::regex_error at registration.
// Adding may move the stored routes, which invalidates pointers find() has returned.
void HttpRoutes::add(const std::string& p_strMethod, const std::string& p_strPattern, HttpHandler p_fnHandler,
                     RouteOptions p_stOptions)
{
    m_vecRoutes.push_back(Route{p_strMethod, p_strPattern, std::regex(p_strPattern), std::move(p_fnHandler),
                                p_stOptions});
}

const HttpRoutes::Route* HttpRoutes::find(const std::string& p_strMethod, const std::string& p_strPath,
                                          std::vector<std::string>& p_vecMatches) const
{
    for (const Route& stRoute : m_vecRoutes) {
        if (stRoute.strMethod != p_strMethod) continue;
        std::smatch objMatch;
        if (!std::regex_match(p_strPath, objMatch, stRoute.objPattern)) continue;
        // Touched only on a match; a miss leaves the caller's list as it was. A group that took no
        // part is stored as "", so the indexes stay those of the pattern.
        p_vecMatches.clear();
        for (const auto& objGroup : objMatch) p_vecMatches.push_back(objGroup.str());
        return &stRoute;
    }
    return nullptr;
}

std::vector<std::string> HttpRoutes::methodsFor(const std::string& p_strPath) const
{
    std::vector<std::string> vecMethods;
    // A method already listed is skipped before its regular expression is run.
    for (const Route& stRoute : m_vecRoutes)
        if (std::find(vecMethods.begin(), vecMethods.end(), stRoute.strMethod) == vecMethods.end() &&
            std::regex_match(p_strPath, stRoute.objPattern))
            vecMethods.push_back(stRoute.strMethod);
    return vecMethods;
}

}  // namespace sensorctl::serve
