// The HTTP server under the settings page: limits on bodies, time and threads, binding and the page's files.
#pragma once

#include <httplib.h>

#include <string>

namespace sensorctl::serve {

class HttpHost {
public:
    // Largest request body; a settings request is a few dozen bytes.
    static constexpr std::size_t kMaxBody = 16 * 1024;
    // Worker threads: a page polls once a second, a test runs a handful of clients.
    static constexpr std::size_t kThreads = 12;
    // Accepted connections waiting for a worker.
    static constexpr std::size_t kQueue = 64;
    // Seconds a client may take to send a request or read an answer.
    static constexpr time_t kIoTimeout = 5;

    HttpHost();
    httplib::Server& server() { return m_objServer; }

    // Binds p_strAddress:p_nPort (0 = a free port); false with the reason.
    bool bind(const std::string& p_strAddress, int p_nPort, std::string& p_strError);
    int port() const { return m_nPort; }
    std::string url() const;

    // Answers requests until stop().
    bool run();
    void stop();

private:
    httplib::Server m_objServer;
    std::string m_strAddress;
    int m_nPort = -1;
};

}  // namespace sensorctl::serve
