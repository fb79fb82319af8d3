// The walk of one key of a channel's factory set: its default against the allowed values, every allowed
// value (or min, middle and max) set, read back, carried to the ISP or the video module, saved, and read back
// after a new bring-up; a value outside the allowed ones; revert, restore and a scheme switch away and back.
// The walk leaves the key at its factory value on flash.
#pragma once

#include "check/CheckResult.h"
#include "check/CheckRig.h"
#include "core/Style.h"

namespace sensorctl {
namespace check {

struct KeyWalkContext {
    CheckRig& rig;
    const Style& style;  // the channel's adjusted style (for the light type a light-pair key needs)
    u32 nScheme;         // the user scheme the walk works on
    bool bWindowKey;     // one of the scheme's four window records: a value may make the window invalid
    u32 nFactory;        // the key's value in the factory row
};

Row walkKey(KeyWalkContext& p_objCtx, const StyleParam& p_objParam);

// The values the walk sets: every item, else min, middle and max, else 0 and 1 for a switch; empty when the
// parameter declares no allowed values (a hidden placeholder).
std::vector<int> allowedValues(const StyleParam& p_objParam);
// A list parameter: its items are the allowed values, even when the ISP's adjustment left none.
bool isList(const StyleParam& p_objParam);

}  // namespace check
}  // namespace sensorctl
