/*
 * Keeps the list of commands, puts them on a CLI11 parser and runs the chosen one. CommandSet
 * calls each command's setup, which declares options and returns the function to run; after
 * parsing, chosen() picks that function and runCommand calls it with a Context. The Context finds
 * the profile, session and style only when first asked and then keeps them, so a command pays only
 * for what it uses. Exceptions thrown anywhere below end in runCommand, which turns them into a
 * report and an exit code.
 */
#include "core/Command.h"

#include <algorithm>

#include "core/Console.h"
#include "core/ExitCodes.h"
#include "core/Keys.h"
#include "core/VisibleText.h"
#include "core/ParseWords.h"

namespace sensorctl {

namespace {

// A static inside the function is built on first use, so a registration made while other files'
// globals are still being initialised finds a ready vector.
std::vector<CommandSpec>& registry()
{
    static std::vector<CommandSpec> s_vecCommands;
    return s_vecCommands;
}

}  // namespace

namespace {

struct GlobalOptionText {
    const char* szNames;  // CLI11's "-d,--device"
    const char* szValue;  // what follows it in the help; "" for a flag
    const char* szHelp;
};

// The global options in one table: the parser takes their names and words, every COMMAND --help lists them.
const GlobalOptionText kGlobalOptions[] = {
    {"-d,--device", "NAME|DIR", "device profile: a name of devices/ or a profile directory (default plain)"},
    {"-r,--root", "DIR",
     "the camera's flash: laid from the profile when missing or empty, then kept between runs "
     "(default: a temporary root removed at exit)"},
    {"--force-root", "", "take a --root that another user owns or that others may write (refused by default)"},
    {"-c,--channel", "N", "camera channel, from 1 (default 1)"},
    {"-t,--time", "HH:MM", "fix the simulated local time, HH:MM (default: the real time)"},
    {"-j,--json", "", "answer as one JSON document"},
    {"-v,--verbose", "", "show the library's console traces (on standard error)"},
};

// These names are row numbers of kGlobalOptions and must keep its order. The assertion compares
// only the count, so two swapped rows would compile and give options each other's names and help.
enum GlobalOptionRow { kDevice, kRoot, kForceRoot, kChannel, kTime, kJson, kVerbose };
static_assert(sizeof(kGlobalOptions) / sizeof(kGlobalOptions[0]) == kVerbose + 1, "one row per global option");

// The one example of each command, shown by its --help: the words after "sensorctl".
const std::pair<const char*, const char*> kExamples[] = {
    {"check", "check --device thermal-mono --keys 34,2384"},
    {"day", "day --curve storm --set 8000=2 147=5 --compare 8000=2 147=60 --svg storm.svg"},
    {"debug", "debug 6"},
    {"demo", "demo --device dome"},
    {"dn", "dn night"},
    {"fail", "fail brightness --result -5"},
    {"files", "files"},
    {"get", "get brightness,contrast Gamma"},
    {"isp", "isp"},
    {"lint", "lint devices/plain"},
    {"list", "list --all"},
    {"mode", "mode schedule --auto on"},
    {"notices", "notices"},
    {"pass", "pass"},
    {"reset", "reset --yes"},
    {"restore", "restore brightness"},
    {"revert", "revert"},
    {"scheme", "scheme 1"},
    {"serve", "serve --port 8080"},
    {"set", "set brightness=70,contrast=40 mirror=Horizontal"},
    {"shell", "shell < tour.script"},
    {"status", "status --time 07:59"},
    {"style", "style --diff --adjusted"},
    {"time", "time 07:59"},
};

// In the shell the global options are left out and the example drops the leading "sensorctl". A
// command without a row in kExamples simply gets no example.
std::string commandFooter(const std::string& p_strCommand, bool p_bShell)
{
    std::string strFooter;
    if (!p_bShell) {
        strFooter += "Global options (before or after the command):\n";
        for (const GlobalOptionText& stRow : kGlobalOptions) {
            // "-d,--device" as "-d, --device"; a long name alone under the long names.
            std::string strNames = '-' == stRow.szNames[1] ? std::string("    ") + stRow.szNames
                                                            : std::string(stRow.szNames).replace(2, 1, ", ");
            if ('\0' != stRow.szValue[0]) strNames += std::string(" ") + stRow.szValue;
            // A row has to fit 255 characters with its newline; snprintf would cut a longer one
            // and run it into the next row.
            char szLine[256];
            snprintf(szLine, sizeof(szLine), "  %-24s %s\n", strNames.c_str(), stRow.szHelp);
            strFooter += szLine;
        }
        strFooter += "\n";
    }
    for (const auto& objExample : kExamples)
        if (p_strCommand == objExample.first)
            strFooter += std::string("Example:\n  ") + (p_bShell ? "" : "sensorctl ") + objExample.second + "\n";
    return strFooter;
}

}  // namespace

// CLI11 keeps references to the fields of p_stOptions and fills them while parsing, so the
// structure must outlive the parser's use.
void addGlobalOptions(CLI::App& p_objApp, GlobalOptions& p_stOptions)
{
    const auto text = [](GlobalOptionRow eRow) { return kGlobalOptions[eRow].szHelp; };
    p_objApp.add_option(kGlobalOptions[kDevice].szNames, p_stOptions.strDevice, text(kDevice));
    p_objApp.add_option(kGlobalOptions[kRoot].szNames, p_stOptions.strRoot, text(kRoot));
    p_objApp.add_flag(kGlobalOptions[kForceRoot].szNames, p_stOptions.bForceRoot, text(kForceRoot));
    decimal(p_objApp.add_option(kGlobalOptions[kChannel].szNames, p_stOptions.nChannel, text(kChannel)));
    p_objApp.add_option(kGlobalOptions[kTime].szNames, p_stOptions.strTime, text(kTime));
    p_objApp.add_flag(kGlobalOptions[kJson].szNames, p_stOptions.bJson, text(kJson));
    p_objApp.add_flag(kGlobalOptions[kVerbose].szNames, p_stOptions.bVerbose, text(kVerbose));
}

// Offers --json alone, under the same names and help as the global option, for a parser that
// should not take the others.
void addJsonOption(CLI::App& p_objApp, bool& p_bJson)
{
    p_objApp.add_flag(kGlobalOptions[kJson].szNames, p_bJson, kGlobalOptions[kJson].szHelp);
}

Context::Context(const GlobalOptions& p_stOptions) : m_stOptions(p_stOptions) {}

// Works on a session that someone else owns: m_pSession only points at it and it must outlive this
// Context. The profile is copied from it, so strDevice is not looked up.
Context::Context(const GlobalOptions& p_stOptions, Session& p_objSession)
    : m_stOptions(p_stOptions), m_pProfile(std::make_unique<Profile>(p_objSession.profile())), m_pSession(&p_objSession)
{
}

Context::~Context() = default;

const Profile& Context::profile()
{
    if (!m_pProfile) m_pProfile = std::make_unique<Profile>(Profile::find(m_stOptions.strDevice));
    return *m_pProfile;
}

// The first call builds the session and later calls return the same one. With a borrowed session
// the root and time options are not looked at here. The order of the steps matters, since what is
// refused early leaves nothing behind on disk.
Session& Context::session()
{
    if (nullptr != m_pSession) return *m_pSession;
    const Profile& objProfile = profile();
    // A channel the device lacks is refused before any root or file is made for it.
    objProfile.requireChannel(m_stOptions.nChannel);
    // The time is parsed before the session exists, so a mistyped --time fails without a root
    // having been laid, but it can be applied only once there is a session to set.
    std::optional<std::pair<int, int>> optClock;
    if (!m_stOptions.strTime.empty()) {
        optClock = parseClock(m_stOptions.strTime);
        if (!optClock) throw usageError("--time " + m_stOptions.strTime + ": not a time HH:MM from 00:00 to 23:59");
    }
    m_pOwnSession = std::make_unique<Session>(objProfile, m_stOptions.strRoot, m_stOptions.bForceRoot);
    // Before any camera comes up on it: the session has only checked or laid the root so far.
    if (m_bHoldRoot && !m_pOwnSession->temporaryRoot())
        m_pRootLock = std::make_unique<RootLock>(m_pOwnSession->root());
    m_pSession = m_pOwnSession.get();
    if (optClock) m_pSession->setClock(optClock->first, optClock->second);
    return *m_pSession;
}

ISensorController& Context::controller()
{
    return session().bringUp(m_stOptions.nChannel);
}

sim::VideoModule& Context::video()
{
    return session().video(m_stOptions.nChannel);
}

// The first call brings the channel up and parses its style; the result is then kept, so later
// changes to the controller's style do not show in this Context. m_pStyle is set only after a
// parse without error, which means a failed call is tried anew the next time.
const Style& Context::adjustedStyle()
{
    if (!m_pStyle) {
        std::string strError;
        auto pStyle = std::make_unique<Style>(Style::parse(controller().getUIStyleFile(), &strError));
        // Without it there is nothing to list or check values against: say so rather than answer nothing.
        if (!strError.empty())
            throw failure("channel " + std::to_string(channel()) +
                          " has no UI style: the library refused the profile's style (lint or --verbose says why)");
        m_pStyle = std::move(pStyle);
    }
    return *m_pStyle;
}

// The first attempt does without a style, so a text it can resolve never brings the camera up.
// Only what is left over needs adjustedStyle(), and may therefore fail because the channel has no
// style.
u32 Context::key(const std::string& p_strText)
{
    if (const std::optional<u32> optKey = resolveKey(p_strText, nullptr)) return *optKey;
    return requireKey(p_strText, &adjustedStyle());
}

void Context::printJson(const nlohmann::json& p_objAnswer) const
{
    // A stray byte of a profile's label is replaced, not a reason to answer nothing.
    sayText(p_objAnswer.dump(inShell() ? -1 : 2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

void registerCommand(CommandSpec p_stSpec)
{
    registry().push_back(std::move(p_stSpec));
}

// Sorts a copy by name, because the order in which separate files register is not fixed and the
// help should not depend on it.
std::vector<CommandSpec> registeredCommands()
{
    std::vector<CommandSpec> vecCommands = registry();
    std::sort(vecCommands.begin(), vecCommands.end(),
              [](const CommandSpec& a, const CommandSpec& b) { return a.strName < b.strName; });
    return vecCommands;
}

// Commands meant only for the other place are not added at all, so the parser does not know their
// names. The parser must outlive this set, which keeps pointers to its subcommands.
CommandSet::CommandSet(CLI::App& p_objApp, bool p_bShell)
{
    for (const CommandSpec& stSpec : registeredCommands()) {
        if (p_bShell ? CommandSpec::kOneShotOnly == stSpec.eWhere : CommandSpec::kShellOnly == stSpec.eWhere) continue;
        CLI::App* pSub = p_objApp.add_subcommand(stSpec.strName, stSpec.strHelp);
        pSub->footer(commandFooter(stSpec.strName, p_bShell));
        // Setup runs for every command added, not only the one typed, so it should do no more than
        // declare options; the work belongs in the function it returns.
        CommandRun fnRun = stSpec.fnSetup(*pSub);
        if (CommandSpec::kChangesFlash == stSpec.eFlash)
            fnRun = [fnRun](Context& p_objContext) {
                p_objContext.holdRoot();
                return fnRun(p_objContext);
            };
        m_vecCommands.emplace_back(pSub, std::make_shared<CommandRun>(std::move(fnRun)));
    }
}

// An empty CommandRun comes back when no subcommand was parsed, so the caller has to test it
// before running it.
CommandRun CommandSet::chosen() const
{
    for (const auto& objEntry : m_vecCommands)
        if (objEntry.first->parsed()) return *objEntry.second;
    return CommandRun();
}

std::vector<std::string> CommandSet::names() const
{
    std::vector<std::string> vecNames;
    for (const auto& objEntry : m_vecCommands) vecNames.push_back(objEntry.first->get_name());
    return vecNames;
}

// The flag starts as true and is cleared only at the very end, so it is also right when an
// exception leaves early. A ToolError brings its own exit code; other standard exceptions give
// kExitFailed.
int runCommand(const CommandRun& p_fnRun, Context& p_objContext, const std::string& p_strWhere, bool* p_pbComplained)
{
    if (nullptr != p_pbComplained) *p_pbComplained = true;
    try {
        const int nExit = p_fnRun(p_objContext);
        // Flushing inside the try lets an exception from writing the output be reported like a
        // failure of the command itself.
        Console::flush();
        if (nullptr != p_pbComplained) *p_pbComplained = false;
        return nExit;
    } catch (const ToolError& e) {
        reportError(p_objContext.json(), p_strWhere, e.what());
        return e.exitCode();
    } catch (const std::exception& e) {
        reportError(p_objContext.json(), p_strWhere, e.what());
        return kExitFailed;
    }
}

// With --json the error goes out twice: as a one-line document without p_strWhere, and as the
// usual complaint with it in front.
void reportError(bool p_bJson, const std::string& p_strWhere, const std::string& p_strError)
{
    // A script reading --json answers gets a document on standard output whatever happened.
    if (p_bJson)
        sayText(nlohmann::json{{"error", shownLine(p_strError)}}.dump(-1, ' ', false,
                                                                      nlohmann::json::error_handler_t::replace) +
                "\n");
    complain(p_strWhere + p_strError);
}

}  // namespace sensorctl
