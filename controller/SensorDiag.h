// Checks and leveled traces shared by all code. Every report takes the level the debug file had when the
// watcher last saw it change (or, with no watcher, as the file is then).
#pragma once

#include "SensorDebug.h"

namespace sensordiag {
enum TraceKind {
    kWarn,    // level > 3, logged
    kErr,     // level > 5
    kDbg,     // level > 5
    kInfo,    // level > 6
    kPlain,   // level > 5, no location line
    kNotice,  // level >= 0, logged, no condition line, never aborts
};

// Indexed by TraceKind: a trace prints when the level is above its threshold.
constexpr int kTraceThresholds[] = {3, 5, 5, 6, 5, -1};

// The debug file as the watcher last published it: kDebugStatePushed while one runs, then whether the file was
// readable, the assertion switch and the level above them. 0: no watcher, the file is asked at each report.
constexpr int kDebugStatePushed = 1;
constexpr int kDebugStateKnown = 2;
constexpr int kDebugStateAssert = 4;
constexpr int kDebugStateLevelShift = 3;
extern std::atomic<int> g_nDebugState;

// Sets the globals from a state (an unreadable file leaves them), writing only what differs.
inline void applyDebugState(int p_nState)
{
    if (0 == (p_nState & kDebugStateKnown)) return;
    const int nLevel = p_nState >> kDebugStateLevelShift;
    const bool bAssert = 0 != (p_nState & kDebugStateAssert);
    if (g_nDebugLevel.load(std::memory_order_relaxed) != nLevel) g_nDebugLevel.store(nLevel, std::memory_order_relaxed);
    if (g_bEnAssert.load(std::memory_order_relaxed) != bAssert) g_bEnAssert.store(bAssert, std::memory_order_relaxed);
}

// The state now: the published one, or the file read here when nothing is pushed.
int askDebugState();

// A report's first step, inline so that with a watcher it costs two loads: sets the globals and answers
// whether a trace of the kind prints.
inline bool traceWanted(TraceKind kind)
{
    int nState = g_nDebugState.load(std::memory_order_acquire);
    if (0 == (nState & kDebugStatePushed)) nState = askDebugState();
    applyDebugState(nState);
    return g_nDebugLevel.load(std::memory_order_relaxed) > kTraceThresholds[kind];
}

// The watcher of the debug file runs from the first hold to the last release (each controller's bring-up holds
// it until its shutdown). Where none can run, the first hold says so once on stderr and reports ask the file.
void holdDebugFileWatch();
void releaseDebugFileWatch();
// True while the watcher pushes the level.
bool debugLevelPushed();

// Longest record a report formats: holds the longest condition text of the system with room to spare.
constexpr unsigned kRecordSize = 2048;

const char* baseName(const char* path);

void checkFailed(const char* cond, const char* file, const char* func, int line, const char* pretty, const char* fmt,
                 ...) __attribute__((format(printf, 6, 7)));

// colour: the second colour code (0 default, 31 red, 32 green, 35 magenta, 37 white). Called once traceWanted
// said yes; file is the full path.
void trace(TraceKind kind, int colour, const char* file, const char* func, int line, const char* fmt, ...)
    __attribute__((format(printf, 6, 7)));
}  // namespace sensordiag

// A check: when cond is false, report it (condition text, location, own message) and go on,
// or abort when assertions are enabled. Evaluates to cond.
#define SENSOR_CHECK(cond, ...)                                                                                        \
    ((cond) ? true                                                                                                     \
            : (sensordiag::checkFailed(#cond, sensordiag::baseName(__FILE__), __func__, __LINE__, __PRETTY_FUNCTION__, \
                                       __VA_ARGS__),                                                                   \
               false))

// A check whose reported condition text is given apart from the code that decides it.
#define SENSOR_CHECK_TEXT(ok, condText, ...)                                                       \
    ((ok) ? true                                                                                   \
          : (sensordiag::checkFailed(condText, sensordiag::baseName(__FILE__), __func__, __LINE__, \
                                     __PRETTY_FUNCTION__, __VA_ARGS__),                            \
             false))

// The arguments are evaluated only when the trace prints.
#define SENSOR_TRACE_(kind, colour, ...)                                                                        \
    (sensordiag::traceWanted(kind) ? sensordiag::trace(kind, colour, __FILE__, __func__, __LINE__, __VA_ARGS__) \
                                   : (void)0)

#define SENSOR_WARN(...) SENSOR_TRACE_(sensordiag::kWarn, 0, __VA_ARGS__)
#define SENSOR_ERR(...) SENSOR_TRACE_(sensordiag::kErr, 0, __VA_ARGS__)
#define SENSOR_DBG(...) SENSOR_TRACE_(sensordiag::kDbg, 0, __VA_ARGS__)
#define SENSOR_DBG_COLOUR(colour, ...) SENSOR_TRACE_(sensordiag::kDbg, colour, __VA_ARGS__)
#define SENSOR_INFO(...) SENSOR_TRACE_(sensordiag::kInfo, 35, __VA_ARGS__)
#define SENSOR_PLAIN(colour, ...) SENSOR_TRACE_(sensordiag::kPlain, colour, __VA_ARGS__)
#define SENSOR_NOTICE(...) SENSOR_TRACE_(sensordiag::kNotice, 0, __VA_ARGS__)
