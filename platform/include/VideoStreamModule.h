// The host's video module and the records it hands to the controller.
#pragma once

#include <vector>

// Four independent numbers, stored without range checks; getLimitedFramesWDRModeParam takes such a
// record by reference.
class LimitedFramesWDRModeParam {
public:
    LimitedFramesWDRModeParam();
    ~LimitedFramesWDRModeParam();
    int getLimitFramesModeId() const { return m_nModeId; }
    int getLimitWdr() const { return m_nLimitWdr; }
    int getLDCSupport() const { return m_nLdcSupport; }
    int getLDCSwitch() const { return m_nLdcSwitch; }
    void setLimitFramesModeId(int v) { m_nModeId = v; }
    void setLimitWdr(int v) { m_nLimitWdr = v; }
    void setLDCSupport(int v) { m_nLdcSupport = v; }
    void setLDCSwitch(int v) { m_nLdcSwitch = v; }

private:
    int m_nModeId = 0;
    int m_nLimitWdr = 0;
    int m_nLdcSupport = 0;
    int m_nLdcSwitch = 0;
};

// The virtual destructor allows deletion through a pointer to this class, but getAVStreamParams
// passes a vector of values: a derived object stored there would be sliced to these two fields.
class AVStreamParam {
public:
    AVStreamParam();
    AVStreamParam(int encoderType, int height);
    virtual ~AVStreamParam();
    int getVideoEncoderType() const { return m_nEncoderType; }
    int getVideoHeight() const { return m_nHeight; }
    void setVideoEncoderType(int v) { m_nEncoderType = v; }
    void setVideoHeight(int v) { m_nHeight = v; }

private:
    int m_nEncoderType = 0;
    int m_nHeight = 0;
};

// Copying is memberwise. Because the copy operations and destructor are declared, no implicit move
// exists, and a move request falls back to a copy.
class SensorZoomFocusParam {
public:
    SensorZoomFocusParam();
    ~SensorZoomFocusParam();
    SensorZoomFocusParam(const SensorZoomFocusParam&) = default;
    SensorZoomFocusParam& operator=(const SensorZoomFocusParam&) = default;
    // True while zoom and focus are locked.
    bool getLockZoomFocusEnable() const { return m_bLock; }
    void setLockZoomFocusEnable(bool lock) { m_bLock = lock; }

private:
    bool m_bLock = false;
};

// Abstract interface: a concrete module must override all four pure virtual operations, and may be
// deleted through a pointer to this class.
class VideoStreamModule {
public:
    virtual int getAVStreamParams(std::vector<AVStreamParam>& p_vecStreams) = 0;
    // 0 on success.
    virtual int notifySensorParam(int channel, int key, int value) = 0;
    // The caller supplies the record; the int returned is separate from it.
    virtual int getLimitedFramesWDRModeParam(int channel, LimitedFramesWDRModeParam& p_objParam) = 0;
    // Nonzero while the module is busy.
    virtual int isBusy() = 0;
    virtual ~VideoStreamModule();
};
