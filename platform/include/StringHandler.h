// Host string helpers.
#pragma once

#include <sstream>
#include <string>
#include <vector>

class StringHandler {
public:
    // Appends the pieces of p_strText between occurrences of p_strSep, in order (empty pieces included).
    static void split(const std::string& p_strText, std::vector<std::string>& p_vecOut, const std::string& p_strSep);

    // One value extracted from the text as a stream does; T() when nothing converts.
    template <class T>
    static T str2type(const std::string& p_strText)
    {
        std::istringstream in(p_strText);
        T value = T();
        in >> value;
        return value;
    }
};
