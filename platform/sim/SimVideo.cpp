// The simulated video module and the constructors of the platform's record classes.
#include "VideoStreamModule.h"
#include "sim/Sim.h"

// Answers the video calls from values set beforehand and keeps a bounded log of the notices it
// receives. Setters, queries and the overridden calls may come from different threads, so each
// VideoModule method holds m_objLock for its whole body; the mutex is not recursive, so none of
// them may call another. A notice is logged first and its result looked up afterwards, which keeps
// clearing or resizing the log from touching the configured failures.
LimitedFramesWDRModeParam::LimitedFramesWDRModeParam() {}
LimitedFramesWDRModeParam::~LimitedFramesWDRModeParam() {}

AVStreamParam::AVStreamParam() {}
AVStreamParam::AVStreamParam(int encoderType, int height) : m_nEncoderType(encoderType), m_nHeight(height) {}
AVStreamParam::~AVStreamParam() {}

SensorZoomFocusParam::SensorZoomFocusParam() {}
SensorZoomFocusParam::~SensorZoomFocusParam() {}

VideoStreamModule::~VideoStreamModule() {}

namespace sim {

std::vector<VideoModule::Notice> VideoModule::notices() const
{
    std::lock_guard<std::mutex> guard(m_objLock);
    return std::vector<Notice>(m_deqNotices.begin(), m_deqNotices.end());
}

void VideoModule::clearNotices()
{
    std::lock_guard<std::mutex> guard(m_objLock);
    // Swapped out rather than cleared: the memory goes back too.
    std::deque<Notice>().swap(m_deqNotices);
    m_nNoticesDropped = 0;
}

void VideoModule::setNoticeCapacity(size_t notices)
{
    std::lock_guard<std::mutex> guard(m_objLock);
    m_nNoticeCapacity = notices;
    // Lowering the capacity from 5 to 2 on a full log drops the three oldest and adds 3 to the
    // count.
    while (m_deqNotices.size() > notices) {
        m_deqNotices.pop_front();
        ++m_nNoticesDropped;
    }
}

unsigned long long VideoModule::noticesDropped() const
{
    std::lock_guard<std::mutex> guard(m_objLock);
    return m_nNoticesDropped;
}

void VideoModule::failNotify(int key, int result)
{
    std::lock_guard<std::mutex> guard(m_objLock);
    // One entry per key: a repeated call replaces the result, and a result of 0 makes the key
    // succeed again.
    for (auto& failure : m_vecFailures) {
        if (failure.first == key) {
            failure.second = result;
            return;
        }
    }
    m_vecFailures.emplace_back(key, result);
}

void VideoModule::setStreams(const std::vector<std::pair<int, int>>& encoderTypeAndHeight)
{
    std::lock_guard<std::mutex> guard(m_objLock);
    m_vecStreams = encoderTypeAndHeight;
}

void VideoModule::setWdr(int modeId, int limitWdr, int ldcSupport, int ldcSwitch)
{
    std::lock_guard<std::mutex> guard(m_objLock);
    m_anWdr[0] = modeId;
    m_anWdr[1] = limitWdr;
    m_anWdr[2] = ldcSupport;
    m_anWdr[3] = ldcSwitch;
}

void VideoModule::setBusy(int times)
{
    std::lock_guard<std::mutex> guard(m_objLock);
    m_nBusy = times > 0 ? times : 0;
}

int VideoModule::getAVStreamParams(std::vector<AVStreamParam>& p_vecStreams)
{
    std::lock_guard<std::mutex> guard(m_objLock);
    p_vecStreams.clear();
    for (const auto& stream : m_vecStreams) p_vecStreams.emplace_back(stream.first, stream.second);
    return 0;
}

int VideoModule::notifySensorParam(int channel, int key, int value)
{
    std::lock_guard<std::mutex> guard(m_objLock);
    // Failed notices are logged too: a test sees what was attempted.
    if (0 == m_nNoticeCapacity) {
        ++m_nNoticesDropped;
    } else {
        // Zero capacity is handled above because pop_front on an empty deque is undefined. At
        // capacity 2, a third notice pushes out the first.
        if (m_deqNotices.size() >= m_nNoticeCapacity) {
            m_deqNotices.pop_front();
            ++m_nNoticesDropped;
        }
        m_deqNotices.push_back(Notice{channel, key, value});
    }
    // Matched by key alone, so a failure applies on whatever channel the notice names.
    for (const auto& failure : m_vecFailures)
        if (failure.first == key) return failure.second;
    return 0;
}

int VideoModule::getLimitedFramesWDRModeParam(int, LimitedFramesWDRModeParam& p_objParam)
{
    std::lock_guard<std::mutex> guard(m_objLock);
    p_objParam.setLimitFramesModeId(m_anWdr[0]);
    p_objParam.setLimitWdr(m_anWdr[1]);
    p_objParam.setLDCSupport(m_anWdr[2]);
    p_objParam.setLDCSwitch(m_anWdr[3]);
    return 0;
}

int VideoModule::isBusy()
{
    std::lock_guard<std::mutex> guard(m_objLock);
    // Polls answered "not busy" count too: after setBusy(2), three polls return 1, 1, 0 and add 3
    // here.
    ++m_nBusyPolls;
    if (m_nBusy <= 0) return 0;
    --m_nBusy;
    return 1;
}

int VideoModule::busyPolls() const
{
    std::lock_guard<std::mutex> guard(m_objLock);
    return m_nBusyPolls;
}

}  // namespace sim
