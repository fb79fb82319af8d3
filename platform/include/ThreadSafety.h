// Lock contracts the compiler checks: clang's thread-safety attributes, empty for other compilers. A clang
// build with -Wthread-safety reports an access to a guarded member or a call of an operation that expects a
// lock without that lock held.
#pragma once

#if defined(__clang__)
#define SENSOR_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define SENSOR_THREAD_ANNOTATION(x)
#endif

// A type whose objects are locks.
#define SENSOR_CAPABILITY(name) SENSOR_THREAD_ANNOTATION(capability(name))
// A type whose objects hold a lock for their lifetime.
#define SENSOR_SCOPED_CAPABILITY SENSOR_THREAD_ANNOTATION(scoped_lockable)
// A member read and written only with the lock held; for a pointer, what it points to.
#define SENSOR_GUARDED_BY(lock) SENSOR_THREAD_ANNOTATION(guarded_by(lock))
#define SENSOR_PT_GUARDED_BY(lock) SENSOR_THREAD_ANNOTATION(pt_guarded_by(lock))
// An operation called with the lock held, and one that must be called without it.
#define SENSOR_REQUIRES(...) SENSOR_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define SENSOR_EXCLUDES(...) SENSOR_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// Operations that take, give back or try to take a lock.
#define SENSOR_ACQUIRE(...) SENSOR_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define SENSOR_RELEASE(...) SENSOR_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define SENSOR_TRY_ACQUIRE(...) SENSOR_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// An operation whose locking the analysis cannot follow; the reason is written beside it.
#define SENSOR_NO_THREAD_SAFETY_ANALYSIS SENSOR_THREAD_ANNOTATION(no_thread_safety_analysis)
