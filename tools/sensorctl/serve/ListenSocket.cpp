// getaddrinfo for the address, getifaddrs for what a wildcard address covers.
#include "ListenSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sensorctl::serve {

namespace {
// A numeric address as a Host header writes it: IPv6 in brackets.
std::string hostName(const sockaddr* p_pAddr)
{
    char szText[INET6_ADDRSTRLEN] = {};
    if (AF_INET == p_pAddr->sa_family) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(p_pAddr)->sin_addr, szText, sizeof(szText));
        return szText;
    }
    if (AF_INET6 == p_pAddr->sa_family) {
        const auto* pAddr6 = reinterpret_cast<const sockaddr_in6*>(p_pAddr);
        // A link-local address needs its zone in a URL, which browsers do not send: it cannot be a Host.
        if (IN6_IS_ADDR_LINKLOCAL(&pAddr6->sin6_addr)) return "";
        inet_ntop(AF_INET6, &pAddr6->sin6_addr, szText, sizeof(szText));
        return std::string("[") + szText + "]";
    }
    return "";
}

bool isLoopback(const sockaddr* p_pAddr)
{
    if (AF_INET == p_pAddr->sa_family)
        return 127 == (ntohl(reinterpret_cast<const sockaddr_in*>(p_pAddr)->sin_addr.s_addr) >> 24);
    return AF_INET6 == p_pAddr->sa_family &&
           IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(p_pAddr)->sin6_addr);
}

bool isWildcard(const sockaddr* p_pAddr)
{
    if (AF_INET == p_pAddr->sa_family)
        return INADDR_ANY == ntohl(reinterpret_cast<const sockaddr_in*>(p_pAddr)->sin_addr.s_addr);
    return AF_INET6 == p_pAddr->sa_family &&
           IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6*>(p_pAddr)->sin6_addr);
}

void addName(std::vector<std::string>& p_vecNames, const std::string& p_strName)
{
    if (!p_strName.empty() && std::find(p_vecNames.begin(), p_vecNames.end(), p_strName) == p_vecNames.end())
        p_vecNames.push_back(p_strName);
}

// An address of this machine that another one may reach, as a URL writes it: the bound family first; the host
// name when no interface has one.
std::string networkAddress(int p_nFamily)
{
    std::string strFound;
    ifaddrs* pList = nullptr;
    if (0 == getifaddrs(&pList)) {
        for (int nFamily : {p_nFamily, AF_INET6 == p_nFamily ? AF_INET : AF_INET6}) {
            for (const ifaddrs* p = pList; nullptr != p && strFound.empty(); p = p->ifa_next)
                if (nullptr != p->ifa_addr && nFamily == p->ifa_addr->sa_family && !isLoopback(p->ifa_addr))
                    strFound = hostName(p->ifa_addr);
            if (!strFound.empty()) break;
        }
        freeifaddrs(pList);
    }
    if (strFound.empty()) {
        char szHost[256] = {};
        if (0 == gethostname(szHost, sizeof(szHost) - 1)) strFound = szHost;
    }
    return strFound;
}

void addInterfaceNames(std::vector<std::string>& p_vecNames)
{
    ifaddrs* pList = nullptr;
    if (0 != getifaddrs(&pList)) return;
    for (const ifaddrs* p = pList; nullptr != p; p = p->ifa_next)
        if (nullptr != p->ifa_addr) addName(p_vecNames, hostName(p->ifa_addr));
    freeifaddrs(pList);
}
}  // namespace

bool openListenSocket(const std::string& p_strAddress, int p_nPort, ListenSocket& p_stOut, std::string& p_strError)
{
    const std::string strWhere = "cannot listen on " + p_strAddress + " port " + std::to_string(p_nPort);
    if (p_strAddress.empty()) {
        p_strError = "cannot listen on an empty address: give --bind an address of this machine, e.g. 127.0.0.1";
        return false;
    }
    if (p_nPort < 0 || p_nPort > 65535) {
        p_strError = "port " + std::to_string(p_nPort) + " is outside 0 to 65535";
        return false;
    }
    addrinfo stHints{};
    stHints.ai_family = AF_UNSPEC;
    stHints.ai_socktype = SOCK_STREAM;
    stHints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* pFound = nullptr;
    const int nLookup = getaddrinfo(p_strAddress.c_str(), std::to_string(p_nPort).c_str(), &stHints, &pFound);
    if (0 != nLookup) {
        p_strError = strWhere + ": " + gai_strerror(nLookup);
        return false;
    }
    int fd = -1;
    int nCause = 0;  // the system's answer to the last address tried
    for (const addrinfo* p = pFound; nullptr != p && fd < 0; p = p->ai_next) {
        fd = socket(p->ai_family, p->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, p->ai_protocol);
        if (fd < 0) continue;
        // Only the restart after TIME_WAIT: SO_REUSEPORT would let a second server share a port in use.
        int nYes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nYes, sizeof(nYes));
        if (0 != bind(fd, p->ai_addr, p->ai_addrlen) || 0 != listen(fd, 128)) {
            nCause = errno;
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(pFound);
    if (fd < 0) {
        // EADDRINUSE: another program listens there; EADDRNOTAVAIL: the address is not this machine's.
        p_strError = strWhere + ": " + strerror(0 != nCause ? nCause : errno);
        return false;
    }
    sockaddr_storage stBound{};
    socklen_t nLen = sizeof(stBound);
    getsockname(fd, reinterpret_cast<sockaddr*>(&stBound), &nLen);
    const sockaddr* pBound = reinterpret_cast<const sockaddr*>(&stBound);
    p_stOut.fd = fd;
    p_stOut.nPort = ntohs(AF_INET6 == pBound->sa_family ? reinterpret_cast<const sockaddr_in6*>(pBound)->sin6_port
                                                        : reinterpret_cast<const sockaddr_in*>(pBound)->sin_port);
    p_stOut.vecNames.clear();
    const bool bIpv6Text = std::string::npos != p_strAddress.find(':');
    p_stOut.strUrlHost = bIpv6Text ? "[" + p_strAddress + "]" : p_strAddress;
    p_stOut.bNetwork = !isLoopback(pBound);
    if (isWildcard(pBound)) {
        // "0.0.0.0" names no machine: a Host must name one of its real addresses, and the URL one a browser opens.
        addInterfaceNames(p_stOut.vecNames);
        p_stOut.strUrlHost = networkAddress(pBound->sa_family);
        addName(p_stOut.vecNames, p_stOut.strUrlHost);
    } else {
        addName(p_stOut.vecNames, p_stOut.strUrlHost);
        addName(p_stOut.vecNames, hostName(pBound));
    }
    if (isLoopback(pBound) || isWildcard(pBound)) addName(p_stOut.vecNames, "localhost");
    return true;
}

}  // namespace sensorctl::serve
