// The time a request may take to arrive whole. The HTTP library's own timeout only counts silence, so a client
// sending a byte now and then could keep a connection for ever; this watch shuts down the socket of any
// connection whose current request has not been answered within the deadline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace sensorctl::serve {

class ConnectionDeadline {
public:
    struct Watched {
        int fd;
        std::chrono::steady_clock::time_point tSince;  // the connection's start or its last answer
        bool bCut = false;
    };

    explicit ConnectionDeadline(std::chrono::milliseconds p_tDeadline);
    ~ConnectionDeadline();  // stops the watch
    ConnectionDeadline(const ConnectionDeadline&) = delete;
    ConnectionDeadline& operator=(const ConnectionDeadline&) = delete;

    // From the library's connection notices; the returned pointer is the connection's own until closed().
    // closed() comes before the library closes the socket, so a number never reused is shut down.
    Watched* opened(int p_nFd);
    void answered(Watched* p_pWatched);
    void closed(Watched* p_pWatched);

    std::size_t cutCount() const { return m_nCut; }

private:
    void watch();

    const std::chrono::milliseconds m_tDeadline;
    std::mutex m_objMutex;
    std::condition_variable m_objWake;
    std::set<Watched*> m_setWatched;
    bool m_bQuit = false;
    std::size_t m_nCut = 0;
    std::thread m_objThread;
};

}  // namespace sensorctl::serve
