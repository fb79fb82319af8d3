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
#include <string>

#include "HostSystem.h"
#include "QVFile.h"
#include "QVLogger.h"

std::atomic<int> g_nDebugLevel{1};
std::atomic<bool> g_bEnAssert{false};

namespace {

const char* const kDebugFile = "/tmp/Debug.sign";
const char* const kErrorLog = "/mnt/mtd/log/SensorError.log";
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

void updateDebugLevel()
{
    if (!hostFileExists(kDebugFile)) {
        g_nDebugLevel.store(1, std::memory_order_relaxed);
        g_bEnAssert.store(false, std::memory_order_relaxed);
        return;
    }
    QVFile file;
    if (!file.open(kDebugFile, QVFile::modeRead)) return;
    std::string strLine = file.ReadOneLine(file.getFileHandle());
    g_nDebugLevel.store(strLine.empty() ? 1 : atoi(strLine.c_str()), std::memory_order_relaxed);
    strLine = file.ReadOneLine(file.getFileHandle());
    g_bEnAssert.store(!strLine.empty() && 0 != atoi(strLine.c_str()), std::memory_order_relaxed);
    file.close();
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
