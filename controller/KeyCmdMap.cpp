// The key catalogue as data: one row per key, in map order, keys without a map row last. Everything else
// reads a key's facts from here.
#include "KeyCmdMap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "ISensorController.h"

namespace {
// Short names for the flag column.
constexpr u32 STORED = SENSOR_KEY_FLAG_STORED_ONLY;
// This flag and STYLE_STANDS belong on KC_SAME rows, because commandFlagsOnOwnNumbers rejects a
// row whose command differs from its key.
constexpr u32 RANGE = SENSOR_KEY_FLAG_HAS_RANGE;
constexpr u32 STYLE_STANDS = SENSOR_KEY_FLAG_STYLE_VALUE_STANDS;
// Set on the day/night mode, both thresholds and the four switching times. KEY_DN_SENSITIVITY uses
// the same handler as the thresholds but does not carry it.
constexpr u32 DN_SHARED = SENSOR_KEY_FLAG_DAY_NIGHT_SHARED;
constexpr u32 UNCACHED = SENSOR_KEY_FLAG_UNCACHED_IR;
// A row with this flag must name a partner that names it back, and a row without it must have
// partner 0. lightPairsConsistent stops the build otherwise.
constexpr u32 LIGHT = SENSOR_KEY_FLAG_LIGHT_PAIR;
// Marks the member of a light pair that is applied through its partner. Exactly one of the two
// carries it.
constexpr u32 LIGHT_2ND = KEY_FLAG_LIGHT_SECOND;
// Exactly two rows may carry this, since irBudgetPartnerOf returns a single partner.
constexpr u32 IR_BUDGET = SENSOR_KEY_FLAG_IR_BUDGET;
// Marks the keys that have a named getter and setter. The compile-time checks below do not compare
// it with the accessor list, so the two have to be changed together.
constexpr u32 TYPED = SENSOR_KEY_FLAG_TYPED_ACCESSOR;
constexpr u32 VIDEO = SENSOR_KEY_FLAG_TO_VIDEO;
// Needs a row with a handler, which thermalPathsHaveHandlers enforces. THERMAL_NOTICE has no such
// check.
constexpr u32 THERMAL_HANDLER = KEY_FLAG_THERMAL_HANDLER;
constexpr u32 THERMAL_NOTICE = KEY_FLAG_THERMAL_NOTICE;

// The map-row and lens-lock flags follow from the row's kind and command.
constexpr u32 mapFlags(u32 p_nCmd, u32 p_nFlags)
{
    // Handler-less map rows pass command 0 here and still get the map-row flag. Rows made with
    // KC_NO_ROW bypass this function, which is how mapRowsFirst tells them apart.
    return SENSOR_KEY_FLAG_MAP_ROW | (isLensLockedCommand(p_nCmd) ? SENSOR_KEY_FLAG_LENS_LOCKED : 0) | p_nFlags;
}
}  // namespace

// clang-format off
// Key names come from the constants themselves, so a row cannot name one key and carry another.
#define KC_PAIRED(key, cmd, handler, flags, partner) \
    {key, cmd, &ISensorController::handler, #key, "&ISensorController::" #handler, #cmd, mapFlags(cmd, flags), partner}
// Partner 0 stands for no partner, so a key in a light pair has to be written with KC_PAIRED.
#define KC_ROW(key, cmd, handler, flags) KC_PAIRED(key, cmd, handler, flags, 0)
// For keys whose number is also the ISP command. The key passes through another macro before it is
// turned into text, so it must be an enumerator or constant: a preprocessor define would be
// expanded first and the name would show its replacement.
#define KC_SAME(key, handler, flags) KC_ROW(key, key, handler, flags)
// Keys that the apply loop handles before any lookup: stored only, or applied through their partner.
#define KC_STORED(key, flags, partner) {key, 0, nullptr, #key, "NULL", "", mapFlags(0, flags), partner}
// Keys without a map row.
#define KC_NO_ROW(key, flags, partner) {key, 0, nullptr, #key, "NULL", "", flags, partner}
// clang-format on

// constexpr, so that the layout checks below run at compile time; the header declares it extern.
constexpr KeyCmdEntry g_astKeyCmdTable[] = {
    KC_SAME(KEY__DDE_MANUAL_STRG, doIaCmd, 0),
    KC_SAME(KEY_BRIGHTNESS, doIaCmd, 0),
    KC_SAME(KEY_SATURATION, doIaCmd, 0),
    KC_SAME(KEY_CONTRAST, doIaCmd, 0),
    KC_SAME(KEY_SHARPNESS, doIaCmd, 0),
    KC_SAME(KEY_METER_AREA, doIaCmd, 0),
    KC_SAME(KEY_EXPOSE_MODE, doIaCmd, 0),
    KC_SAME(KEY_MAX_SHUTTER, doIaCmd, RANGE | STYLE_STANDS),
    KC_SAME(KEY_FIX_SHUTTER, doIaCmd, RANGE | STYLE_STANDS),
    KC_SAME(KEY_MIN_SHUTTER, doIaCmd, RANGE | STYLE_STANDS),
    KC_SAME(KEY_TRAFFIC_LEVEL, doIaCmd, 0),
    KC_SAME(KEY_MIN_SHUTTER_NIGHT, doIaCmd, RANGE | STYLE_STANDS),
    KC_SAME(KEY_MAX_SHUTTER_NIGHT, doIaCmd, RANGE | STYLE_STANDS),
    KC_SAME(KEY_MAX_GAIN_NIGHT, doIaCmd, 0),
    KC_SAME(KEY_MAX_GAIN, doIaCmd, 0),
    KC_SAME(KEY_FIX_GAIN, doIaCmd, 0),
    KC_SAME(KEY_IRIS_SWITCH, doIaCmd, 0),
    KC_SAME(KEY_IRIS_SPEED, doIaCmd, 0),
    KC_SAME(KEY_IRIS_POSITION, doIaCmd, RANGE),
    KC_ROW(KEY_IRIS_SIZE, IA_CMD_IRIS_SIZE, doIaCmd, 0),
    KC_ROW(KEY_IRIS_UP, IA_CMD_IRIS_UP, doIaCmd_User, 0),
    KC_ROW(KEY_IRIS_DOWN, IA_CMD_IRIS_DOWN, doIaCmd_User, 0),
    KC_SAME(KEY_WB_MODE, doIaCmd, 0),
    KC_SAME(KEY_R_GAIN, doIaCmd, 0),
    KC_SAME(KEY_B_GAIN, doIaCmd, 0),
    KC_SAME(KEY_DN_MODE, doIaCmd, DN_SHARED | TYPED),
    KC_SAME(KEY_DELAY, doIaCmd, 0),
    KC_SAME(KEY_IR_SWITCH, doIaCmd, UNCACHED),
    KC_PAIRED(KEY_IR_MODE, KEY_IR_MODE, doIaCmd, UNCACHED | LIGHT, KEY_IR_MODE_INTELL),
    KC_SAME(KEY_IR_AUTO_STRG_NEAR, doIaCmd, 0),
    KC_PAIRED(KEY_IR_MANUAL_STRG_NEAR, KEY_IR_MANUAL_STRG_NEAR, doIaCmd, UNCACHED | LIGHT | IR_BUDGET,
              KEY_IR_MANUAL_STRG_NEAR_INTELL),
    KC_SAME(KEY_IR_AUTO_STRG_MEDIUM, doIaCmd, 0),
    KC_PAIRED(KEY_IR_MANUAL_STRG_MEDIUM, KEY_IR_MANUAL_STRG_MEDIUM, doIaCmd, UNCACHED | LIGHT,
              KEY_IR_MANUAL_STRG_MEDIUM_INTELL),
    KC_SAME(KEY_IR_AUTO_STRG_FAR, doIaCmd, 0),
    KC_PAIRED(KEY_IR_MANUAL_STRG_FAR, KEY_IR_MANUAL_STRG_FAR, doIaCmd, UNCACHED | LIGHT | IR_BUDGET,
              KEY_IR_MANUAL_STRG_FAR_INTELL),
    KC_SAME(KEY_IR_ANTI_OVEREXP, doIaCmd, 0),
    KC_ROW(KEY_WHITE_SWITCH, IA_CMD_WHITE_SWITCH, doIaCmd, 0),
    KC_PAIRED(KEY_WHITE_MODE, IA_CMD_WHITE_MODE, doIaCmd, LIGHT, KEY_WHITE_MODE_INTELL),
    KC_PAIRED(KEY_WHITE_MANUAL_STRG, IA_CMD_WHITE_MANUAL_STRG, doIaCmd, LIGHT, KEY_WHITE_MANUAL_STRG_INTELL),
    KC_PAIRED(KEY_WHITE_MANUAL_STRG_MEDIUM, IA_CMD_WHITE_MANUAL_STRG_MEDIUM, doIaCmd, LIGHT,
              KEY_WHITE_MANUAL_STRG_MEDIUM_INTELL),
    KC_PAIRED(KEY_WHITE_MANUAL_STRG_FAR, IA_CMD_WHITE_MANUAL_STRG_FAR, doIaCmd, LIGHT,
              KEY_WHITE_MANUAL_STRG_FAR_INTELL),
    KC_SAME(KEY_2D_NR_SWITCH, doIaCmd, TYPED),
    KC_SAME(KEY_2D_NR_MODE, doIaCmd, TYPED),
    KC_SAME(KEY_2D_NR_STRG_A, doIaCmd, TYPED),
    KC_SAME(KEY_2D_NR_STRG_M, doIaCmd, TYPED),
    KC_SAME(KEY_3D_NR_SWITCH, doIaCmd, TYPED),
    KC_SAME(KEY_3D_NR_MODE, doIaCmd, TYPED),
    KC_SAME(KEY_3D_NR_STRG_A, doIaCmd, TYPED),
    KC_SAME(KEY_3D_NR_STRG_M, doIaCmd, TYPED),
    KC_SAME(KEY_WDR_MODE, doHwdr, TYPED | VIDEO),
    KC_SAME(KEY_WDR_STRG, doIaCmd, TYPED),
    KC_SAME(KEY_HLC_SWITCH, doIaCmd, TYPED),
    KC_SAME(KEY_HLC_STRG, doIaCmd, TYPED),
    KC_SAME(KEY_BLC_SWITCH, doIaCmd, TYPED),
    KC_SAME(KEY_BLC_MODE, doIaCmd, 0),
    KC_SAME(KEY_BLC_STRG, doIaCmd, TYPED),
    KC_SAME(KEY_ANTI_SHAKE_SWITCH, doDIS, VIDEO | THERMAL_HANDLER),
    KC_SAME(KEY_ANTI_SHAKE_STRG, doIaCmd, 0),
    KC_SAME(KEY_DEFLG_SWITCH, doIaCmd, TYPED),
    KC_SAME(KEY_DEFLG_STRG, doIaCmd, TYPED),
    KC_SAME(KEY_IN_OUT_SIDE, doIaCmd, 0),
    KC_SAME(KEY_TEST_PARAM1, test_debugParam, VIDEO),
    KC_SAME(KEY_TEST_PARAM2, test_debugParam, VIDEO),
    KC_SAME(KEY_TEST_PARAM3, test_debugParam, VIDEO),
    KC_SAME(KEY_TEST_PARAM4, test_debugParam, VIDEO),
    KC_SAME(KEY_MIRROR, doMirror, TYPED | VIDEO | THERMAL_HANDLER),
    KC_SAME(KEY_BEAWAY, doBeaway, TYPED | VIDEO),
    KC_SAME(KEY_DTN_THR, doDNThr, DN_SHARED),
    KC_SAME(KEY_NTD_THR, doDNThr, DN_SHARED),
    KC_SAME(KEY_DN_SENSITIVITY, doDNThr, 0),
    KC_SAME(KEY_DTN_H, doDNTime, DN_SHARED),
    KC_SAME(KEY_DTN_M, doDNTime, DN_SHARED),
    KC_SAME(KEY_NTD_H, doDNTime, DN_SHARED),
    KC_SAME(KEY_NTD_M, doDNTime, DN_SHARED),
    KC_SAME(KEY_AUTO_FOCUS_MODE, doIaCmd, 0),
    KC_SAME(KEY_AUTO_FOCUS_NEAR_LIMIT, doIaCmd, RANGE | STYLE_STANDS),
    KC_SAME(KEY_AUTO_FOCUS_SENSITIVITY, doIaCmd, 0),
    KC_SAME(KEY_AUTO_FOCUS_ONCE, doIaCmd_User, 0),
    KC_SAME(KEY_LENS_RESET, doIaCmd_User, 0),
    KC_SAME(KEY_ZOOM_OUT, doIaCmd_User, 0),
    KC_SAME(KEY_ZOOM_IN, doIaCmd_User, 0),
    KC_SAME(KEY_FOCUS_NEAR, doIaCmd_User, 0),
    KC_SAME(KEY_FOCUS_FAR, doIaCmd_User, 0),
    KC_SAME(KEY_DIGITAL_ZOOM, doIaCmd, 0),
    KC_SAME(KEY_MZOOM_SPEED, doIaCmd, 0),
    KC_SAME(KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV, doIoCrtl, 0),
    KC_SAME(KEY_MIXSTREAM_DISTANCE, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_MIXSTREAM_DISTANCE_Y_OFFSET, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_MIXSTREAM_DISTANCE_WIDTH_OFFSET, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_MIXSTREAM_DISTANCE_HEIGHT_OFFSET, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_MIXSTREAM_TYPE, doIaCmd_PanoTuning, VIDEO),
    KC_STORED(KEY_SCHEME_MODE, 0, 0),
    KC_STORED(KEY_SCHEME_START_HOUR, STORED, 0),
    KC_STORED(KEY_SCHEME_START_MIN, STORED, 0),
    KC_STORED(KEY_SCHEME_END_HOUR, STORED, 0),
    KC_STORED(KEY_SCHEME_END_MIN, STORED, 0),
    KC_STORED(KEY_EMPTY1, STORED, 0),
    KC_STORED(KEY_EMPTY2, STORED, 0),
    KC_STORED(KEY_EMPTY3, STORED, 0),
    KC_SAME(KEY_MF_POSITION, doIaCmd, 0),
    KC_SAME(KEY_MZ_POSITION, doIaCmd, 0),
    KC_SAME(KEY_CAP_OFF_ADJ_DIRECTION, doImageAdjust, VIDEO),
    KC_SAME(KEY_CAP_OFF_ADJ_STEP, doIaCmd, 0),
    KC_SAME(KEY_CAP_OFF_ADJ_H_MIN, doIaCmd, 0),
    KC_SAME(KEY_CAP_OFF_ADJ_H_MAX, doIaCmd, 0),
    KC_SAME(KEY_CAP_OFF_ADJ_H_CUR, doImageAdjust, VIDEO),
    KC_SAME(KEY_CAP_OFF_ADJ_V_MIN, doIaCmd, 0),
    KC_SAME(KEY_CAP_OFF_ADJ_V_MAX, doIaCmd, 0),
    KC_SAME(KEY_CAP_OFF_ADJ_V_CUR, doImageAdjust, VIDEO),
    KC_ROW(KEY_SENSOR_FPS, IA_CMD_SENSOR_FPS, doIaCmd_User, 0),
    KC_SAME(KEY_FREEZE, doIaCmd, 0),
    KC_SAME(KEY_GAMMA, doIaCmd, 0),
    KC_SAME(KEY_DN_AF_MODE, doIaCmd, 0),
    KC_SAME(KEY_NONE_COLOR_MODE, doIaCmd, VIDEO | THERMAL_NOTICE),
    KC_SAME(KEY_DVE_MODE, doIaCmd, 0),
    KC_SAME(KEY_AUTO_TIME, doIaCmd, 0),
    KC_SAME(KEY_AUTO_TEMPR, doIaCmd, 0),
    KC_SAME(KEY_CONTROL_FFC_MODE, doIaCmd, 0),
    KC_SAME(KEY_IMAGES_ADJUST, doIaCmd, 0),
    KC_SAME(KEY_IMAGES_REGULATE, doIaCmd, 0),
    KC_SAME(KEY_FOCUS_SPEED_LEVEL, doIaCmd, 0),
    KC_SAME(KEY_DVE_TYPE, doIaCmd, 0),
    KC_SAME(KEY_SHUTTER_ADJUST, doIaCmdShutter, 0),
    KC_SAME(KEY_BACKGROUND_ADJUST, doIaCmd_User, 0),
    KC_SAME(KEY_TEMPERATURE_STRIP_SWITCH, doIaCmd, VIDEO | THERMAL_NOTICE),
    KC_SAME(IA_CMD_UI_SHUTTER_RESET, doIaCmd_User, 0),
    KC_SAME(KEY_PANO_STITCH_DIST, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_SAVE, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_RESET, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_PREVIEW, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_ADJUST_EN, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_ID, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_ADJUST_EN_1, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_YAW_1, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_PITCH_1, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_ROLL_1, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_OFFSETX_1, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_OFFSETY_1, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_ADJUST_EN_2, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_YAW_2, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_PITCH_2, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_ROLL_2, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_OFFSETX_2, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_OFFSETY_2, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_ADJUST_EN_3, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_YAW_3, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_PITCH_3, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_ROLL_3, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_OFFSETX_3, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_OFFSETY_3, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_ADJUST_EN_4, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_YAW_4, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_PITCH_4, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_ROLL_4, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_OFFSETX_4, doIaCmd_PanoTuning, VIDEO),
    KC_SAME(KEY_PANO_OFFSETY_4, doIaCmd_PanoTuning, VIDEO),
    KC_STORED(KEY_IR_MODE_INTELL, LIGHT | LIGHT_2ND, KEY_IR_MODE),
    KC_STORED(KEY_WHITE_MODE_INTELL, LIGHT | LIGHT_2ND, KEY_WHITE_MODE),
    KC_STORED(KEY_IR_MANUAL_STRG_NEAR_INTELL, LIGHT | LIGHT_2ND, KEY_IR_MANUAL_STRG_NEAR),
    KC_STORED(KEY_WHITE_MANUAL_STRG_INTELL, LIGHT | LIGHT_2ND, KEY_WHITE_MANUAL_STRG),
    KC_SAME(KEY_LIGHT_TYPE, doIaCmd, 0),
    KC_SAME(KEY_LDC_SWITCH, doIaCmd, 0),
    KC_SAME(KEY_LDC_STRG, doIaCmd, 0),
    KC_SAME(KEY_WB_RG, doIaCmd, 0),
    KC_SAME(KEY_WB_BG, doIaCmd, 0),
    KC_NO_ROW(KEY_IR_MANUAL_STRG_MEDIUM_INTELL, LIGHT | LIGHT_2ND, KEY_IR_MANUAL_STRG_MEDIUM),
    KC_NO_ROW(KEY_IR_MANUAL_STRG_FAR_INTELL, LIGHT | LIGHT_2ND, KEY_IR_MANUAL_STRG_FAR),
    KC_NO_ROW(KEY_WHITE_MANUAL_STRG_MEDIUM_INTELL, LIGHT | LIGHT_2ND, KEY_WHITE_MANUAL_STRG_MEDIUM),
    KC_NO_ROW(KEY_WHITE_MANUAL_STRG_FAR_INTELL, LIGHT | LIGHT_2ND, KEY_WHITE_MANUAL_STRG_FAR),
    KC_NO_ROW(KEY_WDR_MODE_CHANGING, VIDEO, 0),
};

#undef KC_NO_ROW
#undef KC_STORED
#undef KC_SAME
#undef KC_ROW
#undef KC_PAIRED

// Counts only the leading map rows. Code that walks the table up to this number does not see the
// KC_NO_ROW keys, which keyCatalogueRow does find.
const u32 g_nKeyCmdTableRows = KEY_CMD_ROWS;
const u32 g_nKeyCatalogueRows = sizeof(g_astKeyCmdTable) / sizeof(g_astKeyCmdTable[0]);

namespace {
// The full row count as a compile-time constant, used for the size of the index array and the
// bounds of the checks.
constexpr u32 kCatalogueRows = sizeof(g_astKeyCmdTable) / sizeof(g_astKeyCmdTable[0]);

// Compares two facts for each row: whether it lies below KEY_CMD_ROWS and whether it has the
// map-row flag. Adding a map row without raising KEY_CMD_ROWS fails here, because the last map row
// then sits at index KEY_CMD_ROWS with the flag set. A map row placed after a KC_NO_ROW one fails
// too.
constexpr bool mapRowsFirst()
{
    for (u32 i = 0; i < kCatalogueRows; ++i)
        if ((i < KEY_CMD_ROWS) != (0 != (g_astKeyCmdTable[i].flags & SENSOR_KEY_FLAG_MAP_ROW))) return false;
    return true;
}
static_assert(mapRowsFirst(), "the catalogue holds the KEY_CMD_ROWS map rows first, then the keys without one");

// Compares each pair of rows once at compile time. keyCatalogueRow depends on this: with two rows
// for one key, the one it returned would hang on how std::sort happened to order equal keys.
constexpr bool keysUnique()
{
    for (u32 i = 0; i < kCatalogueRows; ++i)
        for (u32 j = i + 1; j < kCatalogueRows; ++j)
            if (g_astKeyCmdTable[i].key == g_astKeyCmdTable[j].key) return false;
    return true;
}
static_assert(keysUnique(), "one row per key");

// Member pointers do not compare in every constant evaluation (sanitizer builds); the handler's name, written by
// the same row macro, tells whether the row has one.
constexpr bool hasHandler(const KeyCmdEntry& p_stEntry)
{
    // The row macros write either "&ISensorController::" plus the handler, or "NULL", so the first
    // character is enough. Changing either text in the macros breaks the checks that call this.
    return '&' == p_stEntry.func_name[0];
}

// A linear search, because the sorted index is built at run time and cannot serve a static_assert.
// Returns null for a number that no row carries.
constexpr const KeyCmdEntry* rowOf(u32 p_nKey)
{
    for (const KeyCmdEntry& e : g_astKeyCmdTable)
        if (e.key == p_nKey) return &e;
    return nullptr;
}

// Light pairs name each other, and exactly one member (the first) is applied through its own map row.
constexpr bool lightPairsConsistent()
{
    // Both members of a pair pass through this loop, so each condition is tested from either side.
    // KEY_IR_MODE names KEY_IR_MODE_INTELL, and that row in turn has to name KEY_IR_MODE.
    for (const KeyCmdEntry& e : g_astKeyCmdTable) {
        if (!(e.flags & SENSOR_KEY_FLAG_LIGHT_PAIR)) {
            // A partner without the light flag would be a half-finished pair, so an unpaired row
            // must hold 0.
            if (e.light_partner) return false;
            continue;
        }
        const KeyCmdEntry* pPartner = rowOf(e.light_partner);
        // The null test comes first because the partner number may belong to no row. The remaining
        // tests need the partner's row to point back and to carry the light flag as well.
        if (!pPartner || pPartner->light_partner != e.key || !(pPartner->flags & SENSOR_KEY_FLAG_LIGHT_PAIR))
            return false;
        // Equal bits mean two first members or two second ones. Either way it would be undecided
        // which key applies the light.
        if ((e.flags & KEY_FLAG_LIGHT_SECOND) == (pPartner->flags & KEY_FLAG_LIGHT_SECOND)) return false;
        // The second member is applied through the first, so a first member without a handler
        // would leave both keys with no way to the ISP.
        if (!(e.flags & KEY_FLAG_LIGHT_SECOND) && !hasHandler(e)) return false;
    }
    return true;
}
static_assert(lightPairsConsistent(), "light pairs are mutual, with one first member that has a handler");

constexpr bool irBudgetIsAPair()
{
    // The members are KEY_IR_MANUAL_STRG_NEAR and KEY_IR_MANUAL_STRG_FAR. The medium strength is a
    // light key too but does not count towards the budget.
    u32 nMembers = 0;
    for (const KeyCmdEntry& e : g_astKeyCmdTable)
        if (e.flags & SENSOR_KEY_FLAG_IR_BUDGET) ++nMembers;
    return 2 == nMembers;
}
static_assert(irBudgetIsAPair(), "the infrared budget is shared by exactly two keys");

// Range and style-value rules are asked for by ISP command: those keys send their own number.
constexpr bool commandFlagsOnOwnNumbers()
{
    // KEY_MAX_SHUTTER passes because KC_SAME gives it its own number as the command. Given a
    // different command through KC_ROW, it would stop the build while it carries either flag.
    for (const KeyCmdEntry& e : g_astKeyCmdTable)
        if ((e.flags & (SENSOR_KEY_FLAG_HAS_RANGE | SENSOR_KEY_FLAG_STYLE_VALUE_STANDS)) && e.ia_cmd != e.key)
            return false;
    return true;
}
static_assert(commandFlagsOnOwnNumbers(), "range and style-value keys send their own number as the command");

constexpr bool thermalPathsHaveHandlers()
{
    // The handler matters here because a thermal channel calls it for these keys. Rows without the
    // flag are not examined.
    for (const KeyCmdEntry& e : g_astKeyCmdTable)
        if ((e.flags & KEY_FLAG_THERMAL_HANDLER) && !hasHandler(e)) return false;
    return true;
}
static_assert(thermalPathsHaveHandlers(), "a key a thermal channel hands to its handler has one");

// Row numbers sorted by key, built once: the apply loop asks for a key's facts per record.
struct KeyIndex {
    // Holds row numbers instead of pointers or copies, at two bytes each. That limits the
    // catalogue to 65536 rows, beyond which the cast in the constructor would wrap.
    std::array<uint16_t, kCatalogueRows> anRows;
    KeyIndex()
    {
        // Starts from table order and then sorts by key. Rows 0, 1, 2 with keys 30, 10, 20 end up
        // as 1, 2, 0, while the table itself keeps its map order.
        for (u32 i = 0; i < kCatalogueRows; ++i) anRows[i] = static_cast<uint16_t>(i);
        std::sort(anRows.begin(), anRows.end(),
                  [](uint16_t a, uint16_t b) { return g_astKeyCmdTable[a].key < g_astKeyCmdTable[b].key; });
    }
};

const KeyIndex& keyIndex()
{
    // Built on the first call, and the language makes that initialisation thread-safe. Because the
    // table is a compile-time constant, the lookup also works from static initialisers in other
    // files. Afterwards the index is only read, so lookups need no lock.
    static const KeyIndex s_objIndex;
    return s_objIndex;
}

// Copies a name into a fixed field; longer names are cut so that the NUL always fits.
template <unsigned N>
void copyName(char (&p_szField)[N], const char* p_szName)
{
    // A null name counts as length 0 and gives an empty string.
    size_t nLen = p_szName ? strlen(p_szName) : 0;
    // With N = 32 a name of 40 characters is cut to 31, leaving index 31 for the NUL.
    if (nLen > N - 1) nLen = N - 1;
    // Skipped for length 0 so that memcpy is not handed a null source.
    if (nLen) memcpy(p_szField, p_szName, nLen);
    // Bytes after the NUL keep their old content, so the field is to be read as a string and not
    // compared as raw memory.
    p_szField[nLen] = '\0';
}
}  // namespace

// Binary search through the sorted row numbers. The result points into the constant table, so it
// stays valid for the whole run and must not be freed. An uncatalogued key gives null, which
// callers have to test.
const KeyCmdEntry* keyCatalogueRow(u32 p_nKey)
{
    const auto& anRows = keyIndex().anRows;
    // Finds the first row whose key is not below the one asked for. This is correct only while the
    // comparison matches the order used for sorting in KeyIndex.
    const auto it = std::lower_bound(anRows.begin(), anRows.end(), p_nKey,
                                     [](uint16_t nRow, u32 nKey) { return g_astKeyCmdTable[nRow].key < nKey; });
    // Both tests are needed, and the end test must come first because the end iterator cannot be
    // read. With keys 10, 20, 30, asking for 40 reaches the end, while asking for 25 lands on 30
    // and fails the comparison.
    if (it == anRows.end() || g_astKeyCmdTable[*it].key != p_nKey) return nullptr;
    return &g_astKeyCmdTable[*it];
}

// True only if the key has all the flags asked for, not just one of them. KEY_IR_MODE has UNCACHED
// and LIGHT, so asking for UNCACHED together with IR_BUDGET gives false.
bool keyHasFlags(u32 p_nKey, u32 p_nFlags)
{
    const KeyCmdEntry* pRow = keyCatalogueRow(p_nKey);
    // An uncatalogued key gives false. An empty flag set gives true for a catalogued key, so it
    // works as a test of presence.
    return pRow && p_nFlags == (pRow->flags & p_nFlags);
}

// Gives the far strength for the near one and the near for the far. A result of 0 means the key
// has no share in the budget, so callers test for 0 before using it as a key.
u32 irBudgetPartnerOf(u32 p_nKey)
{
    if (!keyHasFlags(p_nKey, SENSOR_KEY_FLAG_IR_BUDGET)) return 0;
    // The budget has exactly two members: the partner is the other one.
    for (u32 i = 0; i < kCatalogueRows; ++i)
        if (g_astKeyCmdTable[i].key != p_nKey && (g_astKeyCmdTable[i].flags & SENSOR_KEY_FLAG_IR_BUDGET))
            return g_astKeyCmdTable[i].key;
    // Not reached while irBudgetIsAPair holds, since a member then has another one to find.
    return 0;
}

// Copies one catalogue entry into the fixed-size row layout. Flags and light partner are not
// carried over, so code holding such a row has to ask the catalogue for them by key.
void fillKeyCmdRow(const KeyCmdEntry& p_stEntry, keycmd& p_stRow)
{
    p_stRow.key = p_stEntry.key;
    p_stRow.ia_cmd = p_stEntry.ia_cmd;
    // Null for rows made with KC_STORED or KC_NO_ROW, so it has to be tested before a call through
    // it.
    p_stRow.func = p_stEntry.func;
    // Three key names exceed the 32-character field; they only label traces, so they are cut to 31.
    copyName(p_stRow.key_name, p_stEntry.key_name);
    // Cut by the same rule, but to the size of its own field, which the template deduces from the
    // array.
    copyName(p_stRow.func_name, p_stEntry.func_name);
}

// Translates a key to the number sent to the ISP: KEY_IRIS_UP gives IA_CMD_IRIS_UP, and a KC_SAME
// key gives itself. An uncatalogued number comes back unchanged, so the result alone does not tell
// whether the key is known.
u32 ispCommandOf(u32 p_nKey)
{
    const KeyCmdEntry* pRow = keyCatalogueRow(p_nKey);
    // The handler is tested because rows without one hold 0 as their command. KEY_SCHEME_MODE
    // therefore comes back as its own number and not as that placeholder.
    return pRow && pRow->func ? pRow->ia_cmd : p_nKey;
}
