// GThread on std::thread, and the host mutex with its scoped lock.
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "GThread.h"
#include "QVMutex.h"
#include "SimState.h"
#include "function.h"

namespace {
// A GThread's stop request, which its body's pacing wait also listens to.
struct StopSignal {
    std::atomic<bool> m_bStop{false};
    std::mutex m_objLock;
    std::condition_variable m_objWake;

    void request()
    {
        {
            std::lock_guard<std::mutex> guard(m_objLock);
            m_bStop = true;
        }
        m_objWake.notify_all();
        sim::detail::stepWakeAll();
    }

    void wait(std::chrono::duration<double> span)
    {
        std::unique_lock<std::mutex> lock(m_objLock);
        m_objWake.wait_for(lock, span, [this] { return m_bStop.load(); });
    }
};

// The stop signal of the GThread whose body runs on this thread, if any.
thread_local StopSignal* t_pStop = nullptr;
}  // namespace

namespace sim {
namespace detail {
void pacingWait(std::chrono::duration<double> span)
{
    if (nullptr == t_pStop) {
        std::this_thread::sleep_for(span);
        return;
    }
    if (sim::detail::stepWait(span, t_pStop->m_bStop)) return;
    t_pStop->wait(span);
}
}  // namespace detail
}  // namespace sim

struct GThread::Impl {
    Impl(const function<int>& body, const std::string& name, const function<int>& onStart, const function<int>& onStop)
        : m_fnBody(body), m_fnStart(onStart), m_fnStop(onStop), m_strName(name)
    {
    }

    void run()
    {
        // Thread names are limited to 15 characters.
        pthread_setname_np(pthread_self(), m_strName.substr(0, 15).c_str());
        t_pStop = &m_objStop;
        m_fnStart();
        while (!m_objStop.m_bStop) m_fnBody();
        m_fnStop();
        sim::detail::stepBodyEnds();
        t_pStop = nullptr;
    }

    function<int> m_fnBody;
    function<int> m_fnStart;
    function<int> m_fnStop;
    std::string m_strName;
    StopSignal m_objStop;
    std::mutex m_objControl;  // start and stop from different threads
    std::thread m_objThread;
};

GThread::GThread(function<int> body, const std::string& name, function<int> onStart, function<int> onStop)
    : m_pImpl(new Impl(body, name, onStart, onStop))
{
}

GThread::~GThread()
{
    stop();
    // A body that stopped its own thread leaves it for the owner to collect.
    if (m_pImpl->m_objThread.joinable()) m_pImpl->m_objThread.join();
    delete m_pImpl;
}

bool GThread::start()
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_objControl);
    if (m_pImpl->m_objThread.joinable()) {
        if (!m_pImpl->m_objStop.m_bStop) return true;  // already running
        if (std::this_thread::get_id() == m_pImpl->m_objThread.get_id()) return false;
        m_pImpl->m_objThread.join();
    }
    m_pImpl->m_objStop.m_bStop = false;
    // Counted before the thread runs, so a stepped clock never moves on before the body's first wait.
    sim::detail::stepBodyBegins();
    try {
        m_pImpl->m_objThread = std::thread(&Impl::run, m_pImpl);
    } catch (const std::system_error&) {
        sim::detail::stepBodyEnds();
        return false;
    }
    return true;
}

bool GThread::stop()
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_objControl);
    m_pImpl->m_objStop.request();
    if (!m_pImpl->m_objThread.joinable()) return true;
    // The body may stop its own thread: it ends after this run, and is joined later.
    if (std::this_thread::get_id() == m_pImpl->m_objThread.get_id()) return true;
    m_pImpl->m_objThread.join();
    return true;
}

int GThread::emptyFun()
{
    return 0;
}

QVMutex::QVMutex() {}

QVMutex::~QVMutex() {}

void QVMutex::Lock(const char*, int)
{
    m_objMutex.lock();
}

void QVMutex::Unlock(const char*, int)
{
    m_objMutex.unlock();
}

bool QVMutex::TryLock(const char*, int)
{
    return m_objMutex.try_lock();
}

QVMutexManager::QVMutexManager(QVMutex& mutex, const char* file, int line) : m_objMutex(mutex)
{
    m_objMutex.Lock(file, line);
}

QVMutexManager::~QVMutexManager()
{
    m_objMutex.Unlock(__FILE__, __LINE__);
}
