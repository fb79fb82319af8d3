// The HTTP server under the settings page and the ONVIF services: libmicrohttpd's internal polling threads,
// so a slow or silent client holds no thread, with every request bounded in header block, header count, body
// and the time it may take to arrive; the cross-site checks of SiteGuard before any route runs.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "HttpRoutes.h"

struct MHD_Daemon;

namespace sensorctl::serve {

class ConnectionDeadline;
class SiteGuard;

class HttpHost {
public:
    // Bytes a connection may use for the request line, the headers and the read buffer.
    static constexpr std::size_t kMaxHeaderBlock = 32 * 1024;
    static constexpr std::size_t kMaxHeaders = 64;
    static constexpr std::size_t kMaxPath = 2048;
    // Polling threads: handlers are short, a page polls once a second, a test runs a handful of clients.
    static constexpr unsigned kThreads = 8;
    static constexpr unsigned kMaxConnections = 256;
    static constexpr unsigned kMaxConnectionsPerClient = 64;
    // Seconds a connection may stay silent, and the time a whole request may take to arrive and be answered.
    static constexpr unsigned kIdleSeconds = 5;
    static constexpr std::chrono::milliseconds kRequestDeadline{10000};

    HttpHost();
    ~HttpHost();
    HttpHost(const HttpHost&) = delete;
    HttpHost& operator=(const HttpHost&) = delete;

    // Where routes are registered, before start().
    HttpRoutes& routes() { return m_objRoutes; }

    // Binds p_strAddress:p_nPort (0 = a free port); false with the reason.
    bool bind(const std::string& p_strAddress, int p_nPort, std::string& p_strError);
    int port() const { return m_nPort; }
    std::string url() const;
    // Other machines may connect: the address is not a loopback one.
    bool reachableFromNetwork() const { return m_bNetwork; }

    // Answers requests on the server's own threads until stop(); false with the reason when it cannot start.
    bool start(std::string& p_strError);
    // Closes every connection and returns once no handler runs any more.
    void stop();

private:
    friend struct HostCallbacks;  // the library's callbacks, in HttpHost.cpp

    HttpRoutes m_objRoutes;
    std::unique_ptr<SiteGuard> m_pGuard;
    std::unique_ptr<ConnectionDeadline> m_pDeadline;
    MHD_Daemon* m_pDaemon = nullptr;
    int m_nListenFd = -1;
    int m_nPort = -1;
    std::string m_strUrlHost;
    bool m_bNetwork = false;
};

}  // namespace sensorctl::serve
