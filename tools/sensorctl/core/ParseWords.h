// The command-line parser's refusals in the tool's own words: what was typed, and why it is not taken.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace sensorctl {

// One line for a refused command line: the value as typed (after its option, or after p_strCommand for an
// argument) and what was expected, instead of the parser's "Could not convert" or "Value x not in range" and
// its placeholder names; other refusals as the parser words them.
std::string parseErrorWords(const CLI::ParseError& p_objError, const std::string& p_strCommand);

// A number option read as the user writes numbers: 08 is eight and 010 ten, where the parser takes a leading 0
// for octal (refusing 08, reading 010 as eight); 0x... stays hexadecimal. Returns the option.
CLI::Option* decimal(CLI::Option* p_pOption);

}  // namespace sensorctl
