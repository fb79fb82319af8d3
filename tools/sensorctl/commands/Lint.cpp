// lint [DIR]: checks a device profile (default: the --device profile) with FILE:LINE:COL messages.
#include "core/Command.h"
#include "core/Console.h"
#include "core/ExitCodes.h"
#include "lint/LintProfile.h"

namespace sensorctl {
namespace {

CommandRun setup(CLI::App& p_objSub)
{
    // Shared with the lambda because the option is parsed after setup() returns; it stays empty
    // when no DIR is given.
    auto pDir = std::make_shared<std::string>();
    p_objSub.add_option("DIR", *pDir, "profile directory (default: the --device profile)");
    return [pDir](Context& p_objContext) {
        // An empty DIR falls back to the --device profile. Either text goes through
        // Profile::locate(), and the located directory is the one shown in the output.
        const std::string strDir = Profile::locate(pDir->empty() ? p_objContext.options().strDevice : *pDir);
        const LintReport objReport = lintProfile(strDir);
        if (p_objContext.json()) {
            nlohmann::json j = objReport.toJson();
            j["profile"] = strDir;
            p_objContext.printJson(j);
        } else {
            for (const LintMessage& stMessage : objReport.messages()) say("%s\n", stMessage.text().c_str());
            say("%s: %d error(s), %d warning(s)\n", strDir.c_str(), objReport.errors(), objReport.warnings());
        }
        // Warnings alone do not fail the command: 0 errors and 5 warnings still give kExitOk, a
        // single error gives kExitFailed.
        return 0 == objReport.errors() ? kExitOk : kExitFailed;
    };
}

}  // namespace

SENSORCTL_COMMAND({"lint", "check a device profile: FILE:LINE:COL: error|warning: TEXT", setup,
                   CommandSpec::kEverywhere, CommandSpec::kReadsFlash});

}  // namespace sensorctl
