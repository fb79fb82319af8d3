// A quarter of a second between looks is fine: the deadline is seconds long.
#include "ConnectionDeadline.h"

#include <sys/socket.h>

namespace sensorctl::serve {

ConnectionDeadline::ConnectionDeadline(std::chrono::milliseconds p_tDeadline) : m_tDeadline(p_tDeadline)
{
    // Started in the body, when the members are already constructed: watch() uses the mutex and
    // the set at once.
    m_objThread = std::thread([this] { watch(); });
}

ConnectionDeadline::~ConnectionDeadline()
{
    {
        std::lock_guard<std::mutex> objLock(m_objMutex);
        // Set under the mutex, so the watcher cannot miss it between its test and its wait.
        m_bQuit = true;
    }
    m_objWake.notify_all();
    m_objThread.join();
    // Entries never passed to closed() are freed here, after the join, when the watcher can no
    // longer reach them. Their pointers are invalid from then on.
    for (Watched* pWatched : m_setWatched) delete pWatched;
}

// The pointer is the connection's handle for answered() and closed(). The entry stays owned here
// until closed() deletes it.
ConnectionDeadline::Watched* ConnectionDeadline::opened(int p_nFd)
{
    auto* pWatched = new Watched{p_nFd, std::chrono::steady_clock::now()};
    std::lock_guard<std::mutex> objLock(m_objMutex);
    m_setWatched.insert(pWatched);
    return pWatched;
}

void ConnectionDeadline::answered(Watched* p_pWatched)
{
    if (nullptr == p_pWatched) return;
    std::lock_guard<std::mutex> objLock(m_objMutex);
    // Starts the deadline afresh. A connection already cut stays cut, as bCut is not cleared.
    p_pWatched->tSince = std::chrono::steady_clock::now();
}

// To be called while the descriptor is still open: until the entry is erased the watcher may shut
// that number down, even if it has been reused. Once erased under the lock, the entry can be
// deleted outside it.
void ConnectionDeadline::closed(Watched* p_pWatched)
{
    if (nullptr == p_pWatched) return;
    {
        std::lock_guard<std::mutex> objLock(m_objMutex);
        m_setWatched.erase(p_pWatched);
    }
    delete p_pWatched;
}

void ConnectionDeadline::watch()
{
    std::unique_lock<std::mutex> objLock(m_objMutex);
    while (!m_bQuit) {
        // The wait gives up the mutex, which lets the other methods in; an early wake-up only
        // means an early look.
        m_objWake.wait_for(objLock, std::chrono::milliseconds(250));
        const auto tNow = std::chrono::steady_clock::now();
        for (Watched* pWatched : m_setWatched) {
            // With a deadline of 10 s, a connection is cut about 10 to 10.25 s after tSince. bCut
            // keeps it from being shut down and counted again at each look until it is closed.
            if (pWatched->bCut || tNow - pWatched->tSince < m_tDeadline) continue;
            // The library sees the end of the stream and closes the connection on its own thread.
            shutdown(pWatched->fd, SHUT_RDWR);
            pWatched->bCut = true;
            ++m_nCut;
        }
    }
}

}  // namespace sensorctl::serve
