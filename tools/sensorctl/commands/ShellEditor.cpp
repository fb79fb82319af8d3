#include "commands/ShellEditor.h"

#include <editline/readline.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "core/Console.h"

namespace sensorctl {
namespace {

const char* const kHistoryFile = ".sensorctl_history";
constexpr int kHistoryLines = 1000;

ShellCompletions g_stCompletions;
std::vector<std::string> g_vecCandidates;  // what the running completion offers

volatile sig_atomic_t g_bInterrupted = 0;

void onInterrupt(int)
{
    g_bInterrupted = 1;
}

// The editor's keys, read here so that Ctrl-C ends the wait: the line is then accepted and dropped by next().
int readKey(FILE* p_pIn)
{
    while (true) {
        if (g_bInterrupted) return '\n';
        unsigned char c = 0;
        const ssize_t n = read(fileno(p_pIn), &c, 1);
        if (1 == n) return c;
        if (0 == n || EINTR != errno) return EOF;
    }
}

char* nextCandidate(const char* p_szText, int p_nState)
{
    static size_t s_nNext = 0;
    if (0 == p_nState) s_nNext = 0;
    const size_t nLength = strlen(p_szText);
    while (s_nNext < g_vecCandidates.size()) {
        const std::string& strWord = g_vecCandidates[s_nNext++];
        if (0 == strncasecmp(strWord.c_str(), p_szText, nLength)) return strdup(strWord.c_str());
    }
    return nullptr;
}

std::vector<std::string> wordsOf(const std::string& p_strText)
{
    std::vector<std::string> vecWords;
    size_t nAt = 0;
    while (true) {
        nAt = p_strText.find_first_not_of(" \t", nAt);
        if (std::string::npos == nAt) break;
        const size_t nEnd = p_strText.find_first_of(" \t", nAt);
        vecWords.push_back(p_strText.substr(nAt, nEnd - nAt));
        if (std::string::npos == nEnd) break;
        nAt = nEnd;
    }
    return vecWords;
}

// The first word picks what the later ones complete from: keys for the commands that take them, an item label
// after "KEY=", nothing after any other command.
char** complete(const char* p_szText, int p_nStart, int)
{
    rl_attempted_completion_over = 1;
    rl_completion_append_character = ' ';
    const std::string strBefore(rl_line_buffer, static_cast<size_t>(p_nStart));
    const std::vector<std::string> vecWords = wordsOf(strBefore);
    g_vecCandidates.clear();
    if (vecWords.empty()) {
        g_vecCandidates = g_stCompletions.vecCommands;
    } else {
        const auto itCommand =
            std::find_if(g_stCompletions.vecKeyCommands.begin(), g_stCompletions.vecKeyCommands.end(),
                         [&](const auto& objEntry) { return objEntry.first == vecWords.front(); });
        if (itCommand == g_stCompletions.vecKeyCommands.end()) return nullptr;
        const bool bAfterEquals = !strBefore.empty() && '=' == strBefore.back();
        if (bAfterEquals) {
            // The key is the word before '=' (or the last entry of its comma list).
            std::string strKey = vecWords.back().substr(0, vecWords.back().size() - 1);
            strKey = strKey.substr(strKey.rfind(',') + 1);
            g_vecCandidates = g_stCompletions.fnItemLabels(strKey);
        } else {
            g_vecCandidates = g_stCompletions.vecKeys;
            rl_completion_append_character = itCommand->second;
        }
    }
    if (g_vecCandidates.empty()) return nullptr;
    return rl_completion_matches(p_szText, nextCandidate);
}

// The history file in the user's home, when the home is a directory this user may write and the file is a
// regular one or none yet (the editor would wait on a FIFO or a device, reading and writing alike).
std::string historyPath()
{
    const char* szHome = getenv("HOME");
    if (nullptr == szHome || '\0' == *szHome || 0 != access(szHome, W_OK | X_OK)) return "";
    const std::string strPath = std::string(szHome) + "/" + kHistoryFile;
    struct stat st;
    if (0 == stat(strPath.c_str(), &st) && !S_ISREG(st.st_mode)) return "";
    return strPath;
}

}  // namespace

ShellEditor::ShellEditor(bool p_bInteractive, ShellCompletions p_stCompletions) : m_bInteractive(p_bInteractive)
{
    if (!m_bInteractive) return;
    g_stCompletions = std::move(p_stCompletions);
    // Standard output now carries the library's traces (or nothing): the editor writes to the terminal.
    rl_instream = stdin;
    rl_outstream = Console::terminal();
    rl_attempted_completion_function = complete;
    // '=' and ',' end a word, so that "mirror=Hor" completes the label and "a,bri" the key.
    static char s_szBreaks[] = " \t\n\"'=,";
    rl_completer_word_break_characters = s_szBreaks;
    rl_basic_word_break_characters = s_szBreaks;
    rl_getc_function = readKey;
    rl_catch_signals = 0;
    using_history();
    stifle_history(kHistoryLines);
    m_strHistory = historyPath();
    if (!m_strHistory.empty()) read_history(m_strHistory.c_str());
}

ShellEditor::~ShellEditor() = default;

bool ShellEditor::next(std::string& p_strLine)
{
    if (!m_bInteractive) return static_cast<bool>(std::getline(std::cin, p_strLine));
    Console::flush();
    // Only while a line is typed: Ctrl-C during a command ends the session as the signal would.
    struct sigaction stOurs, stBefore;
    memset(&stOurs, 0, sizeof(stOurs));
    stOurs.sa_handler = onInterrupt;
    sigemptyset(&stOurs.sa_mask);
    g_bInterrupted = 0;
    while (true) {
        sigaction(SIGINT, &stOurs, &stBefore);
        char* szLine = readline("sensorctl> ");
        sigaction(SIGINT, &stBefore, nullptr);
        if (g_bInterrupted) {
            // The line typed so far is dropped; a fresh prompt follows.
            free(szLine);
            g_bInterrupted = 0;
            continue;
        }
        if (nullptr == szLine) {
            // Ctrl-D: the shell's end starts on a line of its own.
            fputs("\n", rl_outstream);
            fflush(rl_outstream);
            return false;
        }
        p_strLine = szLine;
        free(szLine);
        if (!p_strLine.empty()) {
            add_history(p_strLine.c_str());
            if (!m_strHistory.empty()) write_history(m_strHistory.c_str());
        }
        return true;
    }
}

}  // namespace sensorctl
