// The simulated camera's clock as the settings page runs it: a time of day that advances at a chosen speed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace sensorctl::serve {

class SimClock {
public:
    static constexpr int kMaxSpeed = 3600;  // one simulated hour per second

    struct Reading {
        int hour;
        int minute;
        int second;
        int speed;  // simulated seconds per real second; 0 = stopped
    };

    // Starts at p_optStart (hour, minute; `--time`) or else the machine's local time, at speed 1, and drives the
    // simulated camera's clock from then on.
    explicit SimClock(std::optional<std::pair<int, int>> p_optStart = std::nullopt);
    // Gives the simulated camera back its real clock and unscaled waits.
    ~SimClock();
    SimClock(const SimClock&) = delete;
    SimClock& operator=(const SimClock&) = delete;

    // p_nHour 0..23, p_nMinute 0..59, p_nSpeed 0..kMaxSpeed (checked by the caller).
    void set(int p_nHour, int p_nMinute, int p_nSpeed);
    Reading now() const;
    // The time of day in seconds, with their fraction.
    double secondsNow() const;

private:
    using Steady = std::chrono::steady_clock;
    double secondsOfDay() const;  // under m_objMutex
    void tick();

    mutable std::mutex m_objMutex;
    std::condition_variable m_objWake;
    double m_fBase = 0;  // seconds of the day at m_objBaseTime
    Steady::time_point m_objBaseTime;
    int m_nSpeed = 1;
    bool m_bQuit = false;
    std::thread m_objTicker;
};

}  // namespace sensorctl::serve
