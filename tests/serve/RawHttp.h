// Requests as bytes on a socket, for what an HTTP client library would not send: pipelined, trickled,
// oversized or malformed requests.
#pragma once

#include <string>
#include <vector>

namespace servetest {

// A connected loopback socket, -1 when the connection failed.
int connectLoopback(int p_nPort);

// Writes what it can of the bytes; false when the peer closed or refused the rest.
bool sendBytes(int p_nFd, const std::string& p_strBytes);

// What arrives until the peer closes, p_nMillis pass without a byte, or p_strUntil has arrived.
std::string readAnswer(int p_nFd, int p_nMillis, const std::string& p_strUntil = "");

// One request on a fresh connection, the whole answer (the connection is closed after p_nMillis of silence).
std::string exchange(int p_nPort, const std::string& p_strRequest, int p_nMillis = 3000);

// The status codes of the answers in a stream, in order.
std::vector<int> statusCodes(const std::string& p_strAnswers);

// The status line of a request sent as the bytes given, on a kept-alive connection; "" when no answer came
// within the time.
std::string rawStatusLine(int p_nPort, const std::string& p_strRequest, int p_nMillis);

}  // namespace servetest
