// SIGINT and SIGTERM as a clean stop: blocked in every thread, taken by one watcher that calls back.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace sensorctl::serve {

class StopSignals {
public:
    // Construct before starting any other thread, so that every thread inherits the blocked signals.
    explicit StopSignals(std::function<void()> p_fnOnStop);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal taken, 0 when none came.
    int received() const { return m_nSignal; }

private:
    std::function<void()> m_fnOnStop;
    std::atomic<bool> m_bQuit{false};
    std::atomic<int> m_nSignal{0};
    std::thread m_objWatcher;
};

}  // namespace sensorctl::serve
