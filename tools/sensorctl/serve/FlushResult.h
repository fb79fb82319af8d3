// The result codes of flush in words, for the page's Save button and the API's answer.
#pragma once

#include <string>

namespace sensorctl::serve {

// "" for 0; otherwise what the code says is wrong with the current scheme's time window.
std::string flushRefusal(int p_nResult);

}  // namespace sensorctl::serve
