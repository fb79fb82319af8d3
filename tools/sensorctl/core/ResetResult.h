// What the console and the settings page's API say when a factory reset did not happen.
#pragma once

#include <string>

namespace sensorctl {

// The reason for a result of resetParameters other than 0, with the code; "" for 0.
std::string resetFailure(int p_nResult);

}  // namespace sensorctl
