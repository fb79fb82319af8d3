// Machine description, its parser and the device types.
#pragma once

#include <string>

// Plain value holder: setters store what they are given without checking it, and the string
// getters return copies, so a string already fetched does not change with a later set.
class MachineInfo {
public:
    MachineInfo();
    ~MachineInfo();
    int getDeviceType() const { return m_nDeviceType; }
    std::string getHardwareModel() const { return m_strHardwareModel; }
    std::string getHardwareCode() const { return m_strHardwareCode; }
    void setDeviceType(int type) { m_nDeviceType = type; }
    void setHardwareModel(const std::string& model) { m_strHardwareModel = model; }
    void setHardwareCode(const std::string& code) { m_strHardwareCode = code; }

private:
    int m_nDeviceType = 0;
    std::string m_strHardwareModel;
    std::string m_strHardwareCode;
};

class SystemInfoParser {
public:
    // Fills p_objInfo from a machine information file; true on success.
    static bool parseMachineInfo(const std::string& path, MachineInfo& p_objInfo);
};

class DeviceType {
public:
    // Unscoped, so the names convert to the int that setDeviceTypeId takes. The numbering has
    // gaps, so give a new entry its own value: one added without a value after DOMECORE would
    // become 21, after THERMAL_IPDOME 105.
    enum {
        IPCAMERA = 1,
        IPDOME = 4,
        LPR = 8,
        IPP = 9,
        FACE_DETECT = 11,
        THERMAL_DEVICE = 13,
        THERMAL_DOUBLE_SENSOR_DEVICE = 14,
        VEHICLE_DETECT = 15,
        AIMULTI_OBJECT_DETECT = 16,
        BINOCULAR_DEVICE = 17,
        FISHEYE = 18,
        THERMAL_DOUBLE_SENSOR_DOME_DEVICE = 19,
        DOMECORE = 20,
        HUMAN_TEMPERATURE = 22,
        DOMECORE_THERMAL_DEVICE = 23,
        THERMAL_IPDOME = 104,
    };

    DeviceType();
    ~DeviceType();
    void setDeviceTypeId(int id) { m_nId = id; }
    int getDeviceTypeId() const { return m_nId; }

private:
    // The initial 0 equals none of the enumerators above.
    int m_nId = 0;
};
