// The key-command table as data: one entry per key, in map order. Everything else reads it from here.
#include "KeyCmdMap.h"

#include <cstring>

#include "ISensorController.h"

// clang-format off
// Key names come from the constants themselves, so a row cannot name one key and carry another.
#define KC_ROW(key, cmd, handler) {key, cmd, &ISensorController::handler, #key, "&ISensorController::" #handler}
#define KC_SAME(key, handler) KC_ROW(key, key, handler)
// Keys that the apply loop handles before any lookup: stored only, or applied through their partner.
#define KC_STORED(key) {key, 0, nullptr, #key, "NULL"}
// clang-format on

const KeyCmdEntry g_astKeyCmdTable[] = {
    KC_SAME(KEY__DDE_MANUAL_STRG, doIaCmd),
    KC_SAME(KEY_BRIGHTNESS, doIaCmd),
    KC_SAME(KEY_SATURATION, doIaCmd),
    KC_SAME(KEY_CONTRAST, doIaCmd),
    KC_SAME(KEY_SHARPNESS, doIaCmd),
    KC_SAME(KEY_METER_AREA, doIaCmd),
    KC_SAME(KEY_EXPOSE_MODE, doIaCmd),
    KC_SAME(KEY_MAX_SHUTTER, doIaCmd),
    KC_SAME(KEY_FIX_SHUTTER, doIaCmd),
    KC_SAME(KEY_MIN_SHUTTER, doIaCmd),
    KC_SAME(KEY_TRAFFIC_LEVEL, doIaCmd),
    KC_SAME(KEY_MIN_SHUTTER_NIGHT, doIaCmd),
    KC_SAME(KEY_MAX_SHUTTER_NIGHT, doIaCmd),
    KC_SAME(KEY_MAX_GAIN_NIGHT, doIaCmd),
    KC_SAME(KEY_MAX_GAIN, doIaCmd),
    KC_SAME(KEY_FIX_GAIN, doIaCmd),
    KC_SAME(KEY_IRIS_SWITCH, doIaCmd),
    KC_SAME(KEY_IRIS_SPEED, doIaCmd),
    KC_SAME(KEY_IRIS_POSITION, doIaCmd),
    KC_ROW(KEY_IRIS_SIZE, 85, doIaCmd),
    KC_ROW(KEY_IRIS_UP, 83, doIaCmd_User),
    KC_ROW(KEY_IRIS_DOWN, 84, doIaCmd_User),
    KC_SAME(KEY_WB_MODE, doIaCmd),
    KC_SAME(KEY_R_GAIN, doIaCmd),
    KC_SAME(KEY_B_GAIN, doIaCmd),
    KC_SAME(KEY_DN_MODE, doIaCmd),
    KC_SAME(KEY_DELAY, doIaCmd),
    KC_SAME(KEY_IR_SWITCH, doIaCmd),
    KC_SAME(KEY_IR_MODE, doIaCmd),
    KC_SAME(KEY_IR_AUTO_STRG_NEAR, doIaCmd),
    KC_SAME(KEY_IR_MANUAL_STRG_NEAR, doIaCmd),
    KC_SAME(KEY_IR_AUTO_STRG_MEDIUM, doIaCmd),
    KC_SAME(KEY_IR_MANUAL_STRG_MEDIUM, doIaCmd),
    KC_SAME(KEY_IR_AUTO_STRG_FAR, doIaCmd),
    KC_SAME(KEY_IR_MANUAL_STRG_FAR, doIaCmd),
    KC_SAME(KEY_IR_ANTI_OVEREXP, doIaCmd),
    KC_ROW(KEY_WHITE_SWITCH, 168, doIaCmd),
    KC_ROW(KEY_WHITE_MODE, 169, doIaCmd),
    KC_ROW(KEY_WHITE_MANUAL_STRG, 170, doIaCmd),
    KC_ROW(KEY_WHITE_MANUAL_STRG_MEDIUM, 171, doIaCmd),
    KC_ROW(KEY_WHITE_MANUAL_STRG_FAR, 172, doIaCmd),
    KC_SAME(KEY_2D_NR_SWITCH, doIaCmd),
    KC_SAME(KEY_2D_NR_MODE, doIaCmd),
    KC_SAME(KEY_2D_NR_STRG_A, doIaCmd),
    KC_SAME(KEY_2D_NR_STRG_M, doIaCmd),
    KC_SAME(KEY_3D_NR_SWITCH, doIaCmd),
    KC_SAME(KEY_3D_NR_MODE, doIaCmd),
    KC_SAME(KEY_3D_NR_STRG_A, doIaCmd),
    KC_SAME(KEY_3D_NR_STRG_M, doIaCmd),
    KC_SAME(KEY_WDR_MODE, doHwdr),
    KC_SAME(KEY_WDR_STRG, doIaCmd),
    KC_SAME(KEY_HLC_SWITCH, doIaCmd),
    KC_SAME(KEY_HLC_STRG, doIaCmd),
    KC_SAME(KEY_BLC_SWITCH, doIaCmd),
    KC_SAME(KEY_BLC_MODE, doIaCmd),
    KC_SAME(KEY_BLC_STRG, doIaCmd),
    KC_SAME(KEY_ANTI_SHAKE_SWITCH, doDIS),
    KC_SAME(KEY_ANTI_SHAKE_STRG, doIaCmd),
    KC_SAME(KEY_DEFLG_SWITCH, doIaCmd),
    KC_SAME(KEY_DEFLG_STRG, doIaCmd),
    KC_SAME(KEY_IN_OUT_SIDE, doIaCmd),
    KC_SAME(KEY_TEST_PARAM1, test_debugParam),
    KC_SAME(KEY_TEST_PARAM2, test_debugParam),
    KC_SAME(KEY_TEST_PARAM3, test_debugParam),
    KC_SAME(KEY_TEST_PARAM4, test_debugParam),
    KC_SAME(KEY_MIRROR, doMirror),
    KC_SAME(KEY_BEAWAY, doBeaway),
    KC_SAME(KEY_DTN_THR, doDNThr),
    KC_SAME(KEY_NTD_THR, doDNThr),
    KC_SAME(KEY_DN_SENSITIVITY, doDNThr),
    KC_SAME(KEY_DTN_H, doDNTime),
    KC_SAME(KEY_DTN_M, doDNTime),
    KC_SAME(KEY_NTD_H, doDNTime),
    KC_SAME(KEY_NTD_M, doDNTime),
    KC_SAME(KEY_AUTO_FOCUS_MODE, doIaCmd),
    KC_SAME(KEY_AUTO_FOCUS_NEAR_LIMIT, doIaCmd),
    KC_SAME(KEY_AUTO_FOCUS_SENSITIVITY, doIaCmd),
    KC_SAME(KEY_AUTO_FOCUS_ONCE, doIaCmd_User),
    KC_SAME(KEY_LENS_RESET, doIaCmd_User),
    KC_SAME(KEY_ZOOM_OUT, doIaCmd_User),
    KC_SAME(KEY_ZOOM_IN, doIaCmd_User),
    KC_SAME(KEY_FOCUS_NEAR, doIaCmd_User),
    KC_SAME(KEY_FOCUS_FAR, doIaCmd_User),
    KC_SAME(KEY_DIGITAL_ZOOM, doIaCmd),
    KC_SAME(KEY_MZOOM_SPEED, doIaCmd),
    KC_SAME(KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV, doIoCrtl),
    KC_SAME(KEY_MIXSTREAM_DISTANCE, doIaCmd_PanoTuning),
    KC_SAME(KEY_MIXSTREAM_DISTANCE_Y_OFFSET, doIaCmd_PanoTuning),
    KC_SAME(KEY_MIXSTREAM_DISTANCE_WIDTH_OFFSET, doIaCmd_PanoTuning),
    KC_SAME(KEY_MIXSTREAM_DISTANCE_HEIGHT_OFFSET, doIaCmd_PanoTuning),
    KC_SAME(KEY_MIXSTREAM_TYPE, doIaCmd_PanoTuning),
    KC_STORED(KEY_SCHEME_MODE),
    KC_STORED(KEY_SCHEME_START_HOUR),
    KC_STORED(KEY_SCHEME_START_MIN),
    KC_STORED(KEY_SCHEME_END_HOUR),
    KC_STORED(KEY_SCHEME_END_MIN),
    KC_STORED(KEY_EMPTY1),
    KC_STORED(KEY_EMPTY2),
    KC_STORED(KEY_EMPTY3),
    KC_SAME(KEY_MF_POSITION, doIaCmd),
    KC_SAME(KEY_MZ_POSITION, doIaCmd),
    KC_SAME(KEY_CAP_OFF_ADJ_DIRECTION, doImageAdjust),
    KC_SAME(KEY_CAP_OFF_ADJ_STEP, doIaCmd),
    KC_SAME(KEY_CAP_OFF_ADJ_H_MIN, doIaCmd),
    KC_SAME(KEY_CAP_OFF_ADJ_H_MAX, doIaCmd),
    KC_SAME(KEY_CAP_OFF_ADJ_H_CUR, doImageAdjust),
    KC_SAME(KEY_CAP_OFF_ADJ_V_MIN, doIaCmd),
    KC_SAME(KEY_CAP_OFF_ADJ_V_MAX, doIaCmd),
    KC_SAME(KEY_CAP_OFF_ADJ_V_CUR, doImageAdjust),
    KC_ROW(KEY_SENSOR_FPS, 2464, doIaCmd_User),
    KC_SAME(KEY_FREEZE, doIaCmd),
    KC_SAME(KEY_GAMMA, doIaCmd),
    KC_SAME(KEY_DN_AF_MODE, doIaCmd),
    KC_SAME(KEY_NONE_COLOR_MODE, doIaCmd),
    KC_SAME(KEY_DVE_MODE, doIaCmd),
    KC_SAME(KEY_AUTO_TIME, doIaCmd),
    KC_SAME(KEY_AUTO_TEMPR, doIaCmd),
    KC_SAME(KEY_CONTROL_FFC_MODE, doIaCmd),
    KC_SAME(KEY_IMAGES_ADJUST, doIaCmd),
    KC_SAME(KEY_IMAGES_REGULATE, doIaCmd),
    KC_SAME(KEY_FOCUS_SPEED_LEVEL, doIaCmd),
    KC_SAME(KEY_DVE_TYPE, doIaCmd),
    KC_SAME(KEY_SHUTTER_ADJUST, doIaCmdShutter),
    KC_SAME(KEY_BACKGROUND_ADJUST, doIaCmd_User),
    KC_SAME(KEY_TEMPERATURE_STRIP_SWITCH, doIaCmd),
    KC_SAME(IA_CMD_UI_SHUTTER_RESET, doIaCmd_User),
    KC_SAME(KEY_PANO_STITCH_DIST, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_SAVE, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_RESET, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_PREVIEW, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_ADJUST_EN, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_ID, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_ADJUST_EN_1, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_YAW_1, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_PITCH_1, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_ROLL_1, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_OFFSETX_1, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_OFFSETY_1, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_ADJUST_EN_2, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_YAW_2, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_PITCH_2, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_ROLL_2, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_OFFSETX_2, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_OFFSETY_2, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_ADJUST_EN_3, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_YAW_3, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_PITCH_3, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_ROLL_3, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_OFFSETX_3, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_OFFSETY_3, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_ADJUST_EN_4, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_YAW_4, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_PITCH_4, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_ROLL_4, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_OFFSETX_4, doIaCmd_PanoTuning),
    KC_SAME(KEY_PANO_OFFSETY_4, doIaCmd_PanoTuning),
    KC_STORED(KEY_IR_MODE_INTELL),
    KC_STORED(KEY_WHITE_MODE_INTELL),
    KC_STORED(KEY_IR_MANUAL_STRG_NEAR_INTELL),
    KC_STORED(KEY_WHITE_MANUAL_STRG_INTELL),
    KC_SAME(KEY_LIGHT_TYPE, doIaCmd),
    KC_SAME(KEY_LDC_SWITCH, doIaCmd),
    KC_SAME(KEY_LDC_STRG, doIaCmd),
    KC_SAME(KEY_WB_RG, doIaCmd),
    KC_SAME(KEY_WB_BG, doIaCmd),
};

#undef KC_STORED
#undef KC_SAME
#undef KC_ROW

const u32 g_nKeyCmdTableRows = sizeof(g_astKeyCmdTable) / sizeof(g_astKeyCmdTable[0]);
static_assert(sizeof(g_astKeyCmdTable) / sizeof(g_astKeyCmdTable[0]) == KEY_CMD_ROWS,
              "the key-command table has KEY_CMD_ROWS rows");

namespace {
// Copies a name into a fixed field; longer names are cut so that the NUL always fits.
template <unsigned N>
void copyName(char (&p_szField)[N], const char* p_szName)
{
    size_t nLen = p_szName ? strlen(p_szName) : 0;
    if (nLen > N - 1) nLen = N - 1;
    if (nLen) memcpy(p_szField, p_szName, nLen);
    p_szField[nLen] = '\0';
}
}  // namespace

void fillKeyCmdRow(const KeyCmdEntry& p_stEntry, keycmd& p_stRow)
{
    p_stRow.key = p_stEntry.key;
    p_stRow.ia_cmd = p_stEntry.ia_cmd;
    p_stRow.func = p_stEntry.func;
    // Three key names exceed the 32-character field; they only label traces, so they are cut to 31.
    copyName(p_stRow.key_name, p_stEntry.key_name);
    copyName(p_stRow.func_name, p_stEntry.func_name);
}

u32 ispCommandOf(u32 p_nKey)
{
    for (u32 i = 0; i < g_nKeyCmdTableRows; ++i)
        if (g_astKeyCmdTable[i].key == p_nKey && g_astKeyCmdTable[i].func) return g_astKeyCmdTable[i].ia_cmd;
    return p_nKey;
}
