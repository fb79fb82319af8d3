// The walk's results as a table per channel with a summary line, or as JSON with every finding.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "check/CheckResult.h"

namespace sensorctl {
namespace check {

std::string reportText(const CheckReport& p_objReport);
nlohmann::json reportJson(const CheckReport& p_objReport);
// "N passed, N warnings, N failed" of one channel.
std::string summaryLine(const ChannelReport& p_objChannel);

}  // namespace check
}  // namespace sensorctl
