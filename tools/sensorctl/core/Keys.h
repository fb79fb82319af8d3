// Keys as the user names them: a number (34), a constant name (KEY_BRIGHTNESS, brightness with or without
// KEY_, any case) or a label of the adjusted style (Brightness). Names and flags come from the library's
// public key catalogue (SensorKeyInfo.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "HostTypes.h"

namespace sensorctl {

class Style;

// What the catalogue says about a key, in the tool's words.
struct KeyFacts {
    bool bKnown = false;       // the catalogue lists it
    std::string strName;       // KEY_BRIGHTNESS; "" when unknown
    bool bStoredOnly = false;  // kept in the scheme, never sent to the ISP
    bool bNoMapRow = false;    // no row in the key-command map
    bool bVideo = false;       // routed to the video module
};

KeyFacts keyFacts(u32 p_nKey);
// The constant name, or the number as text when the catalogue has none.
std::string keyName(u32 p_nKey);
// Every key the catalogue lists, ascending.
std::vector<u32> catalogueKeys();

// Resolves a key text; the style (adjusted) adds labels, also as the page writes them ("Start Hour") and
// qualified by group or tab ("SmartInfrared/NearLevel"). nullopt when nothing matches; a usage error naming
// every key when the label stands for several.
std::optional<u32> resolveKey(const std::string& p_strText, const Style* p_pStyle);
// As resolveKey, a usage error "unknown key 'TEXT'" (with a "did you mean") when nothing matches.
u32 requireKey(const std::string& p_strText, const Style* p_pStyle);

// The words list prints in its flags column and list --json in "flags".
std::vector<std::string> flagWords(const KeyFacts& p_stFacts, bool p_bHidden);

}  // namespace sensorctl
