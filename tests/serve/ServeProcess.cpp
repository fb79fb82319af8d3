/*
 * Runs the sensorctl binary as a child process and lets tests talk to it, signal it and look at
 * its files and memory. The constructor forks the server and waits for the address it prints; the
 * port, root and pid found there serve all later calls. stop reaps the child and sets the pid to
 * -1, so that neither a second stop nor the destructor signals a number the system may have given
 * to another process. runSensorctl stands apart, for runs expected to end by themselves.
 */
#include "ServeProcess.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace servetest {

namespace {
// One line from a pipe, waiting at most p_nSeconds.
std::string readLine(int p_nFd, int p_nSeconds)
{
    std::string strLine;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(p_nSeconds);
    while (std::chrono::steady_clock::now() < tEnd) {
        char c = 0;
        // Reading one byte at a time takes nothing beyond the newline. End of file returns what
        // has come so far, "" when the child ended without printing; an interrupted read is tried
        // again.
        const ssize_t n = read(p_nFd, &c, 1);
        if (1 == n) {
            if ('\n' == c) return strLine;
            strLine += c;
        } else if (0 == n) {
            return strLine;
        } else if (EINTR != errno) {
            return strLine;
        }
    }
    return strLine;
}
}  // namespace

ServeProcess::ServeProcess(const std::string& p_strProfile, bool p_bKeptRoot, bool p_bOrdinaryUser)
{
    std::string strTemplate = (fs::temp_directory_path() / "serve-api-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so the string must be writable
    // and is read only afterwards.
    if (nullptr == mkdtemp(strTemplate.data())) throw std::runtime_error("no temporary directory");
    m_strRoot = strTemplate;
    const bool bDrop = p_bOrdinaryUser && 0 == geteuid();

    int anPipe[2];
    if (0 != pipe(anPipe)) throw std::runtime_error("no pipe");
    m_nPid = fork();
    if (0 == m_nPid) {
        dup2(anPipe[1], STDOUT_FILENO);
        close(anPipe[0]);
        close(anPipe[1]);
        // Set after the fork, the variable changes the child's environment and leaves the test's
        // own alone.
        setenv("SENSORCTL_DEVICES", SENSOR_SOURCE_DIR "/devices", 1);
        // Still root, so the test's own directories stay reachable (a clone in a private directory), but without
        // what passes over file permissions: after exec the server holds none of these.
        for (const int nCap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            if (bDrop && 0 != prctl(PR_CAPBSET_DROP, nCap, 0, 0, 0)) _exit(126);
        if (p_bKeptRoot) {
            // Port 0 lets the system pick a free port, so parallel runs do not collide; the
            // printed address tells which one it was.
            execl(SENSORCTL_BINARY, SENSORCTL_BINARY, "serve", "--device", p_strProfile.c_str(), "--root",
                  m_strRoot.c_str(), "--port", "0", static_cast<char*>(nullptr));
        } else {
            setenv("TMPDIR", m_strRoot.c_str(), 1);
            execl(SENSORCTL_BINARY, SENSORCTL_BINARY, "serve", "--device", p_strProfile.c_str(), "--port", "0",
                  static_cast<char*>(nullptr));
        }
        // Reached only when exec failed. _exit skips the exit handlers and the buffered output
        // that the child copied from the test program.
        _exit(127);
    }
    // While the parent held a write end, the pipe would give no end of file after the server's
    // death, and readLine would not notice it.
    close(anPipe[1]);
    // The first line of standard output is the address; it comes once every channel is up.
    m_strUrl = readLine(anPipe[0], 30);
    close(anPipe[0]);
    const std::string strPrefix = "http://127.0.0.1:";
    // rfind from position 0 tests for a leading prefix. An empty line fails that test first, so
    // back() is not called on an empty string.
    if (0 != m_strUrl.rfind(strPrefix, 0) || '/' != m_strUrl.back())
        throw std::runtime_error("serve printed no address: '" + m_strUrl + "'");
    // atoi stops at the closing slash: "8080/" gives 8080.
    m_nPort = std::atoi(m_strUrl.c_str() + strPrefix.size());
}

CommandResult runSensorctl(const std::vector<std::string>& p_vecArgs)
{
    int anPipe[2];
    if (0 != pipe(anPipe)) throw std::runtime_error("no pipe");
    const pid_t nPid = fork();
    if (0 == nPid) {
        dup2(anPipe[1], STDERR_FILENO);
        const int fdNull = open("/dev/null", O_WRONLY);
        dup2(fdNull, STDOUT_FILENO);
        close(anPipe[0]);
        close(anPipe[1]);
        setenv("SENSORCTL_DEVICES", SENSOR_SOURCE_DIR "/devices", 1);
        // execv wants pointers to non-const characters but does not change them. The strings
        // belong to p_vecArgs and outlive the call.
        std::vector<char*> vecArgv{const_cast<char*>(SENSORCTL_BINARY)};
        for (const std::string& strArg : p_vecArgs) vecArgv.push_back(const_cast<char*>(strArg.c_str()));
        vecArgv.push_back(nullptr);
        execv(SENSORCTL_BINARY, vecArgv.data());
        _exit(127);
    }
    close(anPipe[1]);
    CommandResult stResult;
    // A run that does not end within 20 s (a server that should have refused to start) is killed.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pollfd stPoll = {anPipe[0], POLLIN, 0};
    while (std::chrono::steady_clock::now() < tEnd) {
        // The short poll brings the loop back to its deadline ten times a second even when the
        // child writes nothing.
        if (poll(&stPoll, 1, 100) <= 0) continue;
        char szBuf[512];
        const ssize_t n = read(anPipe[0], szBuf, sizeof(szBuf));
        if (n <= 0) break;
        stResult.strStderr.append(szBuf, static_cast<size_t>(n));
    }
    close(anPipe[0]);
    int nStatus = 0;
    pid_t nDone = 0;
    // A closed standard error does not prove that the process has ended, so its exit is awaited
    // apart, within what is left of the same 20 s.
    while (0 == (nDone = waitpid(nPid, &nStatus, WNOHANG)) && std::chrono::steady_clock::now() < tEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (0 == nDone) {
        kill(nPid, SIGKILL);
        // SIGKILL cannot be caught, so this wait without a time limit ends, and it leaves no
        // zombie. nExit keeps its -1.
        waitpid(nPid, &nStatus, 0);
        stResult.strStderr += "[killed: still running after 20 s]";
        return stResult;
    }
    stResult.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    return stResult;
}

ServeProcess::~ServeProcess()
{
    // The server goes first, so that it cannot write into the directory while it is being removed.
    if (m_nPid > 0) stop();
    std::error_code ec;
    // The overload with an error code reports failure without throwing, as an exception leaving a
    // destructor would end the program.
    fs::remove_all(m_strRoot, ec);
}

Answer ServeProcess::sendRaw(const std::string& p_strMethod, const std::string& p_strPath, const std::string& p_strBody)
{
    httplib::Client objClient("127.0.0.1", m_nPort);
    objClient.set_connection_timeout(5, 0);
    objClient.set_read_timeout(10, 0);
    // Any method other than GET, PUT and POST is sent as DELETE, without the body.
    httplib::Result objResult = "GET" == p_strMethod    ? objClient.Get(p_strPath)
                                : "PUT" == p_strMethod  ? objClient.Put(p_strPath, p_strBody, "application/json")
                                : "POST" == p_strMethod ? objClient.Post(p_strPath, p_strBody, "application/json")
                                                        : objClient.Delete(p_strPath);
    Answer stAnswer;
    if (!objResult) return stAnswer;
    stAnswer.status = objResult->status;
    // With exceptions off, a body that is not JSON gives a discarded value, so a test can still
    // look at the status.
    stAnswer.body = nlohmann::json::parse(objResult->body, nullptr, false);
    return stAnswer;
}

int ServeProcess::stop(int p_nSignal)
{
    if (m_nPid <= 0) return -1;
    kill(m_nPid, p_nSignal);
    int nStatus = 0;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pid_t nDone = 0;
    // WNOHANG returns 0 while the child runs, which allows a look every 20 ms and a limit of 10 s.
    while (0 == (nDone = waitpid(m_nPid, &nStatus, WNOHANG)) && std::chrono::steady_clock::now() < tEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (0 == nDone) {
        kill(m_nPid, SIGKILL);
        waitpid(m_nPid, &nStatus, 0);
        m_nPid = -1;
        return -1;
    }
    m_nPid = -1;
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

std::vector<KeyVal> ServeProcess::schemeFile(int p_nChannel, int p_nScheme) const
{
    const std::string strPath = m_strRoot + "/mnt/mtd/code/config_file/sensor" + std::to_string(p_nChannel) + "_" +
                                std::to_string(p_nScheme) + ".cfg";
    // The file is read as bare KeyVal structs in the host's own layout. A missing file fails the
    // first read, and an incomplete record at the end is left out.
    std::ifstream in(strPath, std::ios::binary);
    std::vector<KeyVal> vecRecords;
    KeyVal stRec;
    while (in.read(reinterpret_cast<char*>(&stRec), sizeof(stRec))) vecRecords.push_back(stRec);
    return vecRecords;
}

long ServeProcess::memoryKib(const std::string& p_strField) const
{
    std::ifstream in("/proc/" + std::to_string(m_nPid) + "/status");
    std::string strLine;
    // The colon in the prefix keeps a field from matching a longer name that starts alike. atol
    // skips the blanks after it and stops at the unit, so "VmRSS:   5120 kB" gives 5120.
    while (std::getline(in, strLine))
        if (0 == strLine.rfind(p_strField + ":", 0)) return std::atol(strLine.c_str() + p_strField.size() + 1);
    return -1;
}

long valueOf(const std::vector<KeyVal>& p_vecRecords, u32 p_nKey)
{
    // When a key occurs twice, the first record counts.
    for (const KeyVal& stRec : p_vecRecords)
        if (stRec.key == p_nKey) return static_cast<long>(stRec.value);
    return -1;
}

}  // namespace servetest
