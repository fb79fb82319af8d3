// Standard output carries only the command's answer. The library prints its traces (and a few summary lines)
// with printf on standard output; once the console is set up, that stream goes to standard error with
// --verbose and nowhere without, and answers are written to the saved original standard output.
#pragma once

#include <cstdio>
#include <string>

namespace sensorctl {

class Console {
public:
    // Once, after the command line is parsed and before the library is first called.
    static void setUp(bool p_bVerbose);
    // Where answers go: the original standard output (before setUp, stdout itself).
    static FILE* answer();
    // The original standard output for an interactive console's own prompt and line editing, which must reach
    // the terminal whatever becomes of the library's traces.
    static FILE* terminal() { return answer(); }
    static bool verbose();
    // Writes any pending answer and library output.
    static void flush();
};

// printf into the answer stream.
void say(const char* p_szFormat, ...) __attribute__((format(printf, 1, 2)));
void sayText(const std::string& p_strText);
// One line on standard error, prefixed "sensorctl: ".
void complain(const std::string& p_strLine);

}  // namespace sensorctl
