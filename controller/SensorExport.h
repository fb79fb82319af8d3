/// @file
/// What the library exports. It is built with hidden visibility; only declarations marked SENSOR_API reach a
/// host. The internal static build (for the suites that reach internals) needs no marks.
#pragma once

/// Marks a declaration the shared library exports; everything else it holds is hidden.
#if defined(SENSOR_STATIC)
#define SENSOR_API
#else
#define SENSOR_API __attribute__((visibility("default")))
#endif
