// The command layer: global options, the context a command runs in, and the registry through which each
// command file adds its CLI11 subcommand. A command file defines one CommandSpec and registers it with
// SENSORCTL_COMMAND; main (one-shot) and the shell (one line at a time, on one session) build their parsers
// from the registry, so a command added in any directory (serve/, check/) appears in both.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ISensorController.h"
#include "core/FlashRoot.h"
#include "core/Profile.h"
#include "core/Session.h"
#include "core/Style.h"

namespace sensorctl {

struct GlobalOptions {
    std::string strDevice = "plain";
    std::string strRoot;  // "" = a temporary root
    bool bForceRoot = false;  // take a kept root that another user owns or may write
    int nChannel = 1;
    std::string strTime;  // "HH:MM" fixes the simulated clock; "" = the real local time
    bool bJson = false;
    bool bVerbose = false;
};

// Adds -d/--device, -r/--root, -c/--channel, -t/--time, -j/--json and -v/--verbose to a parser.
void addGlobalOptions(CLI::App& p_objApp, GlobalOptions& p_stOptions);
// Only -j/--json, as a shell line takes it.
void addJsonOption(CLI::App& p_objApp, bool& p_bJson);

// What a command works on. Everything is made on first use, in order: the profile (found and checked), the
// channel checked against it, the session (flash root laid), the channel brought up.
class Context {
public:
    explicit Context(const GlobalOptions& p_stOptions);
    // A context for one shell line: the shell's session, channel and output mode.
    Context(const GlobalOptions& p_stOptions, Session& p_objSession);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const GlobalOptions& options() const { return m_stOptions; }
    bool json() const { return m_stOptions.bJson; }
    int channel() const { return m_stOptions.nChannel; }
    bool inShell() const { return nullptr == m_pOwnSession && nullptr != m_pSession; }

    const Profile& profile();
    Session& session();
    ISensorController& controller();  // the chosen channel, brought up
    sim::VideoModule& video();
    // The chosen channel's adjusted style (getUIStyleFile), read once per context.
    const Style& adjustedStyle();

    // A key as the user names it: number or constant name first, the adjusted style's labels only when needed
    // (reading the style queries the ISP's lists). A usage error when nothing matches.
    u32 key(const std::string& p_strText);

    // The command run in this context may change the flash: a kept root is held from its session on.
    void holdRoot() { m_bHoldRoot = true; }

    // Prints a JSON answer: indented for a one-shot command, one line per document in the shell.
    void printJson(const nlohmann::json& p_objAnswer) const;

private:
    GlobalOptions m_stOptions;
    std::unique_ptr<Profile> m_pProfile;
    bool m_bHoldRoot = false;
    std::unique_ptr<RootLock> m_pRootLock;  // the user's --root, held until the session on it has ended
    std::unique_ptr<Session> m_pOwnSession;
    Session* m_pSession = nullptr;
    std::unique_ptr<Style> m_pStyle;
};

using CommandRun = std::function<int(Context&)>;

struct CommandSpec {
    std::string strName;
    std::string strHelp;
    // Adds the command's options and arguments to its subcommand and returns what runs it with them.
    std::function<CommandRun(CLI::App&)> fnSetup;
    enum Where { kEverywhere, kOneShotOnly, kShellOnly } eWhere = kEverywhere;
    // A command that may change the flash holds a kept root for its process (see RootLock); one that only
    // reads it (or works on a copy or roots of its own) runs beside a serve or shell on the same root.
    enum Flash { kChangesFlash, kReadsFlash } eFlash = kChangesFlash;
};

void registerCommand(CommandSpec p_stSpec);
// Registered commands by name.
std::vector<CommandSpec> registeredCommands();

// The subcommands of one parser and what each runs.
class CommandSet {
public:
    // Each subcommand's help ends with the global options (one-shot) and the command's example.
    CommandSet(CLI::App& p_objApp, bool p_bShell);
    // The runner of the subcommand that the last parse chose; empty when none.
    CommandRun chosen() const;
    std::vector<std::string> names() const;

private:
    std::vector<std::pair<CLI::App*, std::shared_ptr<CommandRun>>> m_vecCommands;
};

// Runs a command, turning ToolError and other exceptions into one line on standard error (after p_strWhere,
// e.g. "line 3: ") and an exit status. *p_pbComplained tells whether that line was written.
int runCommand(const CommandRun& p_fnRun, Context& p_objContext, const std::string& p_strWhere = "",
               bool* p_pbComplained = nullptr);

// One line on standard error (after p_strWhere); with --json also {"error": TEXT} on standard output.
void reportError(bool p_bJson, const std::string& p_strWhere, const std::string& p_strError);

struct CommandRegistration {
    explicit CommandRegistration(CommandSpec p_stSpec) { registerCommand(std::move(p_stSpec)); }
};

}  // namespace sensorctl

#define SENSORCTL_CONCAT2(a, b) a##b
#define SENSORCTL_CONCAT(a, b) SENSORCTL_CONCAT2(a, b)
// At namespace scope in a command file: SENSORCTL_COMMAND({"name", "help", setup});
#define SENSORCTL_COMMAND(...)                                                   \
    static const ::sensorctl::CommandRegistration SENSORCTL_CONCAT(s_objCommand, \
                                                                   __LINE__)(::sensorctl::CommandSpec __VA_ARGS__)
