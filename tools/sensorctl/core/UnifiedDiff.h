// A unified diff of two texts, line by line (longest common subsequence), with three lines of context.
#pragma once

#include <string>

namespace sensorctl {

// "" when the texts are equal; otherwise "--- FROM\n+++ TO\n" and @@ hunks.
std::string unifiedDiff(const std::string& p_strFrom, const std::string& p_strTo, const std::string& p_strFromLabel,
                        const std::string& p_strToLabel, int p_nContext = 3);

}  // namespace sensorctl
