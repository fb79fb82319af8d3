// Host mutex and its scoped lock. File and line only label the call.
#pragma once

#include <mutex>

#include "ThreadSafety.h"

class SENSOR_CAPABILITY("mutex") QVMutex {
public:
    QVMutex();
    ~QVMutex();
    QVMutex(const QVMutex&) = delete;
    QVMutex& operator=(const QVMutex&) = delete;

    void Lock(const char* file, int line) SENSOR_ACQUIRE();
    void Unlock(const char* file, int line) SENSOR_RELEASE();
    // True when the mutex was free and is now held by the caller.
    bool TryLock(const char* file, int line) SENSOR_TRY_ACQUIRE(true);

private:
    std::mutex m_objMutex;
};

class SENSOR_SCOPED_CAPABILITY QVMutexManager {
public:
    QVMutexManager(QVMutex& mutex, const char* file, int line) SENSOR_ACQUIRE(mutex);
    ~QVMutexManager() SENSOR_RELEASE();
    QVMutexManager(const QVMutexManager&) = delete;
    QVMutexManager& operator=(const QVMutexManager&) = delete;

private:
    QVMutex& m_objMutex;
};
