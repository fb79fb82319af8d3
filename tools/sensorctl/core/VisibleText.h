// Text from outside (a profile's labels, a request, the command line) on its way to a terminal: control
// characters and bytes that are no UTF-8 are shown escaped, so that none of them acts on the terminal.
#pragma once

#include <string>

namespace sensorctl {

// Bytes of the well-formed UTF-8 sequence at p_nAt (1 for ASCII), 0 when none starts there: a stray
// continuation byte, an overlong form, a surrogate, a value beyond U+10FFFF or a sequence cut by the end.
size_t utf8SequenceLength(const std::string& p_strText, size_t p_nAt);

// The text with C0 and C1 control characters and DEL as \u001b, \u009b (newline and tab kept) and each byte of
// malformed UTF-8 as \xff. Text that is already clean comes back unchanged, JSON included.
std::string visibleText(const std::string& p_strText);

// Words longer than this are cut in an error line.
constexpr size_t kMaxShownWord = 80;

// An error line as shown: visibleText, with every run of more than kMaxShownWord bytes without a blank (a
// pasted value, say) cut to its start and its length in bytes.
std::string shownLine(const std::string& p_strLine);

}  // namespace sensorctl
