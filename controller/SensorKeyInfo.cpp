// The public view of the key catalogue: its rows without the handlers and the controller's own flags.
#include "SensorKeyInfo.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "KeyCmdMap.h"

namespace {

// Built once, on the first call, and unchanged afterwards, so the row pointers the lookups hand
// out stay valid. Row i here mirrors row i of g_astKeyCmdTable.
const std::vector<SensorKeyInfo>& rows()
{
    static const std::vector<SensorKeyInfo> s_vecRows = [] {
        std::vector<SensorKeyInfo> vecRows;
        vecRows.reserve(g_nKeyCatalogueRows);
        for (u32 i = 0; i < g_nKeyCatalogueRows; ++i) {
            const KeyCmdEntry& e = g_astKeyCmdTable[i];
            vecRows.push_back(SensorKeyInfo{e.key, e.key_name, e.ia_cmd, e.ia_cmd_name, e.flags & KEY_FLAGS_PUBLIC});
        }
        return vecRows;
    }();
    return s_vecRows;
}

const char* const kKeyPrefix = "KEY_";

struct FlagName {
    u32 nFlag;
    const char* szName;
};
// A flag without an entry here gets "" from sensorKeyFlagName.
const FlagName kFlagNames[] = {
    {SENSOR_KEY_FLAG_MAP_ROW, "map-row"},         {SENSOR_KEY_FLAG_STORED_ONLY, "stored-only"},
    {SENSOR_KEY_FLAG_HAS_RANGE, "has-range"},     {SENSOR_KEY_FLAG_STYLE_VALUE_STANDS, "style-value-stands"},
    {SENSOR_KEY_FLAG_LENS_LOCKED, "lens-locked"}, {SENSOR_KEY_FLAG_DAY_NIGHT_SHARED, "day-night-shared"},
    {SENSOR_KEY_FLAG_UNCACHED_IR, "uncached-ir"}, {SENSOR_KEY_FLAG_LIGHT_PAIR, "light-pair"},
    {SENSOR_KEY_FLAG_IR_BUDGET, "ir-budget"},     {SENSOR_KEY_FLAG_TYPED_ACCESSOR, "typed-accessor"},
    {SENSOR_KEY_FLAG_TO_VIDEO, "to-video"},
};

}  // namespace

const SensorKeyInfo* sensorKeyInfo(u32 p_nKey)
{
    const KeyCmdEntry* pRow = keyCatalogueRow(p_nKey);
    if (nullptr == pRow) return nullptr;
    // The row's offset in g_astKeyCmdTable serves as the index into rows(), so rows() must neither
    // skip nor reorder entries.
    return &rows()[static_cast<size_t>(pRow - g_astKeyCmdTable)];
}

const SensorKeyInfo* sensorKeyInfoByName(const char* p_szName)
{
    if (nullptr == p_szName || '\0' == *p_szName) return nullptr;
    const size_t nPrefix = strlen(kKeyPrefix);
    for (const SensorKeyInfo& stRow : rows()) {
        if (0 == strcasecmp(p_szName, stRow.szName)) return &stRow;
        // The prefix test keeps the offset inside the name: "brightness" matches "KEY_BRIGHTNESS"
        // from its fifth character, while a name without the prefix matches only in full.
        if (0 == strncmp(stRow.szName, kKeyPrefix, nPrefix) && 0 == strcasecmp(p_szName, stRow.szName + nPrefix))
            return &stRow;
    }
    return nullptr;
}

size_t sensorKeyCatalogue(const SensorKeyInfo** p_ppRows)
{
    // A null p_ppRows is accepted, for callers that want only the count.
    if (p_ppRows) *p_ppRows = rows().data();
    return rows().size();
}

const char* sensorKeyFlagName(u32 p_nFlag)
{
    // Compares the whole value, not bits: 0x0002 gives "stored-only", but the combination 0x0003
    // gives "".
    for (const FlagName& stName : kFlagNames)
        if (stName.nFlag == p_nFlag) return stName.szName;
    return "";
}
