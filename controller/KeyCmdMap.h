// The key-command table: the single place where a key meets its ISP command and its handler.
#pragma once

#include "SensorTypes.h"

struct KeyCmdEntry {
    u32 key;
    u32 ia_cmd;
    SensorHandler func;  // null for keys that are only stored
    const char* key_name;
    const char* func_name;  // "&ISensorController::..." or "NULL"
};

// Rows 0 to KEY_CMD_ROWS - 1, in map order.
extern const KeyCmdEntry g_astKeyCmdTable[];
extern const u32 g_nKeyCmdTableRows;

// The ISP command the table gives a key; the key itself for keys without a row or handler.
u32 ispCommandOf(u32 p_nKey);

// Copies one table entry into a map row (names cut to their fields).
void fillKeyCmdRow(const KeyCmdEntry& p_stEntry, keycmd& p_stRow);
