// libmicrohttpd under our route table. Each request goes through three steps in the library's callback:
// when its headers are in (checks, route, refusals that need no body), while its body arrives (kept up to the
// route's limit, the rest counted and dropped), and when it is whole (the handler, or 413).
#include "HttpHost.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>

#include "ConnectionDeadline.h"
#include "JsonIo.h"
#include "ListenSocket.h"
#include "SiteGuard.h"
#include "WebAssets.h"

namespace sensorctl::serve {

namespace {
// Sent with every answer: no framing by another site, no guessing of types, and a page that runs only its
// own files (it has no inline script or style, and draws its preview on a canvas from its own test card;
// its empty icon is a data: image).
const std::pair<const char*, const char*> kSecurityHeaders[] = {
    {"X-Frame-Options", "DENY"},
    {"X-Content-Type-Options", "nosniff"},
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
     "base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
    {"Referrer-Policy", "no-referrer"},
};

// State of one request between the library's callbacks: begin() creates it, access() finds it
// again through *p_ppExchange, completed() deletes it. pRoute points into the host's route table,
// so no route may be added while requests are running.
struct Exchange {
    HttpRequest objReq;
    const HttpRoutes::Route* pRoute = nullptr;
    std::size_t nReceived = 0;  // body bytes that arrived, kept or not
};

// Iterator for MHD_get_connection_values; MHD_YES asks for the next field. The library passes a
// null value for a query name without "=", and a std::string must not be built from null.
MHD_Result collect(void* p_pFields, MHD_ValueKind, const char* p_szName, const char* p_szValue)
{
    static_cast<HttpFields*>(p_pFields)->emplace_back(p_szName, nullptr == p_szValue ? "" : p_szValue);
    return MHD_YES;
}

MHD_Result queue(MHD_Connection* p_pConnection, const HttpResponse& p_objRes)
{
    // MUST_COPY because the answer is a local of the calling function and is gone before the
    // library has sent the bytes.
    MHD_Response* pResponse = MHD_create_response_from_buffer(
        p_objRes.strBody.size(), const_cast<char*>(p_objRes.strBody.data()), MHD_RESPMEM_MUST_COPY);
    if (nullptr == pResponse) return MHD_NO;
    for (const auto& [szName, szValue] : kSecurityHeaders) MHD_add_response_header(pResponse, szName, szValue);
    if (!p_objRes.strType.empty()) MHD_add_response_header(pResponse, "Content-Type", p_objRes.strType.c_str());
    for (const auto& [strName, strValue] : p_objRes.vecHeaders)
        MHD_add_response_header(pResponse, strName.c_str(), strValue.c_str());
    // Queueing takes a reference of the library's own, so ours is dropped right after, whether it
    // worked or not; otherwise each answer would leak.
    const MHD_Result eResult = MHD_queue_response(p_pConnection, static_cast<unsigned>(p_objRes.nStatus), pResponse);
    MHD_destroy_response(pResponse);
    return eResult;
}

MHD_Result queueError(MHD_Connection* p_pConnection, int p_nStatus, const std::string& p_strMessage)
{
    HttpResponse objRes;
    sendError(objRes, p_nStatus, p_strMessage);
    return queue(p_pConnection, objRes);
}

std::string clientAddress(MHD_Connection* p_pConnection)
{
    const MHD_ConnectionInfo* pInfo = MHD_get_connection_info(p_pConnection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (nullptr == pInfo || nullptr == pInfo->client_addr) return "";
    // Zeroed, so an address family other than the two handled below gives "" too.
    char szText[INET6_ADDRSTRLEN] = {};
    const sockaddr* pAddr = pInfo->client_addr;
    if (AF_INET == pAddr->sa_family)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(pAddr)->sin_addr, szText, sizeof(szText));
    else if (AF_INET6 == pAddr->sa_family)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(pAddr)->sin6_addr, szText, sizeof(szText));
    return szText;
}

// Whole KiB, rounded down: 16384 gives "16 KiB", 20000 gives "19 KiB".
std::string kibText(std::size_t p_nBytes)
{
    return std::to_string(p_nBytes / 1024) + " KiB";
}

// Framing the library would read one way and a proxy another: refused before any body is read.
Refusal framingRefusal(const HttpRequest& p_objReq, std::size_t p_nMaxBody)
{
    // header() returns only the first match, so a repeated Content-Length shows only in the count.
    const std::size_t nLengths = p_objReq.headerCount("Content-Length");
    const std::string* pLength = p_objReq.header("Content-Length");
    long long nLength = 0;
    if (nLengths > 1 || (nullptr != pLength && !parseInt(*pLength, 0, 1LL << 62, nLength)))
        return {400, "Content-Length must be given once, as one decimal number"};
    if (nullptr != pLength && nullptr != p_objReq.header("Transfer-Encoding"))
        return {400, "a request may not give both Content-Length and Transfer-Encoding"};
    // Without Content-Length nLength is still 0, so a chunked body passes here and access()
    // measures it as it arrives. A length equal to the limit is accepted: with a limit of 16384,
    // 16384 passes and 16385 gets 413.
    if (static_cast<unsigned long long>(nLength) > p_nMaxBody)
        return {413, "the request body is larger than " + kibText(p_nMaxBody)};
    return {};
}
}  // namespace

// p_pHost is the HttpHost that start() handed to the library. The calls come from the pool's
// threads, so requests of different connections can be in here, and in the handlers, at the same
// time.
struct HostCallbacks {
    static MHD_Result access(void* p_pHost, MHD_Connection* p_pConnection, const char* p_szUrl, const char* p_szMethod,
                             const char*, const char* p_szData, size_t* p_pDataSize, void** p_ppExchange)
    {
        HttpHost& objHost = *static_cast<HttpHost*>(p_pHost);
        auto* pExchange = static_cast<Exchange*>(*p_ppExchange);
        // The library calls access() several times for a request: first with the headers only,
        // then with each piece of body, last with a size of 0. A null pointer marks the first
        // call, as begin() sets it only when it accepts the request.
        if (nullptr == pExchange) return begin(objHost, p_pConnection, p_szUrl, p_szMethod, p_ppExchange);
        if (0 != *p_pDataSize) {
            // Counted before the comparison, so a piece that would cross the limit is dropped
            // whole, and every later one too, since the count only grows; strBody has no gaps.
            // With a limit of 16384 and pieces of 10000 bytes, the first is kept and the second,
            // making 20000, is not.
            pExchange->nReceived += *p_pDataSize;
            if (pExchange->nReceived <= pExchange->pRoute->stOptions.nMaxBody)
                pExchange->objReq.strBody.append(p_szData, *p_pDataSize);
            *p_pDataSize = 0;
            // The size set to 0 tells the library that the piece is used up; bytes reported as
            // left over would be offered again.
            return MHD_YES;
        }
        // This catches chunked bodies, whose size no header declared; framingRefusal() has already
        // turned away a declared length over the limit. The handler therefore never gets a body
        // cut short.
        if (pExchange->nReceived > pExchange->pRoute->stOptions.nMaxBody)
            return queueError(p_pConnection, 413,
                              "the request body is larger than " + kibText(pExchange->pRoute->stOptions.nMaxBody));
        HttpResponse objRes;
        // An exception must not unwind into the library's C code. The answer is started afresh in
        // both branches, so no status, header or half-written body set before the throw reaches
        // the client.
        try {
            pExchange->pRoute->fnHandler(pExchange->objReq, objRes);
        } catch (const std::exception& e) {
            objRes = HttpResponse();
            sendError(objRes, 500, std::string("internal error: ") + e.what());
        } catch (...) {
            objRes = HttpResponse();
            sendError(objRes, 500, "internal error: unknown error");
        }
        return queue(p_pConnection, objRes);
    }

    // The headers are in: every refusal that needs no body is answered here, before any byte of it is read.
    static MHD_Result begin(HttpHost& p_objHost, MHD_Connection* p_pConnection, const char* p_szUrl,
                            const char* p_szMethod, void** p_ppExchange)
    {
        // Owned here until the request is accepted: each refusal below returns early and frees it,
        // leaving *p_ppExchange null.
        auto pExchange = std::make_unique<Exchange>();
        HttpRequest& objReq = pExchange->objReq;
        objReq.strMethod = p_szMethod;
        objReq.strPath = p_szUrl;
        objReq.strClient = clientAddress(p_pConnection);
        MHD_get_connection_values(p_pConnection, MHD_HEADER_KIND, collect, &objReq.vecHeaders);
        MHD_get_connection_values(p_pConnection, MHD_GET_ARGUMENT_KIND, collect, &objReq.vecQuery);
        if (objReq.vecHeaders.size() > HttpHost::kMaxHeaders)
            return queueError(p_pConnection, 431,
                              "the request has more than " + std::to_string(HttpHost::kMaxHeaders) + " headers");
        // Comes before the route lookup, so a refused site cannot tell from a 404 or 405 which
        // paths exist. bind() creates m_pGuard, so it must have succeeded before start().
        if (const Refusal stSite = p_objHost.m_pGuard->checkSite(objReq))
            return queueError(p_pConnection, stSite.nStatus, stSite.strMessage);
        // A preflight asks whether another site may send what a browser would not send unasked: it may not.
        if ("OPTIONS" == objReq.strMethod)
            return queueError(p_pConnection, 403, "requests from other web sites are refused (OPTIONS is not served)");
        // Ahead of find() and methodsFor(), which run regular expressions over the whole path.
        if (objReq.strPath.size() > HttpHost::kMaxPath)
            return queueError(p_pConnection, 414,
                              "the path is longer than " + std::to_string(HttpHost::kMaxPath) + " characters");
        // The library leaves the body out of an answer to HEAD, so the GET handler serves both.
        // Only the lookup is changed; the handler still sees "HEAD" in strMethod.
        const std::string strRouteMethod = "HEAD" == objReq.strMethod ? "GET" : objReq.strMethod;
        pExchange->pRoute = p_objHost.m_objRoutes.find(strRouteMethod, objReq.strPath, objReq.vecMatches);
        if (nullptr == pExchange->pRoute) {
            // A path that exists under another method (curl's GET of a POST route) is told which one it takes.
            const std::vector<std::string> vecMethods = p_objHost.m_objRoutes.methodsFor(objReq.strPath);
            if (vecMethods.empty())
                return queueError(p_pConnection, 404, "no such path: " + serve::quoted(objReq.strPath));
            std::string strAllow;
            // The first method gets no separator: GET and PUT give "GET, PUT".
            for (const std::string& strMethod : vecMethods) strAllow += (strAllow.empty() ? "" : ", ") + strMethod;
            HttpResponse objRes;
            sendError(objRes, 405,
                      objReq.strMethod + " " + serve::quoted(objReq.strPath) + ": this path takes " + strAllow);
            objRes.setHeader("Allow", strAllow);
            return queue(p_pConnection, objRes);
        }
        // The last two checks need the route's body type and limit, so they can only follow the
        // lookup.
        if (const Refusal stType = SiteGuard::checkBodyType(objReq, pExchange->pRoute->stOptions.eBody))
            return queueError(p_pConnection, stType.nStatus, stType.strMessage);
        if (const Refusal stFraming = framingRefusal(objReq, pExchange->pRoute->stOptions.nMaxBody))
            return queueError(p_pConnection, stFraming.nStatus, stFraming.strMessage);
        *p_ppExchange = pExchange.release();
        // With no answer queued, the library goes on to the body and calls access() again. The
        // Exchange now belongs to *p_ppExchange until completed().
        return MHD_YES;
    }

    // Runs when a request has ended, also a refused or broken-off one, where the Exchange may be
    // null, which delete accepts. The socket context is the Watched that connection() stored;
    // answered() is told so that the next request on a kept-alive connection is timed from here.
    static void completed(void* p_pHost, MHD_Connection* p_pConnection, void** p_ppExchange, MHD_RequestTerminationCode)
    {
        delete static_cast<Exchange*>(*p_ppExchange);
        *p_ppExchange = nullptr;
        const MHD_ConnectionInfo* pInfo = MHD_get_connection_info(p_pConnection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        if (nullptr != pInfo)
            static_cast<HttpHost*>(p_pHost)->m_pDeadline->answered(
                static_cast<ConnectionDeadline::Watched*>(pInfo->socket_context));
    }

    static void connection(void* p_pHost, MHD_Connection* p_pConnection, void** p_ppSocket,
                           MHD_ConnectionNotificationCode p_eCode)
    {
        ConnectionDeadline& objDeadline = *static_cast<HttpHost*>(p_pHost)->m_pDeadline;
        if (MHD_CONNECTION_NOTIFY_STARTED == p_eCode) {
            const MHD_ConnectionInfo* pInfo = MHD_get_connection_info(p_pConnection, MHD_CONNECTION_INFO_CONNECTION_FD);
            *p_ppSocket = nullptr == pInfo ? nullptr : objDeadline.opened(pInfo->connect_fd);
        } else {
            // The Watched is the connection's own only until this call, so the pointer to it is
            // cleared at once.
            objDeadline.closed(static_cast<ConnectionDeadline::Watched*>(*p_ppSocket));
            *p_ppSocket = nullptr;
        }
    }
};

// The pattern takes one path segment: "/" and "/app.js" match, "/api/params" does not, as the
// class has no slash. Being registered first, it also wins in find() over any GET route added
// later for a single-segment path, which would get this handler's 404 instead of its own handler.
HttpHost::HttpHost()
{
    m_objRoutes.get(R"(/([A-Za-z0-9_.-]*))", [](const HttpRequest& p_objReq, HttpResponse& p_objRes) {
        const WebAsset* pAsset = findWebAsset(p_objReq.strPath);
        if (nullptr == pAsset) {
            sendError(p_objRes, 404, "no such path: " + quoted(p_objReq.strPath));
            return;
        }
        p_objRes.setHeader("Cache-Control", "no-cache");
        p_objRes.setContent(std::string(reinterpret_cast<const char*>(pAsset->data), pAsset->size),
                            webContentType(pAsset->path));
    });
}

// After a successful start() the descriptor is the daemon's and m_nListenFd is -1; what is closed
// here is a socket that was bound but never handed over.
HttpHost::~HttpHost()
{
    stop();
    if (m_nListenFd >= 0) close(m_nListenFd);
}

bool HttpHost::bind(const std::string& p_strAddress, int p_nPort, std::string& p_strError)
{
    ListenSocket stSocket;
    if (!openListenSocket(p_strAddress, p_nPort, stSocket, p_strError)) return false;
    m_nListenFd = stSocket.fd;
    // The port comes from the opened socket, not from p_nPort, which may be 0 for a free one; the
    // guard and url() need the real number.
    m_nPort = stSocket.nPort;
    m_strUrlHost = stSocket.strUrlHost;
    m_bNetwork = stSocket.bNetwork;
    m_pGuard = std::make_unique<SiteGuard>(stSocket.vecNames, m_nPort);
    return true;
}

std::string HttpHost::url() const
{
    return "http://" + m_strUrlHost + ":" + std::to_string(m_nPort) + "/";
}

bool HttpHost::start(std::string& p_strError)
{
    // Threads start here, not in the constructor, so that they inherit the caller's blocked stop signals.
    m_pDeadline = std::make_unique<ConnectionDeadline>(kRequestDeadline);
    const unsigned nFlags = MHD_USE_AUTO_INTERNAL_THREAD | MHD_USE_ITC;
    // A variable argument list: the compiler does not convert the values, so each constant must
    // keep the type its option expects (size_t for the memory limit, unsigned for the counts and
    // the timeout), and MHD_OPTION_END must close it. The port argument is 0 because the listening
    // socket is already bound.
    m_pDaemon = MHD_start_daemon(
        nFlags, 0, nullptr, nullptr, &HostCallbacks::access, this, MHD_OPTION_LISTEN_SOCKET, m_nListenFd,
        MHD_OPTION_THREAD_POOL_SIZE, kThreads, MHD_OPTION_CONNECTION_MEMORY_LIMIT, kMaxHeaderBlock,
        MHD_OPTION_CONNECTION_LIMIT, kMaxConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT, kMaxConnectionsPerClient,
        MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds, MHD_OPTION_NOTIFY_COMPLETED, &HostCallbacks::completed, this,
        MHD_OPTION_NOTIFY_CONNECTION, &HostCallbacks::connection, this, MHD_OPTION_END);
    if (nullptr == m_pDaemon) {
        p_strError = "the HTTP server did not start on port " + std::to_string(m_nPort);
        return false;
    }
    m_nListenFd = -1;  // the daemon closes it
    return true;
}

// Does nothing when not started or already stopped, so the destructor can call it again. The
// daemon goes first: while it stops, its threads still call completed() and connection(), which
// use m_pDeadline.
void HttpHost::stop()
{
    if (nullptr == m_pDaemon) return;
    MHD_stop_daemon(m_pDaemon);
    m_pDaemon = nullptr;
    m_pDeadline.reset();
}

}  // namespace sensorctl::serve
