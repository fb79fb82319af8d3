// The answers of list, get, set and status as JSON, shared by --json, the settings page's API and check.
// Text output is drawn from the same documents.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ISensorController.h"
#include "core/Session.h"
#include "core/Style.h"

namespace sensorctl {

// The current scheme's records, in row order (getAllParameters).
std::vector<KeyVal> currentRecords(ISensorController& p_objController);

// Whether the key has a record in the channel's schemes. Every scheme of a channel holds the same keys, so a key
// without one is no parameter of the channel: the controller would answer a set with success and keep nothing.
// Read from the saved scheme file where there is one: listing the live row lets the ISP correct its values.
bool isSchemeParameter(Session& p_objSession, int p_nChannel, u32 p_nKey);
// Why such a key is refused: "not a parameter of this channel's schemes".
extern const char* const kNotSchemeParameter;
// The usage error every command gives such a key: "KEY: not a parameter of this channel's schemes".
void requireSchemeParameter(Session& p_objSession, int p_nChannel, u32 p_nKey);

// list: one object per key of the current scheme, in row order:
//   {key, name, value, label, type, default, min, max, items: [{index, label}], tab, rule, flags: [...]}
// label..items and tab where the adjusted style gives them (none for an element the adjustment removed); rule where a
// rule beyond the style binds the key (the infrared power budget); flags: stored-only, no-map-row, hidden, removed (the
// adjusted style dropped its element), video. Hidden elements are left out unless p_bAll.
nlohmann::json listParameters(Session& p_objSession, int p_nChannel, const Style& p_objAdjusted, bool p_bAll);

// get: [{key, name, value}] as the controller answers; a key it cannot read has "error" instead of "value".
nlohmann::json getParameters(ISensorController& p_objController, const std::vector<u32>& p_vecKeys);

// The words of a command line with comma lists opened: "brightness,contrast" is two ("a,,b" and a trailing
// comma are usage errors).
std::vector<std::string> splitCommaLists(const std::vector<std::string>& p_vecWords);

struct Assignment {
    u32 nKey;
    long nValue;
};

// "KEY=VALUE": the key as resolveKey takes it, the value a number or an item label of the key's style element.
// A usage error says what is wrong with the text.
Assignment parseAssignment(const std::string& p_strText, const Style& p_objAdjusted);

// The usage error for a value the adjusted style does not allow ("" when it allows it).
std::string refusal(const Assignment& p_stAssignment, const Style& p_objAdjusted);

// set: checks every key against the current scheme and every value against the adjusted style first (a refusal
// is a usage error and nothing is applied; p_bForce lets values through, never keys), then applies each with saving in
// the current scheme of the channel and flushes unless p_bNoFlush. A failure carries its cause in words.
//   {results: [{key, name, value, result, ok, error?}], flush: {result, ok, error?} | null, ok}
nlohmann::json setParameters(Session& p_objSession, int p_nChannel, const Style& p_objAdjusted,
                             const std::vector<Assignment>& p_vecAssignments, bool p_bForce, bool p_bNoFlush);

// The scheme mode (KEY_SCHEME_MODE in row 0) by name and back.
const char* schemeModeName(int p_nMode);               // normal, schedule, daynight; "unknown" otherwise
int schemeModeFromText(const std::string& p_strText);  // -1 when not a mode
// The scheme mode in force: row 0's value (from memory when row 0 is current, else from its file).
int schemeMode(Session& p_objSession, int p_nChannel);
// Sets the scheme mode: scheme 0, which holds it, is made current, the mode kept there and saved to flash.
// True when the set and the save both took.
bool setSchemeMode(ISensorController& p_objController, int p_nMode);

// status: {device_type, device, hardware_model, hardware_code, module_id, detail, channel, camera_id (the library's
// channel number), channels,
//   thermal,
//   lens_id, light_type, initialised, scheme, schemes, mode, mode_value, auto_switch, windows: [{scheme, start,
//   end, valid}], day_night, would_choose, reason, lpr_regime, zoom_ratio, clock}
nlohmann::json status(Session& p_objSession, int p_nChannel);

}  // namespace sensorctl
