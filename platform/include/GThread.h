// Host thread class: runs its body again and again on a thread of its own between start and stop.
#pragma once

#include <string>

template <class R>
class function;

class GThread {
public:
    GThread(function<int> body, const std::string& name, function<int> onStart, function<int> onStop);
    virtual ~GThread();
    GThread(const GThread&) = delete;
    GThread& operator=(const GThread&) = delete;

    bool start();
    // Returns after the body's current run; harmless on a thread that is not running.
    bool stop();
    static int emptyFun();

private:
    struct Impl;
    Impl* m_pImpl;
};
