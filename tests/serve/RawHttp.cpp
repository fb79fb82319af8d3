/*
 * Talks to a loopback server in plain bytes and collects what comes back, without parsing HTTP
 * framing. connectLoopback, sendBytes and readAnswer are the steps, in that order; exchange and
 * rawStatusLine run them on a new connection and close it. As no Content-Length is read, an answer
 * ends at the peer's close, at silence or at a wanted text.
 */
#include "RawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <regex>

namespace servetest {

int connectLoopback(int p_nPort)
{
    const int nFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in stAddr{};
    stAddr.sin_family = AF_INET;
    stAddr.sin_port = htons(static_cast<uint16_t>(p_nPort));
    stAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (0 != connect(nFd, reinterpret_cast<sockaddr*>(&stAddr), sizeof(stAddr))) {
        close(nFd);
        return -1;
    }
    return nFd;
}

bool sendBytes(int p_nFd, const std::string& p_strBytes)
{
    std::size_t nDone = 0;
    while (nDone < p_strBytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return, where SIGPIPE would end the test program.
        const ssize_t n = send(p_nFd, p_strBytes.data() + nDone, p_strBytes.size() - nDone, MSG_NOSIGNAL);
        if (n <= 0) return false;
        nDone += static_cast<std::size_t>(n);
    }
    return true;
}

std::string readAnswer(int p_nFd, int p_nMillis, const std::string& p_strUntil)
{
    std::string strAnswer;
    pollfd stPoll{p_nFd, POLLIN, 0};
    char szBuf[4096];
    // The wait starts anew with each chunk, so p_nMillis bounds a silence and not the whole
    // answer. The search covers all text so far, which finds a marker split between two reads.
    while ((p_strUntil.empty() || std::string::npos == strAnswer.find(p_strUntil)) && poll(&stPoll, 1, p_nMillis) > 0) {
        const ssize_t n = read(p_nFd, szBuf, sizeof(szBuf));
        if (n <= 0) break;
        strAnswer.append(szBuf, static_cast<std::size_t>(n));
    }
    return strAnswer;
}

std::string exchange(int p_nPort, const std::string& p_strRequest, int p_nMillis)
{
    const int nFd = connectLoopback(p_nPort);
    if (nFd < 0) return "";
    // The result is not looked at: a server may answer before it has taken the whole request, and
    // that answer is still read.
    sendBytes(nFd, p_strRequest);
    const std::string strAnswer = readAnswer(nFd, p_nMillis);
    close(nFd);
    return strAnswer;
}

std::vector<int> statusCodes(const std::string& p_strAnswers)
{
    static const std::regex objStatus("HTTP/1\\.1 ([0-9]{3}) ");
    std::vector<int> vecCodes;
    for (auto it = std::sregex_iterator(p_strAnswers.begin(), p_strAnswers.end(), objStatus);
         it != std::sregex_iterator(); ++it)
        vecCodes.push_back(std::stoi((*it)[1].str()));
    return vecCodes;
}

std::string rawStatusLine(int p_nPort, const std::string& p_strRequest, int p_nMillis)
{
    const int nFd = connectLoopback(p_nPort);
    std::string strAnswer;
    if (nFd >= 0 && sendBytes(nFd, p_strRequest)) strAnswer = readAnswer(nFd, p_nMillis, "\r\n");
    if (nFd >= 0) close(nFd);
    return strAnswer.substr(0, strAnswer.find("\r\n"));
}

}  // namespace servetest
