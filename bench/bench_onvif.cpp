// ONVIF round trips on loopback against `sensorctl serve` (the built program, plain profile): GetImagingSettings
// and SetImagingSettings, each paired with the floor of a minimal POST round trip through the same server (a POST
// no route takes, answered by the HTTP layer alone). Each request has a connection of its own, as libonvif and
// onvif-util talk, and because the server closes the connection of an error answer such as the floor's.
// A round trip is timed by the wall clock: the server's work is done in its own process, where the CPU time of
// this one never sees it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "BenchSupport.h"

namespace {

const char* const kSoapType = "application/soap+xml; charset=utf-8";
const std::string kEnvelope = "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>";
const std::string kEnd = "</s:Body></s:Envelope>";
const std::string kGet = kEnvelope +
                         "<GetImagingSettings xmlns=\"http://www.onvif.org/ver20/imaging/wsdl\"><VideoSourceToken>"
                         "VideoSource_1</VideoSourceToken></GetImagingSettings>" +
                         kEnd;

std::string setBrightness(int p_nValue)
{
    return kEnvelope +
           "<SetImagingSettings xmlns=\"http://www.onvif.org/ver20/imaging/wsdl\"><VideoSourceToken>VideoSource_1"
           "</VideoSourceToken><ImagingSettings><Brightness xmlns=\"http://www.onvif.org/ver10/schema\">" +
           std::to_string(p_nValue) + "</Brightness></ImagingSettings></SetImagingSettings>" + kEnd;
}

// One serve for the whole program, stopped at exit.
class Server {
public:
    Server()
    {
        int anPipe[2];
        if (0 != pipe(anPipe)) throw std::runtime_error("no pipe");
        m_nPid = fork();
        if (0 == m_nPid) {
            dup2(anPipe[1], STDOUT_FILENO);
            close(anPipe[0]);
            close(anPipe[1]);
            setenv("SENSORCTL_DEVICES", SENSOR_SOURCE_DIR "/devices", 1);
            execl(SENSORCTL_BINARY, SENSORCTL_BINARY, "serve", "--device", "plain", "--port", "0",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(anPipe[1]);
        std::string strLine;
        char c = 0;
        while (1 == read(anPipe[0], &c, 1) && '\n' != c) strLine += c;
        m_nStdout = anPipe[0];
        // serve goes on writing to its standard output; a full pipe would stall it.
        m_objDrain = std::thread([nFd = m_nStdout] {
            char szBuffer[4096];
            while (read(nFd, szBuffer, sizeof(szBuffer)) > 0) {
            }
        });
        const std::string strPrefix = "http://127.0.0.1:";
        if (0 != strLine.rfind(strPrefix, 0)) throw std::runtime_error("serve printed no address: " + strLine);
        m_nPort = std::atoi(strLine.c_str() + strPrefix.size());
    }
    ~Server()
    {
        kill(m_nPid, SIGTERM);
        waitpid(m_nPid, nullptr, 0);
        m_objDrain.join();
        close(m_nStdout);
    }
    int port() const { return m_nPort; }

private:
    pid_t m_nPid = -1;
    int m_nStdout = -1;
    int m_nPort = 0;
    std::thread m_objDrain;
};

Server& server()
{
    static Server s_objServer;
    return s_objServer;
}

// One request's connection; the request written whole in one send, so that the round trip is the server's, not
// a client library's buffering.
class Connection {
public:
    explicit Connection(int p_nPort)
    {
        m_nFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in stAddress{};
        stAddress.sin_family = AF_INET;
        stAddress.sin_port = htons(static_cast<uint16_t>(p_nPort));
        stAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int nOn = 1;
        setsockopt(m_nFd, IPPROTO_TCP, TCP_NODELAY, &nOn, sizeof(nOn));
        if (0 != connect(m_nFd, reinterpret_cast<sockaddr*>(&stAddress), sizeof(stAddress)))
            throw std::runtime_error("cannot connect to serve");
        m_strHost = "127.0.0.1:" + std::to_string(p_nPort);
    }
    ~Connection()
    {
        // Closed at once: thousands of connections left waiting in TIME_WAIT would slow every later connect.
        const linger stLinger{1, 0};
        setsockopt(m_nFd, SOL_SOCKET, SO_LINGER, &stLinger, sizeof(stLinger));
        close(m_nFd);
    }

    // The answer's status; 0 when the connection failed.
    int post(const std::string& p_strPath, const std::string& p_strBody)
    {
        const std::string strRequest =
            "POST " + p_strPath + " HTTP/1.1\r\nHost: " + m_strHost + "\r\nContent-Type: " + kSoapType +
            "\r\nContent-Length: " + std::to_string(p_strBody.size()) + "\r\n\r\n" + p_strBody;
        if (static_cast<ssize_t>(strRequest.size()) != send(m_nFd, strRequest.data(), strRequest.size(), 0)) return 0;
        std::string strAnswer;
        std::size_t nHeaderEnd = std::string::npos;
        char szBuffer[8192];
        while (std::string::npos == (nHeaderEnd = strAnswer.find("\r\n\r\n"))) {
            const ssize_t n = recv(m_nFd, szBuffer, sizeof(szBuffer), 0);
            if (n <= 0) return 0;
            strAnswer.append(szBuffer, static_cast<std::size_t>(n));
        }
        const std::size_t nLength = strAnswer.find("Content-Length: ");
        const std::size_t nBody =
            std::string::npos == nLength ? 0 : std::strtoul(strAnswer.c_str() + nLength + 16, nullptr, 10);
        while (strAnswer.size() < nHeaderEnd + 4 + nBody) {
            const ssize_t n = recv(m_nFd, szBuffer, sizeof(szBuffer), 0);
            if (n <= 0) return 0;
            strAnswer.append(szBuffer, static_cast<std::size_t>(n));
        }
        return std::atoi(strAnswer.c_str() + 9);  // "HTTP/1.1 200"
    }

private:
    int m_nFd = -1;
    std::string m_strHost;
};

// One round trip, connection included, as the iteration's time.
void post(benchmark::State& state, const std::string& p_strPath, const std::string& p_strBody, int p_nStatus)
{
    const auto t0 = std::chrono::steady_clock::now();
    Connection objConnection(server().port());
    const int nStatus = objConnection.post(p_strPath, p_strBody);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (p_nStatus != nStatus) state.SkipWithError("unexpected answer");
}

void Floor_MinimalPost(benchmark::State& state)
{
    for (auto _ : state) post(state, "/onvif/no-such-service", "<x/>", 404);
}
BENCHMARK(Floor_MinimalPost)->UseManualTime();

void BM_Onvif_GetImagingSettings(benchmark::State& state)
{
    bench::pairWith(state, "Floor_MinimalPost");
    for (auto _ : state) post(state, "/onvif/imaging_service", kGet, 200);
}
BENCHMARK(BM_Onvif_GetImagingSettings)->Name("BM_Onvif/GetImagingSettings")->UseManualTime();

void BM_Onvif_SetImagingSettings(benchmark::State& state)
{
    bench::pairWith(state, "Floor_MinimalPost");
    // Two values in turn, so that every set changes the value (kept in the scheme, not flushed).
    const std::string astBodies[2] = {setBrightness(40), setBrightness(60)};
    int n = 0;
    for (auto _ : state) post(state, "/onvif/imaging_service", astBodies[++n & 1], 200);
}
BENCHMARK(BM_Onvif_SetImagingSettings)->Name("BM_Onvif/SetImagingSettings")->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
