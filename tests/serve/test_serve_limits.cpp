// Every request to `sensorctl serve` is bounded: body (chunked or not), headers, framing, the time it may take
// to arrive; slow clients hold nothing from the others, a stop signal ends the server at once whatever its
// clients do, and requests sent in one write are all answered in order.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "RawHttp.h"
#include "ServeProcess.h"

using nlohmann::json;
using servetest::ServeProcess;
using servetest::statusCodes;

namespace {

// Sends requests as raw bytes, because a client library would not produce the broken framing,
// endless headers and half-sent bodies needed here. The helpers build the request text and pick
// the status codes out of the answer text. Ordinary requests run alongside to show that the
// camera's values are unchanged and that other clients are still served. The slow-client tests
// keep their own sockets open and measure how long the server lets them.
const std::string kHost = "Host: 127.0.0.1\r\n";
const std::string kJson = "Content-Type: application/json\r\n";

// The caller supplies the framing headers, so they may contradict the body. Each must end with its
// own CRLF, because the one added here is the empty line that closes the headers.
std::string putBrightness(const std::string& p_strFraming, const std::string& p_strBody)
{
    return "PUT /api/params/34 HTTP/1.1\r\n" + kHost + kJson + p_strFraming + "\r\n" + p_strBody;
}

// Every header has a different name, so none can be merged with another. The Host header comes on
// top: a count of 100 sends 101.
std::string manyHeaders(std::size_t p_nCount)
{
    std::string strHeaders;
    for (std::size_t i = 0; i < p_nCount; ++i) strHeaders += "X-" + std::to_string(i) + ": a\r\n";
    return "GET /api/device HTTP/1.1\r\n" + kHost + strHeaders + "\r\n";
}

// Chunk sizes are hexadecimal, so 100000 announces 0x100000 bytes, one MiB. The final zero chunk
// ends the body properly, which leaves its size as the reason for refusal.
std::string chunked(std::size_t p_nMiB)
{
    const std::string strChunk = "100000\r\n" + std::string(0x100000, 'x') + "\r\n";
    std::string strBody;
    for (std::size_t i = 0; i < p_nMiB; ++i) strBody += strChunk;
    return strBody + "0\r\n\r\n";
}

// Gives 0 when the answer holds no status line, a value that no case expects, so a connection
// closed without an answer fails the comparison.
int statusOf(const std::string& p_strAnswer)
{
    const std::vector<int> vecCodes = statusCodes(p_strAnswer);
    return vecCodes.empty() ? 0 : vecCodes.front();
}

class ServeLimits : public ::testing::Test {
protected:
    ServeProcess m_objServe{"plain"};
};

}  // namespace

TEST_F(ServeLimits, BodiesHeadersAndFramingAreRefusedWithinBoundedMemory)
{
    // VmHWM is the peak of resident memory as Linux counts it. It keeps a spike that has already
    // passed by the time it is read, which the current size would not.
    const long nPeakBefore = m_objServe.memoryKib("VmHWM");
    ASSERT_GT(nPeakBefore, 0);
    struct Case {
        const char* szWhat;
        std::string strRequest;
        int nStatus;
        const char* szWords;  // in the JSON error; "" when the refusal is the HTTP library's own
    };
    // The lengths are exact unless the case is about them: {"value":60} is 12 bytes, and 13 with
    // the NUL, which is appended as a character because a literal would end at it. The announced
    // 32 MiB come with a single byte, so the refusal has to rest on the header and not wait for
    // the rest. Quotes are expected with a backslash because the raw answer is still JSON text.
    const std::vector<Case> vecCases = {
        {"32 MiB chunked", putBrightness("Transfer-Encoding: chunked\r\n", chunked(32)), 413, "larger than 16 KiB"},
        {"32 MiB announced", putBrightness("Content-Length: 33554432\r\n", "{"), 413, "larger than 16 KiB"},
        {"two million headers", manyHeaders(2000000), 431, ""},
        {"100 small headers", manyHeaders(100), 431, "more than 64 headers"},
        {"Content-Length: 12, 12", putBrightness("Content-Length: 12, 12\r\n", R"({"value":60})"), 400, ""},
        {"Content-Length twice", putBrightness("Content-Length: 12\r\nContent-Length: 12\r\n", R"({"value":60})"), 400,
         "given once"},
        {"Content-Length and chunked", putBrightness("Content-Length: 12\r\nTransfer-Encoding: chunked\r\n", "c\r\n"),
         400, ""},
        {"a NUL after the JSON", putBrightness("Content-Length: 13\r\n", std::string(R"({"value":60})") + '\0'), 400,
         "NUL"},
        {"a member named twice", putBrightness("Content-Length: 23\r\n", R"({"value":60,"value":61})"), 400,
         "gives \\\"value\\\" more than once"},
        {"a member named twice inside another",
         putBrightness("Content-Length: 30\r\n", R"({"value":60,"x":{"a":1,"a":2}})"), 400,
         "gives \\\"a\\\" more than once"},
        {"?ch twice",
         "PUT /api/params/34?ch=1&ch=1 HTTP/1.1\r\n" + kHost + kJson + "Content-Length: 12\r\n\r\n" + R"({"value":60})",
         400, "?ch is given more than once"},
    };
    for (const Case& c : vecCases) {
        const std::string strAnswer = servetest::exchange(m_objServe.port(), c.strRequest);
        EXPECT_EQ(c.nStatus, statusOf(strAnswer)) << c.szWhat << ": " << strAnswer.substr(0, 300);
        EXPECT_NE(std::string::npos, strAnswer.find(c.szWords)) << c.szWhat << ": " << strAnswer.substr(0, 300);
    }
    // The refused bodies carry 60 or 61, so one that slipped through would show here.
    EXPECT_EQ(50, m_objServe.get("/api/sim/preview").body["brightness"]) << "no refused request reached the camera";
    // Before the bounds, the chunked body alone took 90 MB and the headers 195 MB.
    EXPECT_LT(m_objServe.memoryKib("VmHWM") - nPeakBefore, 16 * 1024) << "KiB of peak memory added";
}

TEST_F(ServeLimits, AnErrorCutsALongValueAndSaysHowLongItWas)
{
    // Far too long to be repeated whole in an error of under 200 bytes, and too large for any
    // channel number.
    const std::string strLong(5000, '7');
    const servetest::Answer stAnswer = m_objServe.get("/api/status?ch=" + strLong);
    ASSERT_EQ(400, stAnswer.status) << stAnswer.body;
    const std::string strError = stAnswer.body["error"];
    EXPECT_LT(strError.size(), 200u) << strError;
    EXPECT_NE(std::string::npos, strError.find("(5000 bytes)")) << strError;
}

TEST_F(ServeLimits, RequestsInOneWriteAreAllAnsweredInOrder)
{
    // HTTP/1.1 keeps the connection open by default, so the first two requests leave it usable.
    // The last one asks for it to be closed, which ends the stream of answers.
    const std::string strRequests = "GET /api/status HTTP/1.1\r\n" + kHost + "\r\n" +
                                    putBrightness("Content-Length: 12\r\n", R"({"value":61})") +
                                    "GET /api/device HTTP/1.1\r\n" + kHost + "Connection: close\r\n\r\n";
    const std::string strAnswers = servetest::exchange(m_objServe.port(), strRequests);
    EXPECT_EQ((std::vector<int>{200, 200, 200}), statusCodes(strAnswers)) << strAnswers.substr(0, 400);
    const std::size_t nStatus = strAnswers.find("\"sim_clock\"");
    const std::size_t nSet = strAnswers.find("\"value\":61");
    const std::size_t nDevice = strAnswers.find("\"profile\"");
    // Only this position needs the check. A missing marker is the largest possible position, which
    // would make the last comparison below true, while for either of the other two it makes a
    // comparison fail.
    ASSERT_NE(std::string::npos, nDevice) << strAnswers.substr(0, 400);
    EXPECT_LT(nStatus, nSet);
    EXPECT_LT(nSet, nDevice);
    EXPECT_EQ(61, m_objServe.get("/api/sim/preview").body["brightness"]);
}

TEST(ServeSlowClients, HoldNoThreadAndAreCutAtTheDeadline)
{
    ServeProcess objServe("plain");
    // Twenty clients each send one header line every two seconds, for ever.
    const int kSlowClients = 20;
    std::atomic<bool> bQuit{false};
    std::atomic<int> nCut{0};
    std::vector<std::thread> vecSlow;
    for (int i = 0; i < kSlowClients; ++i)
        vecSlow.emplace_back([&] {
            const int nFd = servetest::connectLoopback(objServe.port());
            bool bOpen = nFd >= 0 && servetest::sendBytes(nFd, "GET /api/device HTTP/1.1\r\n" + kHost);
            for (int nLine = 0; bOpen && !bQuit; ++nLine) {
                // The two seconds are slept in steps of 100 ms so that the thread notices bQuit
                // soon.
                for (int nTick = 0; nTick < 20 && !bQuit; ++nTick)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                bOpen = servetest::sendBytes(nFd, "X-Slow-" + std::to_string(nLine) + ": a\r\n");
                // A closed connection shows as a failed send or an end of stream.
                char c;
                // Zero means the server has closed the stream. With nothing to read the call
                // returns -1 at once, and the connection counts as open.
                if (bOpen && 0 == recv(nFd, &c, 1, MSG_DONTWAIT)) bOpen = false;
            }
            if (!bOpen) ++nCut;
            if (nFd >= 0) close(nFd);
        });
    // Lets the slow clients connect and send their first lines before the ordinary requests are
    // timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    long nSlowestMs = 0;
    for (int i = 0; i < 20; ++i) {
        const auto tStart = std::chrono::steady_clock::now();
        EXPECT_EQ(200, objServe.get("/api/status").status);
        nSlowestMs = std::max<long>(
            nSlowestMs,
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count());
    }
    // Before, twelve such clients held every worker and a request waited 24 s.
    EXPECT_LT(nSlowestMs, 2000) << "ms for a request beside the slow clients";

    // A request may take 10 s to arrive whole; the slow ones are cut soon after.
    const auto tCutBy = std::chrono::steady_clock::now() + std::chrono::seconds(14);
    // A client notices the cut only when it sends its next line, up to two seconds later. Ten
    // seconds and those two make twelve, so 14 leave some room.
    while (nCut < kSlowClients && std::chrono::steady_clock::now() < tCutBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(kSlowClients, nCut.load()) << "slow clients cut at the deadline";
    bQuit = true;
    for (std::thread& objThread : vecSlow) objThread.join();
}

TEST(ServeSlowClients, AStopSignalEndsTheServerWithinASecondWhileClientsTrickle)
{
    for (int nSignal : {SIGTERM, SIGINT}) {
        ServeProcess objServe("plain");
        std::vector<int> vecFds;
        for (int i = 0; i < 12; ++i) {
            const int nFd = servetest::connectLoopback(objServe.port());
            ASSERT_GE(nFd, 0);
            // Half a request, and a body announced but never sent.
            servetest::sendBytes(nFd, 0 == i % 2 ? "GET /api/device HTTP/1.1\r\n" + kHost
                                                 : putBrightness("Content-Length: 12\r\n", "{"));
            vecFds.push_back(nFd);
        }
        // Gives the server time to take up the connections, so the signal finds it reading from
        // them.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto tStart = std::chrono::steady_clock::now();
        EXPECT_EQ(0, objServe.stop(nSignal)) << strsignal(nSignal);
        const long nMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count();
        EXPECT_LT(nMs, 1000) << strsignal(nSignal) << ": ms to stop";
        // Closed only after the stop has been timed, so the server cannot have been helped by
        // clients hanging up.
        for (int nFd : vecFds) close(nFd);
    }
}
