// The key catalogue and the key-command map built from it: every row and every fact against an independent
// copy, lookups, the build's bounds.
#include <cstring>
#include <map>
#include <sstream>

#include "InternalSupport.h"
#include "KeyCmdMap.h"

using namespace sensortest;

namespace {

// Checks the key catalogue and the key-command map built from it against tables written here as
// bare numbers and texts, so a wrong constant in the code cannot hide behind itself. The catalogue
// tests walk g_astKeyCmdTable row by row and turn the words in kFacts into flag bits through
// flagsOf before comparing. The map tests share a fixture that builds the map before a test and
// releases it afterwards, and they compare the rows with kRows or search them with
// findFromKeyCmdMap. Row order matters throughout: a position in kRows is also the expected
// position in the catalogue and in the map.
struct ExpectedRow {
    // The searched value. Several keys equal another row's command: 83 is the key of row 19 and
    // the command of row 20, so a command must not be fed back in as a key.
    u32 key;
    // Mostly equal to the key, but not in nine handled rows, such as 83 with 85, 170 with 168 and
    // 2497 with 2464. It is 0 in exactly the rows whose func_name is "NULL".
    u32 ia_cmd;
    // Compared with the text stored in the map and also used to find the pointer in
    // handlersByName, so it must match a name there to the letter, with the leading ampersand.
    const char* func_name;
    // Written in full here even where the map holds a shortened form; the comparison does the
    // cutting.
    const char* key_name;
};

// The table in plain numbers and texts, independent of the code's key constants and its table.
const ExpectedRow kRows[] = {
    {8240, 8240, "&ISensorController::doIaCmd", "KEY__DDE_MANUAL_STRG"},                             // 0
    {34, 34, "&ISensorController::doIaCmd", "KEY_BRIGHTNESS"},                                       // 1
    {2337, 2337, "&ISensorController::doIaCmd", "KEY_SATURATION"},                                   // 2
    {2353, 2353, "&ISensorController::doIaCmd", "KEY_CONTRAST"},                                     // 3
    {2321, 2321, "&ISensorController::doIaCmd", "KEY_SHARPNESS"},                                    // 4
    {96, 96, "&ISensorController::doIaCmd", "KEY_METER_AREA"},                                       // 5
    {16, 16, "&ISensorController::doIaCmd", "KEY_EXPOSE_MODE"},                                      // 6
    {49, 49, "&ISensorController::doIaCmd", "KEY_MAX_SHUTTER"},                                      // 7
    {50, 50, "&ISensorController::doIaCmd", "KEY_FIX_SHUTTER"},                                      // 8
    {51, 51, "&ISensorController::doIaCmd", "KEY_MIN_SHUTTER"},                                      // 9
    {52, 52, "&ISensorController::doIaCmd", "KEY_TRAFFIC_LEVEL"},                                    // 10
    {55, 55, "&ISensorController::doIaCmd", "KEY_MIN_SHUTTER_NIGHT"},                                // 11
    {56, 56, "&ISensorController::doIaCmd", "KEY_MAX_SHUTTER_NIGHT"},                                // 12
    {57, 57, "&ISensorController::doIaCmd", "KEY_MAX_GAIN_NIGHT"},                                   // 13
    {65, 65, "&ISensorController::doIaCmd", "KEY_MAX_GAIN"},                                         // 14
    {66, 66, "&ISensorController::doIaCmd", "KEY_FIX_GAIN"},                                         // 15
    {80, 80, "&ISensorController::doIaCmd", "KEY_IRIS_SWITCH"},                                      // 16
    {81, 81, "&ISensorController::doIaCmd", "KEY_IRIS_SPEED"},                                       // 17
    {82, 82, "&ISensorController::doIaCmd", "KEY_IRIS_POSITION"},                                    // 18
    {83, 85, "&ISensorController::doIaCmd", "KEY_IRIS_SIZE"},                                        // 19
    {17, 83, "&ISensorController::doIaCmd_User", "KEY_IRIS_UP"},                                     // 20
    {18, 84, "&ISensorController::doIaCmd_User", "KEY_IRIS_DOWN"},                                   // 21
    {768, 768, "&ISensorController::doIaCmd", "KEY_WB_MODE"},                                        // 22
    {770, 770, "&ISensorController::doIaCmd", "KEY_R_GAIN"},                                         // 23
    {771, 771, "&ISensorController::doIaCmd", "KEY_B_GAIN"},                                         // 24
    {144, 144, "&ISensorController::doIaCmd", "KEY_DN_MODE"},                                        // 25
    {147, 147, "&ISensorController::doIaCmd", "KEY_DELAY"},                                          // 26
    {160, 160, "&ISensorController::doIaCmd", "KEY_IR_SWITCH"},                                      // 27
    {161, 161, "&ISensorController::doIaCmd", "KEY_IR_MODE"},                                        // 28
    {162, 162, "&ISensorController::doIaCmd", "KEY_IR_AUTO_STRG_NEAR"},                              // 29
    {163, 163, "&ISensorController::doIaCmd", "KEY_IR_MANUAL_STRG_NEAR"},                            // 30
    {164, 164, "&ISensorController::doIaCmd", "KEY_IR_AUTO_STRG_MEDIUM"},                            // 31
    {165, 165, "&ISensorController::doIaCmd", "KEY_IR_MANUAL_STRG_MEDIUM"},                          // 32
    {166, 166, "&ISensorController::doIaCmd", "KEY_IR_AUTO_STRG_FAR"},                               // 33
    {167, 167, "&ISensorController::doIaCmd", "KEY_IR_MANUAL_STRG_FAR"},                             // 34
    {155, 155, "&ISensorController::doIaCmd", "KEY_IR_ANTI_OVEREXP"},                                // 35
    {170, 168, "&ISensorController::doIaCmd", "KEY_WHITE_SWITCH"},                                   // 36
    {171, 169, "&ISensorController::doIaCmd", "KEY_WHITE_MODE"},                                     // 37
    {172, 170, "&ISensorController::doIaCmd", "KEY_WHITE_MANUAL_STRG"},                              // 38
    {173, 171, "&ISensorController::doIaCmd", "KEY_WHITE_MANUAL_STRG_MEDIUM"},                       // 39
    {174, 172, "&ISensorController::doIaCmd", "KEY_WHITE_MANUAL_STRG_FAR"},                          // 40
    {2304, 2304, "&ISensorController::doIaCmd", "KEY_2D_NR_SWITCH"},                                 // 41
    {2305, 2305, "&ISensorController::doIaCmd", "KEY_2D_NR_MODE"},                                   // 42
    {2306, 2306, "&ISensorController::doIaCmd", "KEY_2D_NR_STRG_A"},                                 // 43
    {2307, 2307, "&ISensorController::doIaCmd", "KEY_2D_NR_STRG_M"},                                 // 44
    {2308, 2308, "&ISensorController::doIaCmd", "KEY_3D_NR_SWITCH"},                                 // 45
    {2309, 2309, "&ISensorController::doIaCmd", "KEY_3D_NR_MODE"},                                   // 46
    {2312, 2312, "&ISensorController::doIaCmd", "KEY_3D_NR_STRG_A"},                                 // 47
    {2313, 2313, "&ISensorController::doIaCmd", "KEY_3D_NR_STRG_M"},                                 // 48
    {2368, 2368, "&ISensorController::doHwdr", "KEY_WDR_MODE"},                                      // 49
    {2369, 2369, "&ISensorController::doIaCmd", "KEY_WDR_STRG"},                                     // 50
    {112, 112, "&ISensorController::doIaCmd", "KEY_HLC_SWITCH"},                                     // 51
    {113, 113, "&ISensorController::doIaCmd", "KEY_HLC_STRG"},                                       // 52
    {128, 128, "&ISensorController::doIaCmd", "KEY_BLC_SWITCH"},                                     // 53
    {129, 129, "&ISensorController::doIaCmd", "KEY_BLC_MODE"},                                       // 54
    {130, 130, "&ISensorController::doIaCmd", "KEY_BLC_STRG"},                                       // 55
    {2416, 2416, "&ISensorController::doDIS", "KEY_ANTI_SHAKE_SWITCH"},                              // 56
    {2417, 2417, "&ISensorController::doIaCmd", "KEY_ANTI_SHAKE_STRG"},                              // 57
    {2400, 2400, "&ISensorController::doIaCmd", "KEY_DEFLG_SWITCH"},                                 // 58
    {2401, 2401, "&ISensorController::doIaCmd", "KEY_DEFLG_STRG"},                                   // 59
    {176, 176, "&ISensorController::doIaCmd", "KEY_IN_OUT_SIDE"},                                    // 60
    {190, 190, "&ISensorController::test_debugParam", "KEY_TEST_PARAM1"},                            // 61
    {191, 191, "&ISensorController::test_debugParam", "KEY_TEST_PARAM2"},                            // 62
    {192, 192, "&ISensorController::test_debugParam", "KEY_TEST_PARAM3"},                            // 63
    {193, 193, "&ISensorController::test_debugParam", "KEY_TEST_PARAM4"},                            // 64
    {2384, 2384, "&ISensorController::doMirror", "KEY_MIRROR"},                                      // 65
    {2385, 2385, "&ISensorController::doBeaway", "KEY_BEAWAY"},                                      // 66
    {145, 145, "&ISensorController::doDNThr", "KEY_DTN_THR"},                                        // 67
    {146, 146, "&ISensorController::doDNThr", "KEY_NTD_THR"},                                        // 68
    {154, 154, "&ISensorController::doDNThr", "KEY_DN_SENSITIVITY"},                                 // 69
    {149, 149, "&ISensorController::doDNTime", "KEY_DTN_H"},                                         // 70
    {150, 150, "&ISensorController::doDNTime", "KEY_DTN_M"},                                         // 71
    {151, 151, "&ISensorController::doDNTime", "KEY_NTD_H"},                                         // 72
    {152, 152, "&ISensorController::doDNTime", "KEY_NTD_M"},                                         // 73
    {1536, 1536, "&ISensorController::doIaCmd", "KEY_AUTO_FOCUS_MODE"},                              // 74
    {1537, 1537, "&ISensorController::doIaCmd", "KEY_AUTO_FOCUS_NEAR_LIMIT"},                        // 75
    {1538, 1538, "&ISensorController::doIaCmd", "KEY_AUTO_FOCUS_SENSITIVITY"},                       // 76
    {1539, 1539, "&ISensorController::doIaCmd_User", "KEY_AUTO_FOCUS_ONCE"},                         // 77
    {1616, 1616, "&ISensorController::doIaCmd_User", "KEY_LENS_RESET"},                              // 78
    {1570, 1570, "&ISensorController::doIaCmd_User", "KEY_ZOOM_OUT"},                                // 79
    {1569, 1569, "&ISensorController::doIaCmd_User", "KEY_ZOOM_IN"},                                 // 80
    {1553, 1553, "&ISensorController::doIaCmd_User", "KEY_FOCUS_NEAR"},                              // 81
    {1554, 1554, "&ISensorController::doIaCmd_User", "KEY_FOCUS_FAR"},                               // 82
    {1584, 1584, "&ISensorController::doIaCmd", "KEY_DIGITAL_ZOOM"},                                 // 83
    {1571, 1571, "&ISensorController::doIaCmd", "KEY_MZOOM_SPEED"},                                  // 84
    {8104, 8104, "&ISensorController::doIoCrtl", "KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV"},        // 85
    {8100, 8100, "&ISensorController::doIaCmd_PanoTuning", "KEY_MIXSTREAM_DISTANCE"},                // 86
    {8101, 8101, "&ISensorController::doIaCmd_PanoTuning", "KEY_MIXSTREAM_DISTANCE_Y_OFFSET"},       // 87
    {8102, 8102, "&ISensorController::doIaCmd_PanoTuning", "KEY_MIXSTREAM_DISTANCE_WIDTH_OFFSET"},   // 88
    {8103, 8103, "&ISensorController::doIaCmd_PanoTuning", "KEY_MIXSTREAM_DISTANCE_HEIGHT_OFFSET"},  // 89
    {8105, 8105, "&ISensorController::doIaCmd_PanoTuning", "KEY_MIXSTREAM_TYPE"},                    // 90
    {8000, 0, "NULL", "KEY_SCHEME_MODE"},                                                            // 91
    {8001, 0, "NULL", "KEY_SCHEME_START_HOUR"},                                                      // 92
    {8002, 0, "NULL", "KEY_SCHEME_START_MIN"},                                                       // 93
    {8003, 0, "NULL", "KEY_SCHEME_END_HOUR"},                                                        // 94
    {8004, 0, "NULL", "KEY_SCHEME_END_MIN"},                                                         // 95
    {10, 0, "NULL", "KEY_EMPTY1"},                                                                   // 96
    {11, 0, "NULL", "KEY_EMPTY2"},                                                                   // 97
    {13, 0, "NULL", "KEY_EMPTY3"},                                                                   // 98
    {1552, 1552, "&ISensorController::doIaCmd", "KEY_MF_POSITION"},                                  // 99
    {1568, 1568, "&ISensorController::doIaCmd", "KEY_MZ_POSITION"},                                  // 100
    {2432, 2432, "&ISensorController::doImageAdjust", "KEY_CAP_OFF_ADJ_DIRECTION"},                  // 101
    {2433, 2433, "&ISensorController::doIaCmd", "KEY_CAP_OFF_ADJ_STEP"},                             // 102
    {2434, 2434, "&ISensorController::doIaCmd", "KEY_CAP_OFF_ADJ_H_MIN"},                            // 103
    {2435, 2435, "&ISensorController::doIaCmd", "KEY_CAP_OFF_ADJ_H_MAX"},                            // 104
    {2436, 2436, "&ISensorController::doImageAdjust", "KEY_CAP_OFF_ADJ_H_CUR"},                      // 105
    {2437, 2437, "&ISensorController::doIaCmd", "KEY_CAP_OFF_ADJ_V_MIN"},                            // 106
    {2438, 2438, "&ISensorController::doIaCmd", "KEY_CAP_OFF_ADJ_V_MAX"},                            // 107
    {2439, 2439, "&ISensorController::doImageAdjust", "KEY_CAP_OFF_ADJ_V_CUR"},                      // 108
    {2497, 2464, "&ISensorController::doIaCmd_User", "KEY_SENSOR_FPS"},                              // 109
    {2512, 2512, "&ISensorController::doIaCmd", "KEY_FREEZE"},                                       // 110
    {2528, 2528, "&ISensorController::doIaCmd", "KEY_GAMMA"},                                        // 111
    {2560, 2560, "&ISensorController::doIaCmd", "KEY_DN_AF_MODE"},                                   // 112
    {8201, 8201, "&ISensorController::doIaCmd", "KEY_NONE_COLOR_MODE"},                              // 113
    {8202, 8202, "&ISensorController::doIaCmd", "KEY_DVE_MODE"},                                     // 114
    {8203, 8203, "&ISensorController::doIaCmd", "KEY_AUTO_TIME"},                                    // 115
    {8209, 8209, "&ISensorController::doIaCmd", "KEY_AUTO_TEMPR"},                                   // 116
    {8204, 8204, "&ISensorController::doIaCmd", "KEY_CONTROL_FFC_MODE"},                             // 117
    {8205, 8205, "&ISensorController::doIaCmd", "KEY_IMAGES_ADJUST"},                                // 118
    {8206, 8206, "&ISensorController::doIaCmd", "KEY_IMAGES_REGULATE"},                              // 119
    {8207, 8207, "&ISensorController::doIaCmd", "KEY_FOCUS_SPEED_LEVEL"},                            // 120
    {8208, 8208, "&ISensorController::doIaCmd", "KEY_DVE_TYPE"},                                     // 121
    {8211, 8211, "&ISensorController::doIaCmdShutter", "KEY_SHUTTER_ADJUST"},                        // 122
    {8212, 8212, "&ISensorController::doIaCmd_User", "KEY_BACKGROUND_ADJUST"},                       // 123
    {8217, 8217, "&ISensorController::doIaCmd", "KEY_TEMPERATURE_STRIP_SWITCH"},                     // 124
    {8231, 8231, "&ISensorController::doIaCmd_User", "IA_CMD_UI_SHUTTER_RESET"},                     // 125
    {9000, 9000, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_STITCH_DIST"},                  // 126
    {9001, 9001, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_SAVE"},                         // 127
    {9002, 9002, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_RESET"},                        // 128
    {9003, 9003, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_PREVIEW"},                      // 129
    {9004, 9004, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_ADJUST_EN"},                    // 130
    {9005, 9005, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_ID"},                           // 131
    {9101, 9101, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_ADJUST_EN_1"},                  // 132
    {9102, 9102, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_YAW_1"},                        // 133
    {9103, 9103, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_PITCH_1"},                      // 134
    {9104, 9104, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_ROLL_1"},                       // 135
    {9105, 9105, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_OFFSETX_1"},                    // 136
    {9106, 9106, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_OFFSETY_1"},                    // 137
    {9201, 9201, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_ADJUST_EN_2"},                  // 138
    {9202, 9202, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_YAW_2"},                        // 139
    {9203, 9203, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_PITCH_2"},                      // 140
    {9204, 9204, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_ROLL_2"},                       // 141
    {9205, 9205, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_OFFSETX_2"},                    // 142
    {9206, 9206, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_OFFSETY_2"},                    // 143
    {9301, 9301, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_ADJUST_EN_3"},                  // 144
    {9302, 9302, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_YAW_3"},                        // 145
    {9303, 9303, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_PITCH_3"},                      // 146
    {9304, 9304, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_ROLL_3"},                       // 147
    {9305, 9305, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_OFFSETX_3"},                    // 148
    {9306, 9306, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_OFFSETY_3"},                    // 149
    {9401, 9401, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_ADJUST_EN_4"},                  // 150
    {9402, 9402, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_YAW_4"},                        // 151
    {9403, 9403, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_PITCH_4"},                      // 152
    {9404, 9404, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_ROLL_4"},                       // 153
    {9405, 9405, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_OFFSETX_4"},                    // 154
    {9406, 9406, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_OFFSETY_4"},                    // 155
    {168, 0, "NULL", "KEY_IR_MODE_INTELL"},                                                          // 156
    {175, 0, "NULL", "KEY_WHITE_MODE_INTELL"},                                                       // 157
    {200, 0, "NULL", "KEY_IR_MANUAL_STRG_NEAR_INTELL"},                                              // 158
    {203, 0, "NULL", "KEY_WHITE_MANUAL_STRG_INTELL"},                                                // 159
    {224, 224, "&ISensorController::doIaCmd", "KEY_LIGHT_TYPE"},                                     // 160
    {2048, 2048, "&ISensorController::doIaCmd", "KEY_LDC_SWITCH"},                                   // 161
    {2064, 2064, "&ISensorController::doIaCmd", "KEY_LDC_STRG"},                                     // 162
    {772, 772, "&ISensorController::doIaCmd", "KEY_WB_RG"},                                          // 163
    {773, 773, "&ISensorController::doIaCmd", "KEY_WB_BG"},                                          // 164
};

// The keys without a map row, after the map's rows.
const u32 kKeysWithoutRow[] = {201, 202, 204, 205, 2370};

// The facts beside the map's columns, in plain numbers and words: every key with more than a map row.
struct ExpectedFacts {
    // May appear only once in kFacts. A catalogue key that is not listed at all is expected to
    // have the map-row flag and nothing else.
    u32 key;
    // Separated by blanks and read by flagsOf, in whatever order. "norow" is the one word that
    // takes something away: it drops the map-row flag that is otherwise added.
    const char* facts;  // words below; every map row also has "row"
    // The key at the other end of a light pair, 0 for none. The links run both ways: 161 names 168
    // and 168 names 161, with "second" marking the 168 side. A new pair therefore needs two
    // entries, each naming the other.
    u32 lightPartner = 0;
};
// Entries that leave out the last value get partner 0 from the default. "stored" is not the same
// as having no handler: 8000 has handler "NULL" in kRows but no entry here, and 168, 175, 200 and
// 203 have "NULL" too but are listed as light keys.
const ExpectedFacts kFacts[] = {
    {49, "range style", 0},
    {50, "range style", 0},
    {51, "range style", 0},
    {55, "range style", 0},
    {56, "range style", 0},
    {82, "range", 0},
    {1537, "range style lens", 0},
    {1536, "lens", 0},
    {1538, "lens", 0},
    {1539, "lens", 0},
    {1616, "lens", 0},
    {1570, "lens", 0},
    {1569, "lens", 0},
    {1553, "lens", 0},
    {1554, "lens", 0},
    {1584, "lens", 0},
    {1571, "lens", 0},
    {1552, "lens", 0},
    {1568, "lens", 0},
    {8001, "stored", 0},
    {8002, "stored", 0},
    {8003, "stored", 0},
    {8004, "stored", 0},
    {10, "stored", 0},
    {11, "stored", 0},
    {13, "stored", 0},
    {144, "daynight typed", 0},
    {145, "daynight", 0},
    {146, "daynight", 0},
    {149, "daynight", 0},
    {150, "daynight", 0},
    {151, "daynight", 0},
    {152, "daynight", 0},
    {160, "uncached", 0},
    {161, "uncached light", 168},
    {163, "uncached light budget", 200},
    {165, "uncached light", 201},
    {167, "uncached light budget", 202},
    {171, "light", 175},
    {172, "light", 203},
    {173, "light", 204},
    {174, "light", 205},
    {168, "light second", 161},
    {175, "light second", 171},
    {200, "light second", 163},
    {203, "light second", 172},
    {201, "norow light second", 165},
    {202, "norow light second", 167},
    {204, "norow light second", 173},
    {205, "norow light second", 174},
    {2368, "typed video"},
    {2369, "typed"},
    {112, "typed"},
    {113, "typed"},
    {128, "typed"},
    {130, "typed"},
    {2400, "typed"},
    {2401, "typed"},
    {2304, "typed"},
    {2305, "typed"},
    {2306, "typed"},
    {2307, "typed"},
    {2308, "typed"},
    {2309, "typed"},
    {2312, "typed"},
    {2313, "typed"},
    {2385, "typed video"},
    {2384, "typed video thermal-handler"},
    {2416, "video thermal-handler"},
    {8201, "video thermal-notice"},
    {8217, "video thermal-notice"},
    {2370, "norow video"},
    {190, "video"},
    {191, "video"},
    {192, "video"},
    {193, "video"},
    {2432, "video"},
    {2436, "video"},
    {2439, "video"},
    {8100, "video"},
    {8101, "video"},
    {8102, "video"},
    {8103, "video"},
    {8105, "video"},
    {9000, "video"},
    {9001, "video"},
    {9002, "video"},
    {9003, "video"},
    {9004, "video"},
    {9005, "video"},
    {9101, "video"},
    {9102, "video"},
    {9103, "video"},
    {9104, "video"},
    {9105, "video"},
    {9106, "video"},
    {9201, "video"},
    {9202, "video"},
    {9203, "video"},
    {9204, "video"},
    {9205, "video"},
    {9206, "video"},
    {9301, "video"},
    {9302, "video"},
    {9303, "video"},
    {9304, "video"},
    {9305, "video"},
    {9306, "video"},
    {9401, "video"},
    {9402, "video"},
    {9403, "video"},
    {9404, "video"},
    {9405, "video"},
    {9406, "video"},
};

// Builds the expected flag word from the texts in kFacts. "uncached light" gives the uncached,
// light-pair and map-row bits, while "norow light second" gives the light-pair and second bits
// without the map-row bit. Input without words yields the map-row bit alone, which is what the
// catalogue test expects for keys with no entry.
u32 flagsOf(const std::string& p_strFacts)
{
    // Built on the first call and kept for later ones, since the function runs for each catalogue
    // row. Flags of both name families go into the same u32, so a flag added to the catalogue
    // needs a word here before kFacts can express it.
    static const std::map<std::string, u32> s_words = {
        {"row", SENSOR_KEY_FLAG_MAP_ROW},
        {"stored", SENSOR_KEY_FLAG_STORED_ONLY},
        {"range", SENSOR_KEY_FLAG_HAS_RANGE},
        {"style", SENSOR_KEY_FLAG_STYLE_VALUE_STANDS},
        {"lens", SENSOR_KEY_FLAG_LENS_LOCKED},
        {"daynight", SENSOR_KEY_FLAG_DAY_NIGHT_SHARED},
        {"uncached", SENSOR_KEY_FLAG_UNCACHED_IR},
        {"light", SENSOR_KEY_FLAG_LIGHT_PAIR},
        {"budget", SENSOR_KEY_FLAG_IR_BUDGET},
        {"typed", SENSOR_KEY_FLAG_TYPED_ACCESSOR},
        {"video", SENSOR_KEY_FLAG_TO_VIDEO},
        {"second", KEY_FLAG_LIGHT_SECOND},
        {"thermal-handler", KEY_FLAG_THERMAL_HANDLER},
        {"thermal-notice", KEY_FLAG_THERMAL_NOTICE},
    };
    std::istringstream in(p_strFacts);
    u32 nFlags = 0;
    // Starts true so that kFacts need not repeat "row" in nearly every entry; only the five keys
    // in kKeysWithoutRow have to say otherwise.
    bool bRow = true;
    for (std::string word; in >> word;) {
        // Handled before the lookup because it has no bit of its own; without the continue it
        // would be reported as an unknown word.
        if ("norow" == word) {
            bRow = false;
            continue;
        }
        // An unknown or misspelt word fails the test and shows the word, but the failure does not
        // stop the function. The second check on the iterator is therefore needed, or the end
        // iterator would be dereferenced.
        const auto it = s_words.find(word);
        EXPECT_NE(s_words.end(), it) << word;
        if (it != s_words.end()) nFlags |= it->second;
    }
    return bRow ? nFlags | SENSOR_KEY_FLAG_MAP_ROW : nFlags;
}

// Walks the whole catalogue once and checks order, flags, light partner and lookup for each row,
// then goes through kFacts in the other direction. The second pass is needed because an entry in
// kFacts whose key is not in the catalogue would never be met by the first.
TEST(KeyCatalogueTest, EveryKeysFactsMatchTheIndependentCopy)
{
    // Fatal, as the loop below uses 165 as the border between kRows and kKeysWithoutRow and
    // indexes both by it.
    ASSERT_EQ(165u, g_nKeyCmdTableRows);
    // 165 map rows plus 5 further keys make 170. A longer catalogue would send the loop past the
    // end of kKeysWithoutRow, so a mismatch has to end the test here.
    ASSERT_EQ(165u + sizeof(kKeysWithoutRow) / sizeof(kKeysWithoutRow[0]), g_nKeyCatalogueRows);
    // Holds pointers into kFacts, which has static storage and so outlives the map.
    std::map<u32, const ExpectedFacts*> facts;
    // emplace keeps the first entry and returns false for a repeated key, so a second entry with
    // different facts is reported instead of being silently ignored.
    for (const ExpectedFacts& f : kFacts) EXPECT_TRUE(facts.emplace(f.key, &f).second) << "listed twice: " << f.key;
    for (u32 i = 0; i < g_nKeyCatalogueRows; ++i) {
        // One array serves both uses: the rows that go into the map come first and the keys
        // without a map row follow, so a new map row must be placed before that tail.
        const KeyCmdEntry& e = g_astKeyCmdTable[i];
        // Adds the row number and key name to each failure raised in this pass, since the checks
        // below print bare numbers.
        SCOPED_TRACE(testing::Message() << "row " << i << " " << e.key_name);
        if (i < 165) {
            EXPECT_EQ(kRows[i].key, e.key);
        } else {
            // Row 165 is compared with the first entry, 201, and row 169 with the last, 2370.
            EXPECT_EQ(kKeysWithoutRow[i - 165], e.key);
        }
        const auto it = facts.find(e.key);
        // Compares the complete flag word, so a flag too many in the catalogue fails just as a
        // missing one does.
        EXPECT_EQ(it == facts.end() ? flagsOf("") : flagsOf(it->second->facts), e.flags);
        EXPECT_EQ(it == facts.end() ? 0u : it->second->lightPartner, e.light_partner);
        // A command is named exactly when the row has one.
        EXPECT_EQ(0u == e.ia_cmd, std::string(e.ia_cmd_name).empty());
        // Compares addresses, not contents, which also shows that no key occurs twice: a lookup
        // can return only one of two rows with the same key, and the other row would fail here.
        EXPECT_EQ(&e, keyCatalogueRow(e.key));
    }
    // Every listed key is in the catalogue.
    for (const ExpectedFacts& f : kFacts) EXPECT_NE(nullptr, keyCatalogueRow(f.key)) << f.key;
}

// Covers the lookups that take a bare key or command number, including numbers the catalogue does
// not know. The lens check at the end tries both ends of the range and the numbers just outside,
// 1535 and 1617. The thirteen keys marked "lens" in kFacts all lie within that range, so a lens
// key numbered outside it would need the range and this test changed together.
TEST(KeyCatalogueTest, QueriesByKey)
{
    // None of the three is a key in the catalogue. Zero matters most, because it also stands for
    // "no command" and "no partner" in the rows.
    for (u32 nNoKey : {0u, 7777u, 0xffffffffu}) {
        EXPECT_EQ(nullptr, keyCatalogueRow(nNoKey));
        // With an empty mask no bit can be missing, so a plain mask test would answer true; the
        // answer for an unknown key has to be false because there is no row.
        EXPECT_FALSE(keyHasFlags(nNoKey, 0));
        // An unknown key comes back unchanged and not as 0, so a caller cannot tell from this
        // result whether the key exists.
        EXPECT_EQ(nNoKey, ispCommandOf(nNoKey));
    }
    // Key 49 has both flags and key 82 has only the range flag. The pair of checks shows that all
    // flags in the mask must be present, not just one of them.
    EXPECT_TRUE(keyHasFlags(49, SENSOR_KEY_FLAG_HAS_RANGE | SENSOR_KEY_FLAG_STYLE_VALUE_STANDS));
    EXPECT_FALSE(keyHasFlags(82, SENSOR_KEY_FLAG_HAS_RANGE | SENSOR_KEY_FLAG_STYLE_VALUE_STANDS));
    // The two keys marked "budget" name each other. Key 165 lies between them and is a light key
    // as well, but it has no budget flag and so gets 0.
    EXPECT_EQ(167u, irBudgetPartnerOf(163));
    EXPECT_EQ(163u, irBudgetPartnerOf(167));
    EXPECT_EQ(0u, irBudgetPartnerOf(165));
    // Commands: a row's own, the key itself for rows without a handler and for unknown keys.
    EXPECT_EQ(85u, ispCommandOf(83));
    // A key whose own row supplies a different number, unlike 8000 below, whose row holds command
    // 0 and which therefore falls back to the key.
    EXPECT_EQ(2464u, ispCommandOf(2497));
    EXPECT_EQ(8000u, ispCommandOf(8000));
    EXPECT_EQ(201u, ispCommandOf(201));
    // The command name is a text of its own. For key 2497 it differs from the key name
    // KEY_SENSOR_FPS, while for key 34 it is the same as the key name.
    EXPECT_STREQ("IA_CMD_SENSOR_FPS", keyCatalogueRow(2497)->ia_cmd_name);
    EXPECT_STREQ("KEY_BRIGHTNESS", keyCatalogueRow(34)->ia_cmd_name);
    // Lens lock: the commands from 1536 to 1616, key or not.
    for (u32 nCmd : {1535u, 1536u, 1606u, 1607u, 1616u, 1617u})
        EXPECT_EQ(nCmd >= 1536 && nCmd <= 1616, isLensLockedCommand(nCmd)) << nCmd;
}

// Translates the handler texts in kRows into real pointers, so that the map's func column can be
// checked along with its func_name column. A handler used by a new table row must be added here,
// otherwise the row test stops at the name it cannot find.
const std::map<std::string, SensorHandler>& handlersByName()
{
    // One shared object for all calls. The row test takes find() from one call and end() from
    // another, and iterators may only be compared when they belong to the same map, so returning a
    // copy would break it.
    static const std::map<std::string, SensorHandler> s_map = {
        {"NULL", nullptr},
        {"&ISensorController::doIaCmd", &ISensorController::doIaCmd},
        {"&ISensorController::doIaCmd_User", &ISensorController::doIaCmd_User},
        {"&ISensorController::doIaCmdShutter", &ISensorController::doIaCmdShutter},
        {"&ISensorController::doIoCrtl", &ISensorController::doIoCrtl},
        {"&ISensorController::test_debugParam", &ISensorController::test_debugParam},
        {"&ISensorController::doHwdr", &ISensorController::doHwdr},
        {"&ISensorController::doImageAdjust", &ISensorController::doImageAdjust},
        {"&ISensorController::doDIS", &ISensorController::doDIS},
        {"&ISensorController::doIaCmd_PanoTuning", &ISensorController::doIaCmd_PanoTuning},
        {"&ISensorController::doDNThr", &ISensorController::doDNThr},
        {"&ISensorController::doDNTime", &ISensorController::doDNTime},
        {"&ISensorController::doMirror", &ISensorController::doMirror},
        {"&ISensorController::doBeaway", &ISensorController::doBeaway},
    };
    return s_map;
}

// Gives each test a new controller with a freshly built map. Members are constructed in the order
// written, so root exists before c and is destroyed after it. Tests that call buildKeyCmdMap
// themselves are therefore doing a second build, and the release in TearDown applies to whatever
// map is current by then.
class KeyCmdMapTest : public ::testing::Test {
protected:
    FlashRoot root;
    ISensorController c;
    void SetUp() override { c.buildKeyCmdMap(); }
    void TearDown() override { c.releaseKeyCmdMap(); }
};

// Compares the five columns of each built row with kRows, position by position. Only the key name
// may be shortened: KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV is expected as
// KEY_MIXSTREAM_THERMAL_TO_VISION, which is 31 characters, and shorter names pass through substr
// unchanged. Handler names are compared whole, up to the 38 characters of the PanoTuning one.
TEST_F(KeyCmdMapTest, EveryRowMatchesTheTable)
{
    // Guards the fixed 165 used in the loops here and in the catalogue test; kRows has no stated
    // size, so a dropped line would otherwise lead to reads past its end.
    ASSERT_EQ(165u, sizeof(kRows) / sizeof(kRows[0]));
    ASSERT_EQ(165u, TA::keyCmdSum(c));
    const keycmd* map = TA::keyCmdMap(c);
    // Fatal because the loop dereferences the map straight away.
    ASSERT_NE(nullptr, map);
    for (u32 i = 0; i < 165; ++i) {
        const ExpectedRow& e = kRows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " " << e.key_name);
        EXPECT_EQ(e.key, map[i].key);
        EXPECT_EQ(e.ia_cmd, map[i].ia_cmd);
        EXPECT_STREQ(e.func_name, map[i].func_name);
        // Names longer than the field are cut to 31 characters.
        EXPECT_EQ(std::string(e.key_name).substr(0, 31), std::string(map[i].key_name));
        auto h = handlersByName().find(e.func_name);
        // Stops the test before the end iterator is dereferenced on the next line.
        ASSERT_NE(handlersByName().end(), h);
        // For rows named "NULL" the looked-up pointer is null, so this also demands that the map
        // has no handler there.
        EXPECT_TRUE(h->second == map[i].func);
    }
}

// Looks at the spare rows 165 to 169 behind the filled ones. The loop reads up to map[169], so it
// depends on the allocation made by the first build in SetUp; another buildKeyCmdMap call ahead of
// it could leave fewer rows to read.
TEST_F(KeyCmdMapTest, RowsBeyondTheTableStayZeroAndOutsideTheSearch)
{
    // The first build allocates the construction capacity of 170 rows.
    const keycmd* map = TA::keyCmdMap(c);
    keycmd zero;
    // Clears the bytes, padding included, because memcmp below compares padding too and an
    // ordinary initialisation need not set it.
    memset(static_cast<void*>(&zero), 0, sizeof(zero));
    for (u32 i = 165; i < 170; ++i) EXPECT_EQ(0, memcmp(&zero, &map[i], sizeof(zero))) << i;
    keycmd row;
    // The spare rows hold key 0. A search that ran over the whole allocation would match the first
    // of them and return 165, so -1 shows that it stops at the row count.
    EXPECT_EQ(-1, c.findFromKeyCmdMap(map, 0, row));
}

// Searches for chosen rows and checks both results: the position as return value and the row
// copied into the caller's object. The cases include the last row, 164, rows whose command differs
// from the key, and one without a handler.
TEST_F(KeyCmdMapTest, FindReturnsPositionAndCopiesTheRow)
{
    struct Case {
        u32 key;
        // The position in kRows as given by the numbers beside its rows, so inserting a row there
        // shifts the later cases here.
        int pos;
        // The row's own command without any fallback: 0 for key 8000, where ispCommandOf would
        // return 8000.
        u32 cmd;
        const char* func;
        const char* name;
    } cases[] = {
        {34, 1, 34, "&ISensorController::doIaCmd", "KEY_BRIGHTNESS"},
        {17, 20, 83, "&ISensorController::doIaCmd_User", "KEY_IRIS_UP"},
        {2497, 109, 2464, "&ISensorController::doIaCmd_User", "KEY_SENSOR_FPS"},
        {8000, 91, 0, "NULL", "KEY_SCHEME_MODE"},
        {9406, 155, 9406, "&ISensorController::doIaCmd_PanoTuning", "KEY_PANO_OFFSETY_4"},
        {773, 164, 773, "&ISensorController::doIaCmd", "KEY_WB_BG"},
    };
    for (const Case& k : cases) {
        keycmd row;
        // Fills the row with a non-zero pattern so that a field the search fails to copy cannot
        // pass by chance. With a zeroed row, the expected command 0 of key 8000 would match even
        // if nothing had been written.
        memset(static_cast<void*>(&row), 0x5a, sizeof(row));
        EXPECT_EQ(k.pos, c.findFromKeyCmdMap(TA::keyCmdMap(c), k.key, row)) << k.key;
        EXPECT_EQ(k.key, row.key);
        EXPECT_EQ(k.cmd, row.ia_cmd) << k.key;
        EXPECT_STREQ(k.func, row.func_name);
        EXPECT_STREQ(k.name, row.key_name);
    }
    keycmd row;
    // The loop above compares numbers and texts but not the handler pointer, so the null handler
    // of a "NULL" row is checked separately.
    c.findFromKeyCmdMap(TA::keyCmdMap(c), 8000, row);
    EXPECT_TRUE(nullptr == row.func);
}

// Runs a failing search at two debug levels. At level 5 nothing may be printed about it and at
// level 6 the message must appear, while the return value is -1 in both cases.
TEST_F(KeyCmdMapTest, MissingKeyTracesFromLevelSixAndLeavesTheRowAlone)
{
    for (int level : {5, 6}) {
        // Must come before the search, since the level in force during the captured call is what
        // decides whether the message is expected.
        setDebugFile(root, level);
        // Neither number is a key in the table. Zero is included because it is also the key value
        // of the unused rows.
        for (u32 key : {0u, 1u}) {
            keycmd row;
            // A marker that is not a key in the table and is not one of the searched values, so
            // either a copied row or a stored search key would change it.
            row.key = 777;
            // The search runs inside the capture, so its return value is checked there and its
            // output is looked at afterwards.
            std::string out = captureStdout([&] { EXPECT_EQ(-1, c.findFromKeyCmdMap(TA::keyCmdMap(c), key, row)); });
            EXPECT_EQ(777u, row.key);
            // Has to repeat the traced text exactly, spelling and line end included. It is
            // searched for as a part of the output, so other text around it does no harm.
            const std::string line = "cand not find key-cmd while key=" + std::to_string(key) + "\n";
            // Compares two truth values, which covers both levels in one line: at 5 the text must
            // be absent, at 6 it must be present.
            EXPECT_EQ(level > 5, std::string::npos != out.find(line)) << level << " " << out;
        }
    }
}

// Builds a second time on the same controller, when the row count is the 165 left by the first
// build and no longer the initial capacity. The count must neither grow nor shrink.
TEST_F(KeyCmdMapTest, RebuildKeepsTheRowCount)
{
    c.buildKeyCmdMap();  // the first map is released, m_nKeyCmdSum is 165 now
    EXPECT_EQ(165u, TA::keyCmdSum(c));
    keycmd row;
    // Key 773 is in the last row, the first one to be lost if the second build allocated or filled
    // one row too few.
    EXPECT_EQ(164, c.findFromKeyCmdMap(TA::keyCmdMap(c), 773, row));
}

// SetUp has already built a map, so the controller's row count is 165 although the map passed in
// is null. The search must therefore check the pointer itself and cannot rely on the count being
// 0.
TEST_F(KeyCmdMapTest, NoMapFindsNothing)
{
    keycmd row;
    // Key 34 is in the built map at position 1, so -1 can only come from the null argument and
    // shows that the search does not fall back to the controller's own map.
    EXPECT_EQ(-1, c.findFromKeyCmdMap(nullptr, 34, row));
}

}  // namespace
