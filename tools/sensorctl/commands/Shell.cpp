// shell: a console on one session. Interactive (libedit: line editing, history, completion of commands and key
// names) or a script on standard input. Every command without a bring-up per line, the simulated camera's
// controls, and the built-ins channel N, help and quit. A bad line gets one line on standard error and the
// console goes on; the status is 0, or 1 if any line failed.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

#include "SensorKeyInfo.h"
#include "commands/ShellEditor.h"
#include "core/Command.h"
#include "core/Console.h"
#include "core/ExitCodes.h"
#include "core/ParseWords.h"
#include "core/Keys.h"
#include "core/Suggest.h"

namespace sensorctl {
namespace {

// runLine handles these words itself, before a line reaches the command parser; this list only
// feeds the completion.
const char* const kBuiltins[] = {"channel", "help", "quit", "exit"};

// Words separated by blanks; "..." and '...' keep blanks; '#' at the start of a word begins a comment.
bool splitWords(const std::string& p_strLine, std::vector<std::string>& p_vecWords, std::string& p_strError)
{
    std::string strWord;
    // Tells an empty quoted word from no word at all: "" sets the flag without adding a character,
    // so it still yields an empty word.
    bool bInWord = false;
    char cQuote = 0;
    for (char c : p_strLine) {
        // Inside quotes everything but the closing quote is taken as it is, including blanks, '#'
        // and the other kind of quote. The word does not end there: "a b"c gives the single word a
        // bc.
        if (0 != cQuote) {
            if (c == cQuote)
                cQuote = 0;
            else
                strWord += c;
            continue;
        }
        if ('"' == c || '\'' == c) {
            cQuote = c;
            bInWord = true;
        } else if (' ' == c || '\t' == c || '\r' == c) {
            if (bInWord) p_vecWords.push_back(strWord);
            strWord.clear();
            // '#' starts a comment only between words, so a#b stays one word while a #b gives just
            // a.
            bInWord = false;
        } else if ('#' == c && !bInWord) {
            break;
        } else {
            strWord += c;
            bInWord = true;
        }
    }
    if (0 != cQuote) {
        p_strError = "unterminated quote";
        return false;
    }
    // The last word has no blank after it to end it, so it is stored here.
    if (bInWord) p_vecWords.push_back(strWord);
    return true;
}

// The commands whose words are keys, and what completion puts after a key.
const std::pair<const char*, char> kKeyCommands[] = {{"get", ' '}, {"set", '='}, {"restore", ' '}, {"fail", ' '}};

class Shell {
public:
    // The options are copied, so "channel N" changes the shell's channel and not the caller's; the
    // session itself is shared.
    Shell(Context& p_objContext) : m_stOptions(p_objContext.options()), m_objSession(p_objContext.session()) {}

    int run()
    {
        m_objSession.bringUp(m_stOptions.nChannel);
        m_objSession.setIdleTimeScale(1.0);
        ShellEditor objSource(isatty(STDIN_FILENO), completions());
        // isp and notices show what the shell's commands caused, not the bring-up.
        sim::clearIspCalls();
        m_objSession.video(m_stOptions.nChannel).clearNotices();
        std::string strLine;
        int nLine = 0;
        while (objSource.next(strLine)) {
            ++nLine;
            if (!runLine(strLine, nLine)) break;
        }
        return m_bFailed ? kExitFailed : kExitOk;
    }

private:
    void fail(int p_nLine, const std::string& p_strText)
    {
        complain("line " + std::to_string(p_nLine) + ": " + p_strText);
        m_bFailed = true;
    }

    ShellCompletions completions()
    {
        ShellCompletions stCompletions;
        CLI::App objApp;
        stCompletions.vecCommands = CommandSet(objApp, true).names();
        for (const char* szBuiltin : kBuiltins) stCompletions.vecCommands.push_back(szBuiltin);
        for (const auto& objEntry : kKeyCommands)
            stCompletions.vecKeyCommands.emplace_back(objEntry.first, objEntry.second);
        const SensorKeyInfo* pRows = nullptr;
        const size_t nRows = sensorKeyCatalogue(&pRows);
        for (size_t i = 0; i < nRows; ++i) stCompletions.vecKeys.push_back(pRows[i].szName);
        auto pStyle = std::make_shared<Style>();
        try {
            Context objContext(m_stOptions, m_objSession);
            *pStyle = objContext.adjustedStyle();
            for (const StyleParam& stParam : pStyle->params())
                for (const std::string& strName : pStyle->namesOf(stParam)) stCompletions.vecKeys.push_back(strName);
        } catch (const std::exception&) {
            // Completion of labels is a convenience; the keys' names remain.
        }
        stCompletions.fnItemLabels = [pStyle](const std::string& p_strKey) {
            std::vector<std::string> vecLabels;
            try {
                if (const std::optional<u32> optKey = resolveKey(p_strKey, pStyle.get()))
                    if (const StyleParam* pParam = pStyle->param(*optKey))
                        for (const StyleItem& stItem : pParam->vecItems) vecLabels.push_back(stItem.strLabel);
            } catch (const ToolError&) {
                // A label of several keys: nothing to offer until the user names one.
            }
            return vecLabels;
        };
        return stCompletions;
    }

    // False when the shell should end.
    bool runLine(const std::string& p_strLine, int p_nLine)
    {
        std::vector<std::string> vecWords;
        std::string strError;
        if (!splitWords(p_strLine, vecWords, strError)) {
            fail(p_nLine, strError);
            return true;
        }
        if (vecWords.empty()) return true;
        if ("quit" == vecWords[0] || "exit" == vecWords[0]) return false;
        if ("channel" == vecWords[0]) {
            switchChannel(vecWords, p_nLine);
            return true;
        }
        CLI::App objApp("shell commands (also: channel [N], help, quit)", "");
        objApp.require_subcommand(1);
        objApp.fallthrough();
        GlobalOptions stLine = m_stOptions;
        addJsonOption(objApp, stLine.bJson);
        CommandSet objCommands(objApp, true);
        if ("help" == vecWords[0]) {
            sayText(objApp.help());
            return true;
        }
        const std::vector<std::string> vecNames = objCommands.names();
        if (std::find(vecNames.begin(), vecNames.end(), vecWords[0]) == vecNames.end() && '-' != vecWords[0][0]) {
            std::vector<std::string> vecCandidates = vecNames;
            vecCandidates.insert(vecCandidates.end(), std::begin(kBuiltins), std::end(kBuiltins));
            fail(p_nLine,
                 "unknown command '" + vecWords[0] + "' (help lists them)" + didYouMean(vecWords[0], vecCandidates));
            return true;
        }
        std::vector<std::string> vecArgs(vecWords.rbegin(), vecWords.rend());
        try {
            objApp.parse(vecArgs);
        } catch (const CLI::ParseError& e) {
            std::ostringstream objOut, objErr;
            objApp.exit(e, objOut, objErr);
            if (0 == e.get_exit_code()) {
                sayText(objOut.str());
            } else {
                const std::vector<CLI::App*> vecParsed = objApp.get_subcommands();
                // As on the command line, the line points to the command's help, with its options and an example.
                const std::string strCommand = vecParsed.empty() ? "" : vecParsed.front()->get_name();
                fail(p_nLine, parseErrorWords(e, strCommand) +
                                  (strCommand.empty() ? " (help lists them)" : " (see " + strCommand + " --help)"));
            }
            return true;
        }
        Context objContext(stLine, m_objSession);
        bool bComplained = false;
        if (kExitOk !=
            runCommand(objCommands.chosen(), objContext, "line " + std::to_string(p_nLine) + ": ", &bComplained)) {
            // A command that reported its own results (set: each key's) still gets its line named.
            if (!bComplained) {
                // Named by the command, not by an option before it (--json set ...).
                const auto itCommand =
                    std::find_if(vecWords.begin(), vecWords.end(), [](const std::string& w) { return '-' != w[0]; });
                fail(p_nLine, (itCommand != vecWords.end() ? *itCommand : vecWords[0]) + " failed");
            }
            m_bFailed = true;
        }
        return true;
    }

    void switchChannel(const std::vector<std::string>& p_vecWords, int p_nLine)
    {
        if (1 == p_vecWords.size()) {
            say("channel %d\n", m_stOptions.nChannel);
            return;
        }
        char* pEnd = nullptr;
        errno = 0;
        const long nChannel = strtol(p_vecWords[1].c_str(), &pEnd, 10);
        if (2 != p_vecWords.size() || p_vecWords[1].c_str() + p_vecWords[1].size() != pEnd || p_vecWords[1].empty()) {
            fail(p_nLine, "channel: expected one channel number");
            return;
        }
        // Never cut to an int: 4294967297 is no channel 1.
        if (0 != errno || nChannel < INT_MIN || nChannel > INT_MAX) {
            fail(p_nLine,
                 "channel: no channel " + p_vecWords[1] + " on device '" + m_objSession.profile().name() + "'");
            return;
        }
        try {
            m_objSession.bringUp(static_cast<int>(nChannel));
            m_stOptions.nChannel = static_cast<int>(nChannel);
        } catch (const ToolError& e) {
            fail(p_nLine, e.what());
        }
    }

    GlobalOptions m_stOptions;
    Session& m_objSession;
    bool m_bFailed = false;
};

CommandRun setup(CLI::App&)
{
    // The shell lasts as long as this call, and its result becomes the command's exit status.
    return [](Context& p_objContext) { return Shell(p_objContext).run(); };
}

}  // namespace

// Registered as one-shot only, because a shell is started from the command line and not from
// within another shell.
SENSORCTL_COMMAND({"shell",
                   "a console on one session: commands, then the simulated camera's controls; a script on "
                   "standard input, or interactive",
                   setup, CommandSpec::kOneShotOnly});

}  // namespace sensorctl
