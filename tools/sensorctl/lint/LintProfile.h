// lint's checks of a device profile, the way its author needs them:
// - machine information and module configuration readable, with a known device type and a module for the machine;
// - every base style and variant file parses (the variant files' several top-level blocks are their format);
// - in a base style: 8000 the first id/value element and 8001-8004 the second to fifth (the schedule window is
//   read from those positions), at most 170 id/value elements (the scheme rows hold no more), ids the key
//   catalogue knows with a map row, as stored-only or as a light pair's member (warning), no duplicate ids, combo items
//   with an index, defaults among their items and within min..max;
// - in a variant file: known operations (Modify, AddAfter, Delete) naming tabs that exist, Modify and AddAfter
//   carrying a tab, blocks with operations, condition fields that some module of moduleConfig.xml carries
//   (warning: else the block never applies), and the same element rules inside the tabs they bring.
#pragma once

#include <string>

#include "lint/LintReport.h"

namespace sensorctl {

// p_strDir: the profile's directory; messages name files under it as given.
LintReport lintProfile(const std::string& p_strDir);

}  // namespace sensorctl
