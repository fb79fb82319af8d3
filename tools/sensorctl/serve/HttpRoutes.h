// The server's own request, answer and route table: every route of `serve` (the JSON API, the page's files,
// the ONVIF services) is registered here, never with the HTTP library's types.
//
// A route is a method, a path pattern (a regular expression that must match the whole path, without the query)
// and a handler. Before any handler runs, the host has already
//   - refused a Host that does not name this server, an Origin of another site, and every OPTIONS request;
//   - refused a POST, PUT or DELETE whose Content-Type is not the route's body type (application/json for
//     BodyType::kJson, application/soap+xml for BodyType::kSoap; parameters such as "; charset=utf-8" are fine);
//   - bounded the header block and the time the request took to arrive, and read the whole body, refusing one
//     larger than the route's nMaxBody (chunked or not) with 413.
// So a handler sees a complete, bounded request and only answers it. It runs on one of the server's few
// threads: it must not wait on the network or for long. Exceptions it throws are answered 500.
#pragma once

#include <cstddef>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace sensorctl::serve {

using HttpFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string strMethod;                // "GET", "POST", ... (a HEAD is routed as GET)
    std::string strPath;                  // decoded, without the query: "/api/params/34"
    HttpFields vecHeaders;                // as received, in order, names as the client spelled them
    HttpFields vecQuery;                  // decoded; a name without "=" has an empty value
    std::string strBody;                  // the whole body, raw bytes
    std::string strClient;                // the address the request came from: "127.0.0.1", "::1"
    std::vector<std::string> vecMatches;  // [0] the path, [1...] the groups of the route's pattern

    // The first header of that name (any case); nullptr when absent.
    const std::string* header(const std::string& p_strName) const;
    std::size_t headerCount(const std::string& p_strName) const;  // headers of that name (any case)
    bool hasParam(const std::string& p_strName) const;
    std::string param(const std::string& p_strName) const;  // "" when absent
};

struct HttpResponse {
    int nStatus = 200;
    std::string strType;  // Content-Type; empty sends none
    std::string strBody;
    HttpFields vecHeaders;  // added to the server's own (security headers, Content-Length)

    void setHeader(const std::string& p_strName, const std::string& p_strValue);
    void setContent(std::string p_strBody, std::string p_strType);
};

using HttpHandler = std::function<void(const HttpRequest&, HttpResponse&)>;

// The media type a state-changing request of a route must declare; a browser cannot send either across sites
// without a preflight, which the server refuses.
enum class BodyType { kJson, kSoap };

struct RouteOptions {
    BodyType eBody = BodyType::kJson;
    std::size_t nMaxBody = 16 * 1024;  // a settings request is a few dozen bytes
};

class HttpRoutes {
public:
    struct Route {
        std::string strMethod;
        std::string strPattern;
        std::regex objPattern;
        HttpHandler fnHandler;
        RouteOptions stOptions;
    };

    void add(const std::string& p_strMethod, const std::string& p_strPattern, HttpHandler p_fnHandler,
             RouteOptions p_stOptions = {});
    void get(const std::string& p_strPattern, HttpHandler p_fnHandler)
    {
        add("GET", p_strPattern, std::move(p_fnHandler));
    }
    void post(const std::string& p_strPattern, HttpHandler p_fnHandler, RouteOptions p_stOptions = {})
    {
        add("POST", p_strPattern, std::move(p_fnHandler), p_stOptions);
    }
    void put(const std::string& p_strPattern, HttpHandler p_fnHandler, RouteOptions p_stOptions = {})
    {
        add("PUT", p_strPattern, std::move(p_fnHandler), p_stOptions);
    }

    // The first route registered for the method whose pattern matches the whole path, with its groups in
    // p_vecMatches; nullptr when none does.
    const Route* find(const std::string& p_strMethod, const std::string& p_strPath,
                      std::vector<std::string>& p_vecMatches) const;
    // The methods of the routes whose pattern matches the whole path, each once, in registration order: what a
    // request with another method is told to use.
    std::vector<std::string> methodsFor(const std::string& p_strPath) const;

private:
    std::vector<Route> m_vecRoutes;
};

}  // namespace sensorctl::serve
