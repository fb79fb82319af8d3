// Internal to the simulated camera: state shared between its source files.
#pragma once

#include <string>

namespace sim {
namespace detail {
// The flash root as set ("" = real root), without a trailing slash.
std::string root();
}  // namespace detail
}  // namespace sim
