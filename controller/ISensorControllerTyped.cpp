// Named getters and setters of the common image settings, so the host need not know key numbers.
#include "ISensorController.h"

// getter, setter, key: each getter reads the key like getParameter, each setter stores it like setParameter.
#define SENSOR_TYPED_PARAMS(X)                                          \
    X(getWDRSwitch, setWDRSwitch, KEY_WDR_MODE)                         \
    X(getWDRStrength, setWDRStrength, KEY_WDR_STRG)                     \
    X(getHLCSwitch, setHLCSwitch, KEY_HLC_SWITCH)                       \
    X(getHLCStrength, setHLCStrength, KEY_HLC_STRG)                     \
    X(getBLCSwitch, setBLCSwitch, KEY_BLC_SWITCH)                       \
    X(getBLCStrength, setBLCStrength, KEY_BLC_STRG)                     \
    X(getDefogSwitch, setDefogSwitch, KEY_DEFLG_SWITCH)                 \
    X(getDefogStrength, setDefogStrength, KEY_DEFLG_STRG)               \
    X(get2DSwitch, set2DSwitch, KEY_2D_NR_SWITCH)                       \
    X(get2DMode, set2DMode, KEY_2D_NR_MODE)                             \
    X(get2DAutoMaxStrength, set2DAutoMaxStrength, KEY_2D_NR_STRG_A)     \
    X(get2DManualMaxStrength, set2DManualMaxStrength, KEY_2D_NR_STRG_M) \
    X(get3DSwitch, set3DSwitch, KEY_3D_NR_SWITCH)                       \
    X(get3DMode, set3DMode, KEY_3D_NR_MODE)                             \
    X(get3DAutoMaxStrength, set3DAutoMaxStrength, KEY_3D_NR_STRG_A)     \
    X(get3DManualMaxStrength, set3DManualMaxStrength, KEY_3D_NR_STRG_M) \
    X(getBeaway, setBeaway, KEY_BEAWAY)

#define SENSOR_TYPED_PAIR(getter, setter, key)                        \
    bool ISensorController::getter(int& value)                        \
    {                                                                 \
        return getParameter(static_cast<int>(key), value);            \
    }                                                                 \
    bool ISensorController::setter(int& value)                        \
    {                                                                 \
        return 0 == setParameter(static_cast<int>(key), value, true); \
    }

SENSOR_TYPED_PARAMS(SENSOR_TYPED_PAIR)

#undef SENSOR_TYPED_PAIR
#undef SENSOR_TYPED_PARAMS

// The day/night mode is always reported as read, even when the value could not be had.
bool ISensorController::getDNMode(int& value)
{
    getParameter(static_cast<int>(KEY_DN_MODE), value);
    return true;
}

bool ISensorController::setDNMode(int value)
{
    return 0 == setParameter(static_cast<int>(KEY_DN_MODE), value, true);
}

bool ISensorController::getMirrorValue(int& value)
{
    return getParameter(static_cast<int>(KEY_MIRROR), value);
}

// The only typed setter that saves at once: a mirror change survives a restart, and one that did not reach
// flash is not reported as done.
bool ISensorController::setMirrorMode(int value)
{
    if (0 != setParameter(static_cast<int>(KEY_MIRROR), value, true)) return false;
    return 0 == flush();
}
