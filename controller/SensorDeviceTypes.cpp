/*
 * Answers from one constant table whether a device type is accepted, how a check's text names the
 * accepted types, and which style files a channel uses. The style choice goes through the same row
 * scan as the acceptance test, and the text is joined from the same rows, so a new row reaches all
 * three. Results point into static data: callers may keep them and must not free them.
 */
#include "SensorDeviceTypes.h"

#include <string>

#include "MachineInfo.h"
#include "SensorPaths.h"

namespace {

const StylePair kPlainPair = {kPlainStyleFile, kPlainDiversityFile};
const StylePair kDomePair = {kDomeStyleFile, kDomeDiversityFile};
const StylePair kThermalPair = {kThermalStyleFile, kThermalDiversityFile};

const int kSecondSensorChannel = 2;

// clang-format off
// Rows in the order the failed check of an unknown type lists them.
#define DT(type, styles, thermalSecond, singleThermal, videoChannelOne, lprRegime) \
    {DeviceType::type, #type, styles, thermalSecond, singleThermal, videoChannelOne, lprRegime}
// DT takes the constant and its printed name from one token, so the two cannot drift apart.
const DeviceTypeFacts kDeviceTypes[] = {
    // type                                 styles       thermal second, single thermal, video channel 1, LPR
    DT(IPCAMERA,                           &kPlainPair, false,  false,  false,  false),
    DT(FACE_DETECT,                        &kPlainPair, false,  false,  false,  false),
    DT(VEHICLE_DETECT,                     &kPlainPair, false,  false,  false,  false),
    DT(AIMULTI_OBJECT_DETECT,              &kPlainPair, false,  false,  false,  false),
    DT(IPDOME,                             &kDomePair,  false,  false,  false,  false),
    DT(LPR,                                &kPlainPair, false,  false,  false,  true),
    DT(IPP,                                &kPlainPair, false,  false,  false,  false),
    DT(HUMAN_TEMPERATURE,                  &kPlainPair, false,  false,  false,  false),
    DT(THERMAL_DEVICE,                     &kPlainPair, true,   true,   true,   false),
    DT(THERMAL_DOUBLE_SENSOR_DEVICE,       &kPlainPair, true,   false,  false,  false),
    DT(FISHEYE,                            &kPlainPair, false,  false,  false,  false),
    DT(DOMECORE,                           &kDomePair,  false,  false,  false,  false),
    DT(THERMAL_DOUBLE_SENSOR_DOME_DEVICE,  &kDomePair,  true,   false,  false,  false),
    DT(BINOCULAR_DEVICE,                   &kPlainPair, true,   false,  false,  false),
    DT(THERMAL_IPDOME,                     &kDomePair,  false,  false,  false,  false),
    DT(DOMECORE_THERMAL_DEVICE,            &kDomePair,  true,   false,  false,  false),
};
#undef DT
// clang-format on

}  // namespace

const DeviceTypeFacts* deviceTypeFacts(int p_nDeviceType)
{
    for (const DeviceTypeFacts& stFacts : kDeviceTypes)
        if (stFacts.nDeviceType == p_nDeviceType) return &stFacts;
    return nullptr;
}

const std::string& acceptedDeviceTypesText()
{
    // Built on the first call and shared afterwards; the language makes this first initialisation
    // thread-safe.
    static const std::string s_strText = [] {
        std::string strText;
        for (const DeviceTypeFacts& stFacts : kDeviceTypes) {
            // The text is empty only before the first row, so the separator falls between terms
            // and never leads or trails.
            if (!strText.empty()) strText += " || ";
            strText += std::string("DeviceType::") + stFacts.szName + " == p_stSysConf->nDeviceType";
        }
        return strText;
    }();
    return s_strText;
}

const StylePair& stylePairOf(int p_nDeviceType, int p_nChannelID)
{
    const DeviceTypeFacts* pFacts = deviceTypeFacts(p_nDeviceType);
    if (nullptr == pFacts) return kDomePair;
    // Both conditions must hold for the thermal pair: THERMAL_DEVICE gets it on channel 2 but the
    // plain pair on channel 1, while THERMAL_IPDOME, whose flag is false, keeps the dome pair on
    // channel 2.
    return pFacts->bThermalSecond && kSecondSensorChannel == p_nChannelID ? kThermalPair : *pFacts->pStyles;
}
