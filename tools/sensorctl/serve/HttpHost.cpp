// Server set-up shared by every route: bounded work per request, JSON errors, the embedded page.
#include "HttpHost.h"

#include "JsonIo.h"
#include "WebAssets.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace sensorctl::serve {

namespace {
// A worker pool whose queue of accepted connections is bounded: when it is full the accepting thread waits,
// so a flood of connections stays in the kernel's backlog instead of growing the server's memory.
class BoundedPool : public httplib::TaskQueue {
public:
    BoundedPool(std::size_t p_nThreads, std::size_t p_nQueue) : m_nQueue(p_nQueue)
    {
        for (std::size_t i = 0; i < p_nThreads; ++i) m_vecThreads.emplace_back([this] { work(); });
    }

    void enqueue(std::function<void()> p_fnJob) override
    {
        std::unique_lock<std::mutex> objLock(m_objMutex);
        m_objRoom.wait(objLock, [this] { return m_deqJobs.size() < m_nQueue || m_bShutdown; });
        m_deqJobs.push_back(std::move(p_fnJob));
        m_objWork.notify_one();
    }

    void shutdown() override
    {
        {
            std::lock_guard<std::mutex> objLock(m_objMutex);
            m_bShutdown = true;
        }
        m_objWork.notify_all();
        m_objRoom.notify_all();
        for (std::thread& objThread : m_vecThreads) objThread.join();
    }

private:
    void work()
    {
        for (;;) {
            std::function<void()> fnJob;
            {
                std::unique_lock<std::mutex> objLock(m_objMutex);
                m_objWork.wait(objLock, [this] { return !m_deqJobs.empty() || m_bShutdown; });
                // Connections already accepted are still answered, so that none is left without a reply.
                if (m_deqJobs.empty()) return;
                fnJob = std::move(m_deqJobs.front());
                m_deqJobs.pop_front();
            }
            m_objRoom.notify_one();
            fnJob();
        }
    }

    const std::size_t m_nQueue;
    std::mutex m_objMutex;
    std::condition_variable m_objWork;
    std::condition_variable m_objRoom;
    std::deque<std::function<void()>> m_deqJobs;
    std::vector<std::thread> m_vecThreads;
    bool m_bShutdown = false;
};
}  // namespace

HttpHost::HttpHost()
{
    m_objServer.new_task_queue = [] { return new BoundedPool(kThreads, kQueue); };
    m_objServer.set_payload_max_length(kMaxBody);
    // The library's default (SO_REUSEPORT) lets a second server bind a port one already listens on, and the
    // kernel then shares the connections between them. Only the restart after TIME_WAIT is wanted.
    m_objServer.set_socket_options([](socket_t p_nSocket) {
        int nYes = 1;
        setsockopt(p_nSocket, SOL_SOCKET, SO_REUSEADDR, &nYes, sizeof(nYes));
    });
    m_objServer.set_read_timeout(kIoTimeout, 0);
    m_objServer.set_write_timeout(kIoTimeout, 0);
    // An idle kept-alive connection holds a worker; let it go soon.
    m_objServer.set_keep_alive_timeout(2);
    m_objServer.set_keep_alive_max_count(100);

    // A request with neither Content-Length nor Transfer-Encoding has an empty body (as `curl -X POST` sends
    // it); the library would otherwise wait for the peer to close and then refuse it.
    m_objServer.set_pre_routing_handler([](const httplib::Request& p_objReq, httplib::Response&) {
        if (!p_objReq.has_header("Content-Length") && !p_objReq.has_header("Transfer-Encoding"))
            const_cast<httplib::Request&>(p_objReq).headers.emplace("Content-Length", "0");
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // Refusals made by the server itself (oversized body, unknown path, bad request line) speak JSON too.
    m_objServer.set_error_handler([](const httplib::Request& p_objReq, httplib::Response& p_objRes) {
        if (!p_objRes.body.empty()) return;
        const int nStatus = p_objRes.status;
        if (413 == nStatus)
            sendError(p_objRes, nStatus, "the request body is larger than " + std::to_string(kMaxBody / 1024) + " KiB");
        else if (404 == nStatus)
            sendError(p_objRes, nStatus, "no such path: " + quoted(p_objReq.path));
        else
            sendError(p_objRes, nStatus, "the request was refused (HTTP " + std::to_string(nStatus) + ")");
    });
    m_objServer.set_exception_handler(
        [](const httplib::Request&, httplib::Response& p_objRes, std::exception_ptr p_pError) {
            std::string strWhat = "unknown error";
            try {
                if (p_pError) std::rethrow_exception(p_pError);
            } catch (const std::exception& e) {
                strWhat = e.what();
            } catch (...) {
            }
            sendError(p_objRes, 500, "internal error: " + strWhat);
        });

    m_objServer.Get(R"(/([A-Za-z0-9_.-]*))", [](const httplib::Request& p_objReq, httplib::Response& p_objRes) {
        const WebAsset* pAsset = findWebAsset(p_objReq.path);
        if (nullptr == pAsset) {
            sendError(p_objRes, 404, "no such path: " + quoted(p_objReq.path));
            return;
        }
        p_objRes.set_header("Cache-Control", "no-cache");
        p_objRes.set_content(reinterpret_cast<const char*>(pAsset->data), pAsset->size, webContentType(pAsset->path));
    });
}

bool HttpHost::bind(const std::string& p_strAddress, int p_nPort, std::string& p_strError)
{
    if (p_nPort < 0 || p_nPort > 65535) {
        p_strError = "port " + std::to_string(p_nPort) + " is outside 0 to 65535";
        return false;
    }
    if (0 == p_nPort) {
        m_nPort = m_objServer.bind_to_any_port(p_strAddress);
    } else {
        m_nPort = m_objServer.bind_to_port(p_strAddress, p_nPort) ? p_nPort : -1;
    }
    if (m_nPort <= 0) {
        p_strError = "cannot listen on " + p_strAddress + " port " + std::to_string(p_nPort) +
                     " (address not on this machine, or port in use)";
        return false;
    }
    m_strAddress = p_strAddress;
    return true;
}

std::string HttpHost::url() const
{
    const bool bIpv6 = std::string::npos != m_strAddress.find(':');
    return "http://" + (bIpv6 ? "[" + m_strAddress + "]" : m_strAddress) + ":" + std::to_string(m_nPort) + "/";
}

bool HttpHost::run()
{
    return m_objServer.listen_after_bind();
}

void HttpHost::stop()
{
    m_objServer.stop();
}

}  // namespace sensorctl::serve
