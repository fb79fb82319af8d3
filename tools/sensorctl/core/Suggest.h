// "did you mean": the nearest of the names a word could have meant, for a mistyped command or key.
#pragma once

#include <string>
#include <vector>

namespace sensorctl {

// The candidate closest to p_strWord by edits (case and blanks do not count), when it is close enough to be
// a slip of the keyboard; "" otherwise.
std::string closestName(const std::string& p_strWord, const std::vector<std::string>& p_vecCandidates);
// "; did you mean NAME?" for closestName's answer, "" when there is none.
std::string didYouMean(const std::string& p_strWord, const std::vector<std::string>& p_vecCandidates);

}  // namespace sensorctl
