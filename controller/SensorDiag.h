// Checks and leveled traces shared by all code. Every report takes the level from the debug file as it is then.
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

// Longest record a report formats: holds the longest condition text of the system with room to spare.
constexpr unsigned kRecordSize = 2048;

const char* baseName(const char* path);

void checkFailed(const char* cond, const char* file, const char* func, int line, const char* pretty, const char* fmt,
                 ...) __attribute__((format(printf, 6, 7)));

// colour: the second colour code (0 default, 31 red, 32 green, 35 magenta, 37 white).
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

#define SENSOR_TRACE_(kind, colour, ...) \
    sensordiag::trace(kind, colour, sensordiag::baseName(__FILE__), __func__, __LINE__, __VA_ARGS__)

#define SENSOR_WARN(...) SENSOR_TRACE_(sensordiag::kWarn, 0, __VA_ARGS__)
#define SENSOR_ERR(...) SENSOR_TRACE_(sensordiag::kErr, 0, __VA_ARGS__)
#define SENSOR_DBG(...) SENSOR_TRACE_(sensordiag::kDbg, 0, __VA_ARGS__)
#define SENSOR_DBG_COLOUR(colour, ...) SENSOR_TRACE_(sensordiag::kDbg, colour, __VA_ARGS__)
#define SENSOR_INFO(...) SENSOR_TRACE_(sensordiag::kInfo, 35, __VA_ARGS__)
#define SENSOR_PLAIN(colour, ...) SENSOR_TRACE_(sensordiag::kPlain, colour, __VA_ARGS__)
#define SENSOR_NOTICE(...) SENSOR_TRACE_(sensordiag::kNotice, 0, __VA_ARGS__)
