// A key named by a request (in its path or its body), refused with the console's own line: a label of several
// keys is 400 and names them; a name nothing matches ("did you mean") and a key the channel's schemes lack are 404.
#pragma once

#include <string>

#include "HostTypes.h"
#include "HttpRoutes.h"

namespace sensorctl {
class Style;
}

namespace sensorctl::serve {

struct ServeState;

// The key p_strText names on the channel, by the adjusted style's labels; otherwise answers and returns false.
bool requestKey(ServeState& p_objState, int p_nChannel, const Style& p_objAdjusted, const std::string& p_strText,
                HttpResponse& p_objRes, u32& p_nKey);

}  // namespace sensorctl::serve
