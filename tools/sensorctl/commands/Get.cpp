// get KEY...: the values as the controller answers them.
#include "core/Command.h"
#include "core/Console.h"
#include "core/ExitCodes.h"
#include "core/Keys.h"
#include "core/Params.h"

namespace sensorctl {
namespace {

CommandRun setup(CLI::App& p_objSub)
{
    // CLI11 fills the vector while parsing, after setup() has returned. The shared pointer, copied
    // into the lambda, keeps it alive until the command runs.
    auto pKeys = std::make_shared<std::vector<std::string>>();
    p_objSub
        .add_option("KEY", *pKeys,
                    "a number, a constant name (KEY_BRIGHTNESS, brightness) or a style label; several with commas")
        ->required();
    return [pKeys](Context& p_objContext) {
        std::vector<u32> vecKeys;
        // All names are resolved and all keys checked before the first value is read, so an
        // exception from either loop leaves no partial output.
        for (const std::string& strKey : splitCommaLists(*pKeys)) vecKeys.push_back(p_objContext.key(strKey));
        for (u32 nKey : vecKeys) requireSchemeParameter(p_objContext.session(), p_objContext.channel(), nKey);
        const nlohmann::json jValues = getParameters(p_objContext.controller(), vecKeys);
        int nExit = kExitOk;
        // One failed key fails the command but hides nothing: of three keys with an error in the
        // second, two values and one error text are printed, and the exit code is kExitFailed.
        // JSON output has the same exit code.
        for (const auto& jEntry : jValues)
            if (jEntry.contains("error")) nExit = kExitFailed;
        if (p_objContext.json()) {
            p_objContext.printJson(jValues);
        } else {
            for (const auto& jEntry : jValues) {
                if (jEntry.contains("value"))
                    say("%s=%d\n", jEntry["name"].get<std::string>().c_str(), jEntry["value"].get<int>());
                else
                    say("%s: %s\n", jEntry["name"].get<std::string>().c_str(),
                        jEntry["error"].get<std::string>().c_str());
            }
        }
        return nExit;
    };
}

}  // namespace

SENSORCTL_COMMAND({"get", "the values of keys, as the controller answers them", setup, CommandSpec::kEverywhere,
                   CommandSpec::kReadsFlash});

}  // namespace sensorctl
