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
    int threshold;    // printed when the level is above it
    bool logged;
};

// Indexed by sensordiag::TraceKind.
const TraceStyle kTraceStyles[] = {
    {kTagWarn, 3, true},          // kWarn
    {"[sensor err]", 5, false},   // kErr
    {"[sensor dbg]", 5, false},   // kDbg
    {"[sensor info]", 6, false},  // kInfo
    {nullptr, 5, false},          // kPlain
    {kTagAssert, -1, true},       // kNotice
};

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

namespace {

// Only the head of the debug file counts: two short lines. Whatever sits in its place, a FIFO, a device or a
// huge file, costs one bounded read.
const unsigned kDebugHeadSize = 64;

// What the debug file said when last read. The watch tells when that may be stale, so an unchanged file is not
// read again; the globals are still set from it at every report, as a direct write of them is overridden then.
struct DebugFileState {
    std::mutex lock;
    bool bWatchTried = false;
    int nWatch = -1;
    bool bKnown = false;  // false: unreadable, the globals are left as they are
    int nLevel = 1;
    bool bAssert = false;
};

DebugFileState& debugFileState()
{
    static DebugFileState s_objState;
    return s_objState;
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

void readDebugFile(DebugFileState& st)
{
    char szHead[kDebugHeadSize];
    const int nSize = hostReadFileHead(kDebugFile, szHead, sizeof(szHead));
    if (kHostFileMissing == nSize) {
        st.bKnown = true;
        st.nLevel = 1;
        st.bAssert = false;
        return;
    }
    if (nSize < 0) {
        st.bKnown = false;
        return;
    }
    int nPos = 0;
    std::string strLine = headLine(szHead, nSize, nPos);
    st.nLevel = strLine.empty() ? 1 : atoi(strLine.c_str());
    strLine = headLine(szHead, nSize, nPos);
    st.bAssert = !strLine.empty() && 0 != atoi(strLine.c_str());
    st.bKnown = true;
}

}  // namespace

void updateDebugLevel()
{
    DebugFileState& st = debugFileState();
    // One lock over the ask and the read: a report on another thread never trusts a level being re-read.
    std::lock_guard<std::mutex> guard(st.lock);
    if (!st.bWatchTried) {
        st.bWatchTried = true;
        st.nWatch = hostWatchFile(kDebugFile);
    }
    if (st.nWatch < 0 || 0 != hostWatchChanged(st.nWatch)) readDebugFile(st);
    if (!st.bKnown) return;
    g_nDebugLevel.store(st.nLevel, std::memory_order_relaxed);
    g_bEnAssert.store(st.bAssert, std::memory_order_relaxed);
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
    updateDebugLevel();
    if (g_nDebugLevel.load(std::memory_order_relaxed) <= style.threshold) return;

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
