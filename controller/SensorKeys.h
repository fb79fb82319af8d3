/// @file
/// Parameter keys (the key-command table's vocabulary) and the ISP command numbers used beside them.
#pragma once

#include "HostTypes.h"

/// @name Keys with a row in the key-command table
/// @{
// clang-format off
/// Keys with a row in the key-command table (each named for what it controls).
constexpr u32 KEY__DDE_MANUAL_STRG                     = 8240;
// The numbers in this group identify records in text and on flash: a brightness of 50 reads
// (34,50) in the text form, and the raw KeyVal rows in files carry the same 34. Renumbering a key
// cuts it off from what is already saved: keyValFromFileAligned compares each record's key with
// the row's and returns -1 at the first difference, leaving the row as it was. The numbers must
// also stay distinct, since findKeyVal stops at the first match.
constexpr u32 KEY_BRIGHTNESS                           = 34;
constexpr u32 KEY_SATURATION                           = 2337;
constexpr u32 KEY_CONTRAST                             = 2353;
constexpr u32 KEY_SHARPNESS                            = 2321;
constexpr u32 KEY_METER_AREA                           = 96;
constexpr u32 KEY_EXPOSE_MODE                          = 16;
constexpr u32 KEY_MAX_SHUTTER                          = 49;
constexpr u32 KEY_FIX_SHUTTER                          = 50;
constexpr u32 KEY_MIN_SHUTTER                          = 51;
constexpr u32 KEY_TRAFFIC_LEVEL                        = 52;
constexpr u32 KEY_MIN_SHUTTER_NIGHT                    = 55;
constexpr u32 KEY_MAX_SHUTTER_NIGHT                    = 56;
constexpr u32 KEY_MAX_GAIN_NIGHT                       = 57;
constexpr u32 KEY_MAX_GAIN                             = 65;
constexpr u32 KEY_FIX_GAIN                             = 66;
constexpr u32 KEY_IRIS_SWITCH                          = 80;
constexpr u32 KEY_IRIS_SPEED                           = 81;
constexpr u32 KEY_IRIS_POSITION                        = 82;
// As a key, 83 is this one; as an ISP command, 83 is IA_CMD_IRIS_UP. The command for this key is
// IA_CMD_IRIS_SIZE, 85, so code must know which numbering a value belongs to before comparing it.
constexpr u32 KEY_IRIS_SIZE                            = 83;
// The two iris moves lie outside the run 80 to 83 and have commands of their own: key 17 pairs
// with command 83, key 18 with 84.
constexpr u32 KEY_IRIS_UP                              = 17;
constexpr u32 KEY_IRIS_DOWN                            = 18;
constexpr u32 KEY_WB_MODE                              = 768;
constexpr u32 KEY_R_GAIN                               = 770;
constexpr u32 KEY_B_GAIN                               = 771;
constexpr u32 KEY_DN_MODE                              = 144;
constexpr u32 KEY_DELAY                                = 147;
constexpr u32 KEY_IR_SWITCH                            = 160;
constexpr u32 KEY_IR_MODE                              = 161;
// Auto and manual alternate from near to far, the manual key being the auto key plus one: 162
// pairs with 163, 164 with 165, 166 with 167.
constexpr u32 KEY_IR_AUTO_STRG_NEAR                    = 162;
constexpr u32 KEY_IR_MANUAL_STRG_NEAR                  = 163;
constexpr u32 KEY_IR_AUTO_STRG_MEDIUM                  = 164;
constexpr u32 KEY_IR_MANUAL_STRG_MEDIUM                = 165;
constexpr u32 KEY_IR_AUTO_STRG_FAR                     = 166;
constexpr u32 KEY_IR_MANUAL_STRG_FAR                   = 167;
constexpr u32 KEY_IR_ANTI_OVEREXP                      = 155;
// The keys 170 to 174 each lie two above their ISP command: 170 pairs with 168, 171 with 169, and
// so on to 174 with 172. The key's number sent unchanged would name another command: 170 is
// IA_CMD_WHITE_MANUAL_STRG there, not the switch.
constexpr u32 KEY_WHITE_SWITCH                         = 170;
constexpr u32 KEY_WHITE_MODE                           = 171;
constexpr u32 KEY_WHITE_MANUAL_STRG                    = 172;
constexpr u32 KEY_WHITE_MANUAL_STRG_MEDIUM             = 173;
constexpr u32 KEY_WHITE_MANUAL_STRG_FAR                = 174;
constexpr u32 KEY_2D_NR_SWITCH                         = 2304;
constexpr u32 KEY_2D_NR_MODE                           = 2305;
constexpr u32 KEY_2D_NR_STRG_A                         = 2306;
constexpr u32 KEY_2D_NR_STRG_M                         = 2307;
constexpr u32 KEY_3D_NR_SWITCH                         = 2308;
constexpr u32 KEY_3D_NR_MODE                           = 2309;
// The 2D strengths follow their mode key directly (2305, then 2306 and 2307), but here 2310 and
// 2311 are skipped, so a 3D key cannot be computed from its 2D counterpart by a fixed offset.
constexpr u32 KEY_3D_NR_STRG_A                         = 2312;
constexpr u32 KEY_3D_NR_STRG_M                         = 2313;
constexpr u32 KEY_WDR_MODE                             = 2368;
// The next number, 2370, is taken by KEY_WDR_MODE_CHANGING, which has no row; a new key here must
// not reuse it.
constexpr u32 KEY_WDR_STRG                             = 2369;
constexpr u32 KEY_HLC_SWITCH                           = 112;
constexpr u32 KEY_HLC_STRG                             = 113;
constexpr u32 KEY_BLC_SWITCH                           = 128;
constexpr u32 KEY_BLC_MODE                             = 129;
constexpr u32 KEY_BLC_STRG                             = 130;
constexpr u32 KEY_ANTI_SHAKE_SWITCH                    = 2416;
constexpr u32 KEY_ANTI_SHAKE_STRG                      = 2417;
constexpr u32 KEY_DEFLG_SWITCH                         = 2400;
constexpr u32 KEY_DEFLG_STRG                           = 2401;
constexpr u32 KEY_IN_OUT_SIDE                          = 176;
constexpr u32 KEY_TEST_PARAM1                          = 190;
constexpr u32 KEY_TEST_PARAM2                          = 191;
constexpr u32 KEY_TEST_PARAM3                          = 192;
constexpr u32 KEY_TEST_PARAM4                          = 193;
constexpr u32 KEY_MIRROR                               = 2384;
constexpr u32 KEY_BEAWAY                               = 2385;
// The numbers 144 to 155 are spread over several places in this list: 147 is KEY_DELAY, 155 is
// KEY_IR_ANTI_OVEREXP, and 153 is the command IA_CMD_DN_STATE. Search the whole header before
// giving a new key a number in this range.
constexpr u32 KEY_DTN_THR                              = 145;
constexpr u32 KEY_NTD_THR                              = 146;
constexpr u32 KEY_DN_SENSITIVITY                       = 154;
constexpr u32 KEY_DTN_H                                = 149;
constexpr u32 KEY_DTN_M                                = 150;
constexpr u32 KEY_NTD_H                                = 151;
constexpr u32 KEY_NTD_M                                = 152;
constexpr u32 KEY_AUTO_FOCUS_MODE                      = 1536;
constexpr u32 KEY_AUTO_FOCUS_NEAR_LIMIT                = 1537;
constexpr u32 KEY_AUTO_FOCUS_SENSITIVITY               = 1538;
constexpr u32 KEY_AUTO_FOCUS_ONCE                      = 1539;
constexpr u32 KEY_LENS_RESET                           = 1616;
// Out has the higher number, 1570, and in the lower, 1569, whereas near and far focus below run
// upwards, 1553 then 1554.
constexpr u32 KEY_ZOOM_OUT                             = 1570;
constexpr u32 KEY_ZOOM_IN                              = 1569;
constexpr u32 KEY_FOCUS_NEAR                           = 1553;
constexpr u32 KEY_FOCUS_FAR                            = 1554;
constexpr u32 KEY_DIGITAL_ZOOM                         = 1584;
constexpr u32 KEY_MZOOM_SPEED                          = 1571;
constexpr u32 KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV = 8104;
constexpr u32 KEY_MIXSTREAM_DISTANCE                   = 8100;
constexpr u32 KEY_MIXSTREAM_DISTANCE_Y_OFFSET          = 8101;
constexpr u32 KEY_MIXSTREAM_DISTANCE_WIDTH_OFFSET      = 8102;
constexpr u32 KEY_MIXSTREAM_DISTANCE_HEIGHT_OFFSET     = 8103;
constexpr u32 KEY_MIXSTREAM_TYPE                       = 8105;
constexpr u32 KEY_SCHEME_MODE                          = 8000;
constexpr u32 KEY_SCHEME_START_HOUR                    = 8001;
constexpr u32 KEY_SCHEME_START_MIN                     = 8002;
constexpr u32 KEY_SCHEME_END_HOUR                      = 8003;
constexpr u32 KEY_SCHEME_END_MIN                       = 8004;
// These three count as rows in spite of their names; dropping one would put KEY_CMD_ROWS at odds
// with this group.
constexpr u32 KEY_EMPTY1                               = 10;
constexpr u32 KEY_EMPTY2                               = 11;
constexpr u32 KEY_EMPTY3                               = 13;
constexpr u32 KEY_MF_POSITION                          = 1552;
constexpr u32 KEY_MZ_POSITION                          = 1568;
constexpr u32 KEY_CAP_OFF_ADJ_DIRECTION                = 2432;
constexpr u32 KEY_CAP_OFF_ADJ_STEP                     = 2433;
constexpr u32 KEY_CAP_OFF_ADJ_H_MIN                    = 2434;
constexpr u32 KEY_CAP_OFF_ADJ_H_MAX                    = 2435;
constexpr u32 KEY_CAP_OFF_ADJ_H_CUR                    = 2436;
constexpr u32 KEY_CAP_OFF_ADJ_V_MIN                    = 2437;
constexpr u32 KEY_CAP_OFF_ADJ_V_MAX                    = 2438;
constexpr u32 KEY_CAP_OFF_ADJ_V_CUR                    = 2439;
// Pairs with the command IA_CMD_SENSOR_FPS, 2464. The number just below this key, 2496, is the
// command IA_CMD_CAMERA_VERSION.
constexpr u32 KEY_SENSOR_FPS                           = 2497;
constexpr u32 KEY_FREEZE                               = 2512;
constexpr u32 KEY_GAMMA                                = 2528;
constexpr u32 KEY_DN_AF_MODE                           = 2560;
constexpr u32 KEY_NONE_COLOR_MODE                      = 8201;
constexpr u32 KEY_DVE_MODE                             = 8202;
constexpr u32 KEY_AUTO_TIME                            = 8203;
constexpr u32 KEY_AUTO_TEMPR                           = 8209;
constexpr u32 KEY_CONTROL_FFC_MODE                     = 8204;
constexpr u32 KEY_IMAGES_ADJUST                        = 8205;
constexpr u32 KEY_IMAGES_REGULATE                      = 8206;
constexpr u32 KEY_FOCUS_SPEED_LEVEL                    = 8207;
constexpr u32 KEY_DVE_TYPE                             = 8208;
constexpr u32 KEY_SHUTTER_ADJUST                       = 8211;
constexpr u32 KEY_BACKGROUND_ADJUST                    = 8212;
constexpr u32 KEY_TEMPERATURE_STRIP_SWITCH             = 8217;
// Has the prefix of a command but stands among the keys with a row and is one of the 165 counted
// by KEY_CMD_ROWS, so a search for the KEY_ prefix misses it.
constexpr u32 IA_CMD_UI_SHUTTER_RESET                  = 8231;
constexpr u32 KEY_PANO_STITCH_DIST                     = 9000;
constexpr u32 KEY_PANO_SAVE                            = 9001;
constexpr u32 KEY_PANO_RESET                           = 9002;
constexpr u32 KEY_PANO_PREVIEW                         = 9003;
constexpr u32 KEY_PANO_ADJUST_EN                       = 9004;
constexpr u32 KEY_PANO_ID                              = 9005;
// From here to KEY_PANO_OFFSETY_4 a number is 9000 + 100 * suffix + field, with suffixes 1 to 4
// and fields 1 to 6 in the order listed. KEY_PANO_PITCH_3, for example, is 9000 + 300 + 3 = 9303.
// KEY_PANO_ADJUST_EN, 9004, has no suffix and is a separate key outside this pattern.
constexpr u32 KEY_PANO_ADJUST_EN_1                     = 9101;
constexpr u32 KEY_PANO_YAW_1                           = 9102;
constexpr u32 KEY_PANO_PITCH_1                         = 9103;
constexpr u32 KEY_PANO_ROLL_1                          = 9104;
constexpr u32 KEY_PANO_OFFSETX_1                       = 9105;
constexpr u32 KEY_PANO_OFFSETY_1                       = 9106;
constexpr u32 KEY_PANO_ADJUST_EN_2                     = 9201;
constexpr u32 KEY_PANO_YAW_2                           = 9202;
constexpr u32 KEY_PANO_PITCH_2                         = 9203;
constexpr u32 KEY_PANO_ROLL_2                          = 9204;
constexpr u32 KEY_PANO_OFFSETX_2                       = 9205;
constexpr u32 KEY_PANO_OFFSETY_2                       = 9206;
constexpr u32 KEY_PANO_ADJUST_EN_3                     = 9301;
constexpr u32 KEY_PANO_YAW_3                           = 9302;
constexpr u32 KEY_PANO_PITCH_3                         = 9303;
constexpr u32 KEY_PANO_ROLL_3                          = 9304;
constexpr u32 KEY_PANO_OFFSETX_3                       = 9305;
constexpr u32 KEY_PANO_OFFSETY_3                       = 9306;
constexpr u32 KEY_PANO_ADJUST_EN_4                     = 9401;
constexpr u32 KEY_PANO_YAW_4                           = 9402;
constexpr u32 KEY_PANO_PITCH_4                         = 9403;
constexpr u32 KEY_PANO_ROLL_4                          = 9404;
constexpr u32 KEY_PANO_OFFSETX_4                       = 9405;
constexpr u32 KEY_PANO_OFFSETY_4                       = 9406;
// The same 168 is IA_CMD_WHITE_SWITCH when read as a command.
constexpr u32 KEY_IR_MODE_INTELL                       = 168;
constexpr u32 KEY_WHITE_MODE_INTELL                    = 175;
constexpr u32 KEY_IR_MANUAL_STRG_NEAR_INTELL           = 200;
constexpr u32 KEY_WHITE_MANUAL_STRG_INTELL             = 203;
constexpr u32 KEY_LIGHT_TYPE                           = 224;
constexpr u32 KEY_LDC_SWITCH                           = 2048;
constexpr u32 KEY_LDC_STRG                             = 2064;
constexpr u32 KEY_WB_RG                                = 772;
// Last of the 165 constants in this group, the value of KEY_CMD_ROWS: adding or removing a row
// means changing that count too.
constexpr u32 KEY_WB_BG                                = 773;
// clang-format on
/// @}

/// @name Second members of the light pairs without a row of their own
/// @{

/// Second members of the light pairs without a row of their own.
constexpr u32 KEY_IR_MANUAL_STRG_MEDIUM_INTELL = 201;
// Medium is the near key plus one and far is plus two: 200 leads to 201 and 202, and likewise 203
// to 204 and 205.
constexpr u32 KEY_IR_MANUAL_STRG_FAR_INTELL = 202;
constexpr u32 KEY_WHITE_MANUAL_STRG_MEDIUM_INTELL = 204;
constexpr u32 KEY_WHITE_MANUAL_STRG_FAR_INTELL = 205;
/// @}

/// Video-module notice that a WDR mode change begins (0) and has ended (1); no table row.
constexpr u32 KEY_WDR_MODE_CHANGING = 2370;

/// @name ISP commands of keys whose command is not the key's own number
/// @{

/// ISP commands of keys whose command is not the key's own number (each named for what it controls).
constexpr u32 IA_CMD_IRIS_UP = 83;
constexpr u32 IA_CMD_IRIS_DOWN = 84;
constexpr u32 IA_CMD_IRIS_SIZE = 85;
constexpr u32 IA_CMD_WHITE_SWITCH = 168;
constexpr u32 IA_CMD_WHITE_MODE = 169;
// The commands 170, 171 and 172 are also the numbers of KEY_WHITE_SWITCH, KEY_WHITE_MODE and
// KEY_WHITE_MANUAL_STRG. Translate from key to command once only: key 174 gives command 172, which
// taken for a key again would give 170.
constexpr u32 IA_CMD_WHITE_MANUAL_STRG = 170;
constexpr u32 IA_CMD_WHITE_MANUAL_STRG_MEDIUM = 171;
constexpr u32 IA_CMD_WHITE_MANUAL_STRG_FAR = 172;
constexpr u32 IA_CMD_SENSOR_FPS = 2464;
/// @}

/// @name ISP commands without a key of their own
/// @{

/// ISP commands without a key of their own (each named for what it controls).
constexpr u32 IA_CMD_DN_STATE = 153;
// If the ISP lists one of these numbers as dynamic, keyval_correct looks for a record with it and,
// finding none, logs a notice and moves on. A new key with the same number would be matched there
// instead.
constexpr u32 IA_CMD_IR_LED_INFO = 178;
constexpr u32 IA_CMD_EXPOSURE_STRATEGY = 225;
constexpr u32 IA_CMD_HEAT_STATUS = 1606;
constexpr u32 IA_CMD_TEMP_VALUE = 1607;
constexpr u32 IA_CMD_PTZ_RUN_STATE = 1632;
constexpr u32 IA_CMD_AF_STATISTIC = 1648;
constexpr u32 IA_CMD_CAMERA_VERSION = 2496;
constexpr u32 IA_CMD_SENSOR_CHECK = 2816;
/// @}

/// Exposure mode the ISP needs before an iris move or an iris position.
constexpr int IA_EXPOSE_MODE_IRIS = 3;

/// Number of rows of the key-command map (the catalogue's first rows).
constexpr u32 KEY_CMD_ROWS = 165;
