// Host mutex and its scoped lock. File and line only label the call.
#pragma once

#include <mutex>

class QVMutex {
public:
    QVMutex();
    ~QVMutex();
    QVMutex(const QVMutex&) = delete;
    QVMutex& operator=(const QVMutex&) = delete;

    void Lock(const char* file, int line);
    void Unlock(const char* file, int line);
    // True when the mutex was free and is now held by the caller.
    bool TryLock(const char* file, int line);

private:
    std::mutex m_objMutex;
};

class QVMutexManager {
public:
    QVMutexManager(QVMutex& mutex, const char* file, int line);
    ~QVMutexManager();
    QVMutexManager(const QVMutexManager&) = delete;
    QVMutexManager& operator=(const QVMutexManager&) = delete;

private:
    QVMutex& m_objMutex;
};
