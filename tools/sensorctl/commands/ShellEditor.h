// The shell's line editor on a terminal (libedit): completion of commands, keys and item labels, history kept
// in the user's home, Ctrl-C dropping the line being typed and Ctrl-D ending with a newline. Without a terminal
// lines come from standard input as they are.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace sensorctl {

struct ShellCompletions {
    std::vector<std::string> vecCommands;
    // Commands whose words are keys, and what follows a completed key: '=' for set, a blank for the others.
    std::vector<std::pair<std::string, char>> vecKeyCommands;
    std::vector<std::string> vecKeys;  // constant names and style labels
    // The item labels of the key a text names; empty when it names none or the key has no items.
    std::function<std::vector<std::string>(const std::string&)> fnItemLabels;
};

class ShellEditor {
public:
    ShellEditor(bool p_bInteractive, ShellCompletions p_stCompletions);
    ~ShellEditor();
    ShellEditor(const ShellEditor&) = delete;
    ShellEditor& operator=(const ShellEditor&) = delete;

    // The next line; false at the end of input (Ctrl-D on a terminal).
    bool next(std::string& p_strLine);

private:
    bool m_bInteractive;
    std::string m_strHistory;  // "" when the home is not writable
};

}  // namespace sensorctl
