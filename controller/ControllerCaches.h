// What one controller keeps so as not to search or parse again: key positions in its rows and key-command map,
// and what parsing its styles gave, each valid while what it was drawn from stays the same.
#pragma once

#include <string>
#include <vector>

#include "KeyPositionIndex.h"
#include "ParsedStyleCache.h"

struct ControllerCaches {
    // One per scheme row (the factory row last), and the key-command map's.
    std::vector<KeyPositionIndex> vecRows;
    KeyPositionIndex objKeyCmdMap;
    // The merged style for getUIStyleFile and the factory set.
    ParsedStyleCache objMergedStyle;
    // The maximum shutter getAllParameters found in the merged style file, and the file's text then.
    bool bListingKnown = false;
    std::string strListingStyle;
    int nListingMaxShutter = 0;
    // From init to uinit the channel holds the debug file's watcher.
    bool bHoldsDebugWatch = false;
};
