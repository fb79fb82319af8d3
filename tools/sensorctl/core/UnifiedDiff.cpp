/*
 * Compares two texts line by line and prints their differences as a unified diff. Both texts are
 * split into lines, a table of common-subsequence lengths turns them into one ordered script of
 * kept, removed and added lines, and that script is cut into hunks. Each script entry carries its
 * position in both texts, and the hunk headers and printed lines are taken from those positions.
 */
#include "core/UnifiedDiff.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace sensorctl {

namespace {

std::vector<std::string> splitLines(const std::string& p_strText)
{
    // An empty text gives no lines, and a closing newline adds no empty one: "a\nb\n" gives two.
    std::vector<std::string> vecLines;
    std::istringstream objIn(p_strText);
    std::string strLine;
    while (std::getline(objIn, strLine)) vecLines.push_back(strLine);
    return vecLines;
}

// One line of the edit script: ' ' kept, '-' only in FROM, '+' only in TO; with its line numbers (0-based).
struct Edit {
    char cKind;
    // For '+' this is the FROM line the addition stands before, and may equal the number of FROM
    // lines; nTo does the same for '-'.
    size_t nFrom;
    size_t nTo;
};

std::vector<Edit> editScript(const std::vector<std::string>& p_vecFrom, const std::vector<std::string>& p_vecTo)
{
    const size_t n = p_vecFrom.size(), m = p_vecTo.size();
    // Common prefix and suffix first: styles differ in few places, so the table stays small.
    size_t nPrefix = 0;
    while (nPrefix < n && nPrefix < m && p_vecFrom[nPrefix] == p_vecTo[nPrefix]) ++nPrefix;
    size_t nSuffix = 0;
    // The bounds keep the suffix out of the prefix: for FROM "a" and TO "a", "a" the prefix takes
    // 1 line, n - nPrefix is 0 and the suffix stays empty.
    while (nSuffix < n - nPrefix && nSuffix < m - nPrefix && p_vecFrom[n - 1 - nSuffix] == p_vecTo[m - 1 - nSuffix])
        ++nSuffix;
    const size_t a = n - nPrefix - nSuffix, b = m - nPrefix - nSuffix;
    // Entry (i, j) is the length of the longest common subsequence of the middle parts from i and
    // j to their ends. The extra row and column stay 0 and stand for an exhausted side; filling
    // backwards has the entries at i + 1 and j + 1 ready when they are read.
    std::vector<unsigned> vecLcs((a + 1) * (b + 1), 0);
    auto at = [&](size_t i, size_t j) -> unsigned& { return vecLcs[i * (b + 1) + j]; };
    for (size_t i = a; i-- > 0;)
        for (size_t j = b; j-- > 0;)
            at(i, j) = p_vecFrom[nPrefix + i] == p_vecTo[nPrefix + j] ? at(i + 1, j + 1) + 1
                                                                      : std::max(at(i + 1, j), at(i, j + 1));
    std::vector<Edit> vecEdits;
    for (size_t k = 0; k < nPrefix; ++k) vecEdits.push_back({' ', k, k});
    size_t i = 0, j = 0;
    // An unequal TO line is added when passing it leaves at least as long a common rest as passing
    // the FROM line. Once one side is used up, the other supplies what remains.
    while (i < a || j < b) {
        if (i < a && j < b && p_vecFrom[nPrefix + i] == p_vecTo[nPrefix + j]) {
            vecEdits.push_back({' ', nPrefix + i, nPrefix + j});
            ++i, ++j;
        } else if (j < b && (i == a || at(i, j + 1) >= at(i + 1, j))) {
            vecEdits.push_back({'+', nPrefix + i, nPrefix + j});
            ++j;
        } else {
            vecEdits.push_back({'-', nPrefix + i, nPrefix + j});
            ++i;
        }
    }
    for (size_t k = 0; k < nSuffix; ++k) vecEdits.push_back({' ', n - nSuffix + k, m - nSuffix + k});
    return vecEdits;
}

}  // namespace

std::string unifiedDiff(const std::string& p_strFrom, const std::string& p_strTo, const std::string& p_strFromLabel,
                        const std::string& p_strToLabel, int p_nContext)
{
    const std::vector<std::string> vecFrom = splitLines(p_strFrom), vecTo = splitLines(p_strTo);
    const std::vector<Edit> vecEdits = editScript(vecFrom, vecTo);
    const size_t nContext = static_cast<size_t>(p_nContext < 0 ? 0 : p_nContext);
    std::string strOut;
    size_t k = 0;
    while (k < vecEdits.size()) {
        if (' ' == vecEdits[k].cKind) {
            ++k;
            continue;
        }
        // A hunk: from nContext lines before this change to nContext lines after the last change that lies
        // within 2 x nContext kept lines of the one before it.
        const size_t nStart = k >= nContext ? k - nContext : 0;
        size_t nEnd = k;
        size_t nKept = 0;
        for (size_t q = k; q < vecEdits.size(); ++q) {
            if (' ' == vecEdits[q].cKind) {
                // With a context of 3, changes with 6 kept lines between them share a hunk, while
                // a 7th ends it. The next hunk's leading context then starts after this one's
                // trailing context, so no line is printed twice.
                if (++nKept > 2 * nContext) break;
            } else {
                nKept = 0;
                nEnd = q;
            }
        }
        const size_t nStop = std::min(vecEdits.size(), nEnd + 1 + nContext);
        size_t nFromCount = 0, nToCount = 0;
        for (size_t q = nStart; q < nStop; ++q) {
            if ('+' != vecEdits[q].cKind) ++nFromCount;
            if ('-' != vecEdits[q].cKind) ++nToCount;
        }
        // The labels are written with the first hunk only, so a script without changes returns "".
        if (strOut.empty()) strOut = "--- " + p_strFromLabel + "\n+++ " + p_strToLabel + "\n";
        // Positions become 1-based, except that a side with no lines in the hunk keeps the number
        // of the line before it: two lines added to an empty text give "-0,0 +1,2".
        const size_t nFromStart = vecEdits[nStart].nFrom + (nFromCount ? 1 : 0);
        const size_t nToStart = vecEdits[nStart].nTo + (nToCount ? 1 : 0);
        strOut += "@@ -" + std::to_string(nFromStart) + "," + std::to_string(nFromCount) + " +" +
                  std::to_string(nToStart) + "," + std::to_string(nToCount) + " @@\n";
        for (size_t q = nStart; q < nStop; ++q) {
            const Edit& e = vecEdits[q];
            strOut += e.cKind;
            strOut += '-' == e.cKind || ' ' == e.cKind ? vecFrom[e.nFrom] : vecTo[e.nTo];
            strOut += '\n';
        }
        k = nStop;
    }
    return strOut;
}

}  // namespace sensorctl
