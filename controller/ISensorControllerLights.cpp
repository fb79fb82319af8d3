// Supplementary lights (infrared and white, never both on), light type, iris value and thermal-module states.
#include "ISensorController.h"
#include "KeyCmdMap.h"
#include "SensorDiag.h"
#include "ia_ioctrl.h"

namespace {
// One light switch: the key applied (and saved); its state is read with the key's ISP command.
struct LightSwitch {
    u32 nKey;
};

const LightSwitch kIrLight = {KEY_IR_SWITCH};
const LightSwitch kWhiteLight = {KEY_WHITE_SWITCH};
const int kSwitchOn = 1;
const u32 kLightTypeMax = 3;

// Iris positions: values up to the floor are raised to it, values above the ceiling mean fully open.
const int kIrisFloor = 256;
const int kIrisCeiling = 25600;
const int kIrisFullyOpen = 1048576;

bool readState(ISensorController& c, u32 p_nCmd, int& p_nValue)
{
    return 0 == c.doIaCmd(p_nCmd, IA_CMD_OPT_GET, &p_nValue);
}

bool applyKey(ISensorController& c, u32 p_nKey, int p_nValue)
{
    return 0 == c.setParameter(static_cast<int>(p_nKey), p_nValue, true);
}

// Switching one light on first switches the other off.
bool setExclusiveSwitch(ISensorController& c, const LightSwitch& p_stLight, const LightSwitch& p_stOther, int p_nValue)
{
    if (kSwitchOn == p_nValue) {
        int nOther = 0;
        if (!readState(c, ispCommandOf(p_stOther.nKey), nOther)) return false;
        if (kSwitchOn == nOther && !applyKey(c, p_stOther.nKey, 0)) return false;
    }
    return applyKey(c, p_stLight.nKey, p_nValue);
}
}  // namespace

bool ISensorController::getIRSwitch(int& value)
{
    return readState(*this, ispCommandOf(kIrLight.nKey), value);
}
bool ISensorController::getWhiteSwitch(int& value)
{
    return readState(*this, ispCommandOf(kWhiteLight.nKey), value);
}
bool ISensorController::setIRSwitch(int value)
{
    return setExclusiveSwitch(*this, kIrLight, kWhiteLight, value);
}
bool ISensorController::setWhiteSwitch(int value)
{
    return setExclusiveSwitch(*this, kWhiteLight, kIrLight, value);
}

bool ISensorController::setWhiteMode(int value)
{
    return applyKey(*this, KEY_WHITE_MODE, value);
}
bool ISensorController::getWhiteMode(int& value)
{
    return readState(*this, ispCommandOf(KEY_WHITE_MODE), value);
}

bool ISensorController::setLightType(int value)
{
    if (static_cast<u32>(value) > kLightTypeMax) return false;
    return applyKey(*this, KEY_LIGHT_TYPE, value);
}

bool ISensorController::getLightType(int& value)
{
    return readState(*this, KEY_LIGHT_TYPE, value);
}
bool ISensorController::getIrisValue(int& value)
{
    return readState(*this, KEY_IRIS_POSITION, value);
}

bool ISensorController::setIrisValue(int value)
{
    if (value < kIrisFloor)
        value = kIrisFloor;
    else if (value > kIrisCeiling)
        value = kIrisFullyOpen;
    int nMode = IA_EXPOSE_MODE_IRIS;
    if (0 != doIaCmd(KEY_EXPOSE_MODE, IA_CMD_OPT_SET, &nMode)) return false;
    return 0 == doIaCmd(KEY_IRIS_POSITION, IA_CMD_OPT_SET, &value);
}

bool ISensorController::getHeatStatus(bool& status)
{
    // The ISP answers a 32-bit word; the caller's flag is one byte.
    int nStatus = status ? 1 : 0;
    if (0 != doIaCmd(IA_CMD_HEAT_STATUS, IA_CMD_OPT_GET, &nStatus)) return false;
    status = 0 != nStatus;
    return true;
}

bool ISensorController::getTempValue(int& value)
{
    return readState(*this, IA_CMD_TEMP_VALUE, value);
}

bool ISensorController::setIrLedInfo(void* p_pInfo)
{
    // The ISP reads the record through the pointer: a null one never reaches it.
    if (!SENSOR_CHECK(nullptr != p_pInfo, "p_pInfo(null)\n")) return false;
    return 0 == doIaCmd(IA_CMD_IR_LED_INFO, IA_CMD_OPT_SET, p_pInfo);
}
