// The defences of a local server that changes state against other web sites: a request must name this server
// in its Host (so a rebound DNS name is refused), a present Origin must be this server, and a state-changing
// request must declare the route's body type, which a page of another site cannot send without a preflight.
#pragma once

#include <string>
#include <vector>

#include "HttpRoutes.h"

namespace sensorctl::serve {

struct Refusal {
    int nStatus = 0;  // 0: the request may go on
    std::string strMessage;
    explicit operator bool() const { return 0 != nStatus; }
};

class SiteGuard {
public:
    // p_vecNames: the host names a request may carry, lower case, IPv6 in brackets ("127.0.0.1", "localhost",
    // "[::1]"); p_nPort: the port the server listens on.
    SiteGuard(std::vector<std::string> p_vecNames, int p_nPort);

    // The Host and the Origin of a request; Host, Origin and Content-Type given more than once are refused.
    Refusal checkSite(const HttpRequest& p_objReq) const;

    // A POST, PUT or DELETE must declare p_eBody as its Content-Type; other methods pass.
    static Refusal checkBodyType(const HttpRequest& p_objReq, BodyType p_eBody);

    const std::vector<std::string>& names() const { return m_vecNames; }

private:
    // "name" or "name:port" as a Host header writes it (port 0 when absent); false when it is not of that form.
    static bool splitHostPort(const std::string& p_strText, std::string& p_strName, int& p_nPort);
    bool isOurs(const std::string& p_strName) const;

    std::vector<std::string> m_vecNames;
    int m_nPort;
};

}  // namespace sensorctl::serve
