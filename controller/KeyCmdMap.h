// The key catalogue: one row per key with every fact of it. Its first KEY_CMD_ROWS rows are the key-command
// table, in map order: the single place where a key meets its ISP command and its handler.
#pragma once

#include "SensorKeyInfo.h"
#include "SensorKeys.h"
#include "SensorTypes.h"

// Flags the controller keeps to itself, beside the public SENSOR_KEY_FLAG_... ones.
constexpr u32 KEY_FLAG_LIGHT_SECOND = 0x10000;     // the light pair's member used with light type 2
constexpr u32 KEY_FLAG_THERMAL_HANDLER = 0x20000;  // a thermal channel runs its handler without a map lookup
constexpr u32 KEY_FLAG_THERMAL_NOTICE = 0x40000;   // a thermal channel only tells the video module
constexpr u32 KEY_FLAGS_PUBLIC = 0xffff;

// ISP commands the zoom/focus lock drops (the heater and temperature reads among them).
constexpr u32 IA_CMD_LENS_LOCK_FIRST = KEY_AUTO_FOCUS_MODE;  // 1536
constexpr u32 IA_CMD_LENS_LOCK_LAST = KEY_LENS_RESET;        // 1616
constexpr bool isLensLockedCommand(u32 p_nCmd)
{
    return p_nCmd >= IA_CMD_LENS_LOCK_FIRST && p_nCmd <= IA_CMD_LENS_LOCK_LAST;
}

struct KeyCmdEntry {
    u32 key;
    u32 ia_cmd;
    SensorHandler func;  // null for keys that are only stored
    const char* key_name;
    const char* func_name;  // "&ISensorController::..." or "NULL"
    // The key's other facts.
    const char* ia_cmd_name;  // the command's constant; "" without a command
    u32 flags;                // SENSOR_KEY_FLAG_... | KEY_FLAG_...
    u32 light_partner;        // the other member of its light pair; 0 for none
};

// Every key: rows 0 to KEY_CMD_ROWS - 1 are the map in map order, keys without a map row follow.
extern const KeyCmdEntry g_astKeyCmdTable[];
extern const u32 g_nKeyCmdTableRows;   // the map's rows: KEY_CMD_ROWS
extern const u32 g_nKeyCatalogueRows;  // every row

// The key's catalogue row, or nullptr.
const KeyCmdEntry* keyCatalogueRow(u32 p_nKey);
// True when the key is in the catalogue with every bit of p_nFlags.
bool keyHasFlags(u32 p_nKey, u32 p_nFlags);
// The other key that shares the infrared power budget with p_nKey; 0 for none.
u32 irBudgetPartnerOf(u32 p_nKey);

// The ISP command the table gives a key; the key itself for keys without a row or handler.
u32 ispCommandOf(u32 p_nKey);

// Copies one table entry into a map row (names cut to their fields).
void fillKeyCmdRow(const KeyCmdEntry& p_stEntry, keycmd& p_stRow);
