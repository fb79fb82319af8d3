#include "core/ParseWords.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <sstream>
#include <vector>

namespace sensorctl {
namespace {

bool isNumber(const std::string& p_strText)
{
    if (p_strText.empty()) return false;
    char* pEnd = nullptr;
    strtod(p_strText.c_str(), &pEnd);
    return pEnd == p_strText.c_str() + p_strText.size();
}

// "{day,night}" -> "day or night"; "{a,b,c}" -> "a, b or c".
std::string choices(const std::string& p_strSet)
{
    std::string strList = p_strSet.substr(1, p_strSet.size() - 2);
    const size_t nLast = strList.rfind(',');
    if (std::string::npos != nLast) strList.replace(nLast, 1, " or ");
    std::string strOut;
    for (char c : strList) strOut += (',' == c) ? std::string(", ") : std::string(1, c);
    return strOut;
}

}  // namespace

CLI::Option* decimal(CLI::Option* p_pOption)
{
    // A transform runs before the option's checks (its range) and its conversion. No regular expression: the
    // text may be a shell line's megabyte.
    return p_pOption->transform(CLI::Validator(
        [](std::string& p_strText) {
            const size_t nSign = !p_strText.empty() && ('+' == p_strText[0] || '-' == p_strText[0]) ? 1 : 0;
            const bool bDigits =
                p_strText.size() > nSign && std::string::npos == p_strText.find_first_not_of("0123456789", nSign);
            if (bDigits) {
                // Keep the last digit of an all-zero text.
                const size_t nFirst = std::min(p_strText.find_first_not_of('0', nSign), p_strText.size() - 1);
                p_strText.erase(nSign, nFirst - nSign);
            }
            return std::string();
        },
        "", "decimal"));
}

std::string parseErrorWords(const CLI::ParseError& p_objError, const std::string& p_strCommand)
{
    const std::string strWhat = p_objError.what();
    // std::regex recurses once per character: a long value (a shell line may be a megabyte) overflowed the stack.
    // Such a text is passed on as the parser words it; the line that prints it cuts it.
    constexpr size_t kLongestRead = 1024;
    if (strWhat.size() > kLongestRead) return strWhat;
    std::smatch objMatch;
    // The parser's texts are fixed words around the name and the value; anything else passes unchanged.
    static const std::regex kConvert(R"(^Could not convert: (\S+) = (.*)$)");
    static const std::regex kRange(R"(^(\S+): Value (.*) not in range (\S+) to (\S+)$)");
    static const std::regex kMember(R"(^(\S+): (.*) not in (\{.*\})$)");
    // An option is named as typed; an argument's placeholder (N, STATE) is no word the user typed: its command is.
    const auto typed = [&p_strCommand](const std::string& p_strName, const std::string& p_strValue) {
        const bool bOption = !p_strName.empty() && '-' == p_strName[0];
        return (bOption || p_strCommand.empty() ? p_strName : p_strCommand) + " " + p_strValue;
    };
    if (std::regex_match(strWhat, objMatch, kConvert))
        return typed(objMatch[1].str(), objMatch[2].str()) + ": not a number";
    if (std::regex_match(strWhat, objMatch, kRange)) {
        const std::string strValue = objMatch[2].str();
        return typed(objMatch[1].str(), strValue) + ": " + (isNumber(strValue) ? "outside " : "not a number, ") +
               objMatch[3].str() + " to " + objMatch[4].str() + (isNumber(strValue) ? "" : " expected");
    }
    if (std::regex_match(strWhat, objMatch, kMember))
        return typed(objMatch[1].str(), objMatch[2].str()) + ": expected " + choices(objMatch[3].str());
    // The parser lists the words it did not expect last first: they are said in the order they were typed.
    static const std::regex kExtras(R"(^(The following arguments? (?:were|was) not expected: )(.*)$)");
    if (std::regex_match(strWhat, objMatch, kExtras)) {
        std::istringstream objWords(objMatch[2].str());
        std::vector<std::string> vecWords{std::istream_iterator<std::string>(objWords),
                                          std::istream_iterator<std::string>()};
        std::string strTyped;
        for (auto it = vecWords.rbegin(); it != vecWords.rend(); ++it) strTyped += (strTyped.empty() ? "" : " ") + *it;
        return objMatch[1].str() + strTyped;
    }
    return strWhat;
}

}  // namespace sensorctl
