// Host time spans, waits and the device clock.
#pragma once

class QuorvelTime {
public:
    QuorvelTime(long sec, long usec);
    ~QuorvelTime();
    long getSeconds() const { return m_nSec; }
    long getMicroseconds() const { return m_nUsec; }
    // Blocks the calling thread for the span.
    static void wait(const QuorvelTime& span);

private:
    long m_nSec;
    long m_nUsec;
};

struct QVDateTime {
    unsigned short year;
    unsigned short month;
    unsigned short day;
    unsigned short hour;
    unsigned short minute;
    unsigned short second;
};

class QVDeviceTime {
public:
    // Local time of the device.
    static QVDateTime getCurrentTime();
};
