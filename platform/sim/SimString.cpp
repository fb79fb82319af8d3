// String splitting.
#include "StringHandler.h"

// Appends the pieces to the vector without clearing it. Separators at the ends or side by side
// give empty pieces: "a,,b" split at "," gives "a", "", "b".
void StringHandler::split(const std::string& p_strText, std::vector<std::string>& p_vecOut, const std::string& p_strSep)
{
    // No separator: the text is one piece.
    if (p_strSep.empty()) {
        p_vecOut.push_back(p_strText);
        return;
    }
    size_t start = 0;
    for (;;) {
        size_t pos = p_strText.find(p_strSep, start);
        if (std::string::npos == pos) break;
        p_vecOut.push_back(p_strText.substr(start, pos - start));
        start = pos + p_strSep.size();
    }
    p_vecOut.push_back(p_strText.substr(start));
}
