#include "core/Suggest.h"

#include <algorithm>
#include <cctype>

namespace sensorctl {

namespace {

// Longer words are compared no further: a key or command name is short, and the table below is quadratic.
constexpr size_t kLongestWord = 64;

std::string folded(const std::string& p_strText)
{
    std::string strOut;
    for (unsigned char c : p_strText)
        if (!isspace(c)) strOut += static_cast<char>(tolower(c));
    return strOut;
}

// Edits between two words, a swap of neighbours counting as one.
size_t editDistance(const std::string& a, const std::string& b)
{
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1] ? 1 : 0)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

std::string closestName(const std::string& p_strWord, const std::vector<std::string>& p_vecCandidates)
{
    const std::string strWord = folded(p_strWord);
    if (strWord.empty() || strWord.size() > kLongestWord) return "";
    // One slip in a short word, about one in three letters in a longer one.
    const size_t nAllowed = std::max<size_t>(1, strWord.size() / 3);
    std::string strBest;
    size_t nBest = nAllowed + 1;
    for (const std::string& strCandidate : p_vecCandidates) {
        const std::string strFolded = folded(strCandidate);
        if (strFolded.size() > kLongestWord) continue;
        const size_t nDistance = editDistance(strWord, strFolded);
        if (nDistance < nBest) {
            nBest = nDistance;
            strBest = strCandidate;
        }
    }
    return strBest;
}

std::string didYouMean(const std::string& p_strWord, const std::vector<std::string>& p_vecCandidates)
{
    const std::string strName = closestName(p_strWord, p_vecCandidates);
    return strName.empty() ? "" : "; did you mean " + strName + "?";
}

}  // namespace sensorctl
