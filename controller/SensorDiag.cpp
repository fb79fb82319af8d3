// Checks and leveled traces: the debug file, the console reports, the error log and the abort.
#include "SensorDiag.h"

// The abort goes through the standard assertion-failure routine even in release builds.
#ifdef NDEBUG
#undef NDEBUG
#include <assert.h>
#define NDEBUG
#else
#include <assert.h>
#endif

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "HostSystem.h"
#include "QVLogger.h"
#include "SensorPaths.h"

std::atomic<int> g_nDebugLevel{1};
std::atomic<bool> g_bEnAssert{false};

namespace {

const unsigned kLogMaxSizeKiB = 10240;
const unsigned kLogFileCount = 3;

const char* const kTagAssert = "[sensor assert]";
const char* const kTagWarn = "[sensor warn]";

struct TraceStyle {
    const char* tag;  // null: no location line
    bool logged;
};

// Indexed by sensordiag::TraceKind, as kTraceThresholds.
const TraceStyle kTraceStyles[] = {
    {kTagWarn, true},          // kWarn
    {"[sensor err]", false},   // kErr
    {"[sensor dbg]", false},   // kDbg
    {"[sensor info]", false},  // kInfo
    {nullptr, false},          // kPlain
    {kTagAssert, true},        // kNotice
};
static_assert(sizeof(kTraceStyles) / sizeof(kTraceStyles[0]) ==
                  sizeof(sensordiag::kTraceThresholds) / sizeof(sensordiag::kTraceThresholds[0]),
              "one style and one threshold per kind");

void printColour(int colour)
{
    fprintf(stdout, "\e[%dm\e[%dm", 0, colour);
}
void printReset()
{
    fprintf(stdout, "\e[0m");
}

void formatV(char* buf, const char* fmt, va_list args)
{
    vsnprintf(buf, sensordiag::kRecordSize, fmt, args);
}

void formatF(char* buf, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void formatF(char* buf, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    formatV(buf, fmt, args);
    va_end(args);
}

// Each report opens its own logger: nothing stays open between reports.
class ErrorLog {
public:
    ErrorLog() { m_objLogger.init(kErrorLog, kLogMaxSizeKiB, kLogFileCount); }
    void write(const char* tag, const char* text) { m_objLogger.writeLog(tag, text); }

private:
    QVLogger m_objLogger;
};

void printLocation(const char* tag, const char* file, const char* func, int line)
{
    fprintf(stdout, "%s file:%s fun:%s line:%d\n", tag, file, func, line);
}

void logLocation(ErrorLog& log, const char* tag, const char* file, const char* func, int line)
{
    char buf[sensordiag::kRecordSize];
    formatF(buf, "file:%s fun:%s line:%d\n", file, func, line);
    log.write(tag, buf);
}

}  // namespace

namespace sensordiag {
std::atomic<int> g_nDebugState{0};
}

namespace {

// Only the head of the debug file counts: two short lines. Whatever sits in its place, a FIFO, a device or a
// huge file, costs one bounded read.
const unsigned kDebugHeadSize = 64;
// Levels beyond these act as they do: every threshold lies far inside.
const int kLevelBound = 1 << 20;

struct DebugFileWatch {
    std::mutex objReadLock;   // one read of the file at a time, and its publication
    std::mutex objUsersLock;  // holds and releases
    int nUsers = 0;
    bool bAskEachReport = false;             // the last start failed: no retry before the last release
    std::atomic<bool> bFailedUntold{false};  // the watcher stopped pushing; the next ask says so
};

DebugFileWatch& debugFileWatch()
{
    static DebugFileWatch s_objWatch;
    return s_objWatch;
}

// The line that starts at pos, without its end of line (and a carriage return before it); pos moves past it.
std::string headLine(const char* p_szHead, int p_nSize, int& p_nPos)
{
    std::string strLine;
    while (p_nPos < p_nSize && '\n' != p_szHead[p_nPos]) strLine += p_szHead[p_nPos++];
    if (p_nPos < p_nSize) ++p_nPos;
    if (!strLine.empty() && '\r' == strLine.back()) strLine.pop_back();
    return strLine;
}

int packState(int p_nLevel, bool p_bAssert)
{
    if (p_nLevel > kLevelBound) p_nLevel = kLevelBound;
    if (p_nLevel < -kLevelBound) p_nLevel = -kLevelBound;
    return static_cast<int>(static_cast<unsigned>(p_nLevel) << sensordiag::kDebugStateLevelShift) |
           sensordiag::kDebugStateKnown | (p_bAssert ? sensordiag::kDebugStateAssert : 0);
}

// The state the file gives now, without the pushed bit: a missing file is level 1, switch off; what cannot be
// read is unknown.
int readDebugFile()
{
    char szHead[kDebugHeadSize];
    const int nSize = hostReadFileHead(kDebugFile, szHead, sizeof(szHead));
    if (kHostFileMissing == nSize) return packState(1, false);
    if (nSize < 0) return 0;
    int nPos = 0;
    std::string strLine = headLine(szHead, nSize, nPos);
    const int nLevel = strLine.empty() ? 1 : atoi(strLine.c_str());
    strLine = headLine(szHead, nSize, nPos);
    return packState(nLevel, !strLine.empty() && 0 != atoi(strLine.c_str()));
}

void sayAskingEachReport(const char* p_szWhy)
{
    fprintf(stderr, "[sensor warn] %s %s: the debug level is read from the file at every report\n", kDebugFile,
            p_szWhy);
}

// On the watcher's thread (or the thread that moved the flash root); in a forked child only the store.
void onDebugFileEvent(void* p_pContext, HostFileWatchEvent p_eEvent)
{
    DebugFileWatch& w = *static_cast<DebugFileWatch*>(p_pContext);
    if (kHostFileMayHaveChanged == p_eEvent) {
        std::lock_guard<std::mutex> guard(w.objReadLock);
        sensordiag::g_nDebugState.store(readDebugFile() | sensordiag::kDebugStatePushed, std::memory_order_release);
        return;
    }
    sensordiag::g_nDebugState.store(0, std::memory_order_release);
    if (kHostFileWatchFailed == p_eEvent) w.bFailedUntold.store(true);
}

}  // namespace

namespace sensordiag {

int askDebugState()
{
    DebugFileWatch& w = debugFileWatch();
    if (w.bFailedUntold.exchange(false)) sayAskingEachReport("can no longer be watched");
    // One lock over the read: a report on another thread never trusts a level being re-read.
    std::lock_guard<std::mutex> guard(w.objReadLock);
    const int nState = g_nDebugState.load(std::memory_order_acquire);
    return 0 != (nState & kDebugStatePushed) ? nState : readDebugFile();
}

void holdDebugFileWatch()
{
    DebugFileWatch& w = debugFileWatch();
    std::lock_guard<std::mutex> guard(w.objUsersLock);
    // After a fork the count is the parent's, but the watcher is gone: the next hold starts one again.
    const bool bStart = 0 == w.nUsers++ ? true : !w.bAskEachReport && !debugLevelPushed();
    if (!bStart) return;
    const int nErr = hostFileWatchStart(kDebugFile, &onDebugFileEvent, &w);
    w.bAskEachReport = 0 != nErr;
    if (0 != nErr) {
        char szWhy[128];
        snprintf(szWhy, sizeof(szWhy), "cannot be watched (%s)", strerror(nErr));
        sayAskingEachReport(szWhy);
    }
}

void releaseDebugFileWatch()
{
    DebugFileWatch& w = debugFileWatch();
    std::lock_guard<std::mutex> guard(w.objUsersLock);
    if (w.nUsers <= 0 || 0 != --w.nUsers) return;
    hostFileWatchStop();
    g_nDebugState.store(0, std::memory_order_release);
    w.bAskEachReport = false;
}

bool debugLevelPushed()
{
    return 0 != (g_nDebugState.load(std::memory_order_acquire) & kDebugStatePushed);
}

}  // namespace sensordiag

void updateDebugLevel()
{
    sensordiag::applyDebugState(sensordiag::askDebugState());
}

namespace sensordiag {

const char* baseName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void checkFailed(const char* cond, const char* file, const char* func, int line, const char* pretty, const char* fmt,
                 ...)
{
    char buf[kRecordSize];

    updateDebugLevel();
    if (g_nDebugLevel.load(std::memory_order_relaxed) >= 0) {
        printColour(31);
        printLocation(kTagAssert, file, func, line);
        fprintf(stdout, "%s   ~~~Assertion failed.\n", cond);
        printReset();
        ErrorLog log;
        logLocation(log, kTagAssert, file, func, line);
        formatF(buf, "%s   ~~~Assertion failed.\n", cond);
        log.write(kTagAssert, buf);
    }

    updateDebugLevel();
    if (g_nDebugLevel.load(std::memory_order_relaxed) >= 0) {
        // The console takes the whole message; only the log record is bounded by the buffer.
        va_list args, logArgs;
        va_start(args, fmt);
        va_copy(logArgs, args);
        printColour(31);
        vfprintf(stdout, fmt, args);
        printReset();
        formatV(buf, fmt, logArgs);
        va_end(logArgs);
        va_end(args);
        ErrorLog log;
        log.write(kTagAssert, buf);
    }

    if (g_bEnAssert.load(std::memory_order_relaxed)) {
        // abort() drops buffered output: the report must reach the console before the process ends.
        fflush(stdout);
        __assert_fail("bRet", file, line, pretty);
    }
}

void trace(TraceKind kind, int colour, const char* file, const char* func, int line, const char* fmt, ...)
{
    const TraceStyle& style = kTraceStyles[kind];
    file = baseName(file);

    // Printed straight from the format: a trace may be a whole document (the merged style dump).
    va_list args, logArgs;
    va_start(args, fmt);
    va_copy(logArgs, args);
    printColour(colour);
    if (style.tag) printLocation(style.tag, file, func, line);
    vfprintf(stdout, fmt, args);
    printReset();

    if (style.logged) {
        char buf[kRecordSize];
        formatV(buf, fmt, logArgs);
        ErrorLog log;
        logLocation(log, style.tag, file, func, line);
        log.write(style.tag, buf);
    }
    va_end(logArgs);
    va_end(args);
}

}  // namespace sensordiag
