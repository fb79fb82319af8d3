// revert, restore KEY, reset --yes: going back to the saved file, to a key's stored value, to the factory set.
#include "core/Causes.h"
#include "core/Command.h"
#include "core/Console.h"
#include "core/ExitCodes.h"
#include "core/Keys.h"
#include "core/Params.h"

namespace sensorctl {
namespace {

// "WHAT: ok", or "WHAT: failed: CAUSE"; with --json the cause is "error".
void report(Context& p_objContext, const std::string& p_strWhat, bool p_bOk, const nlohmann::json& p_jExtra,
            const std::string& p_strCause = "")
{
    if (p_objContext.json()) {
        // The caller's fields arrive const, hence the copy. "ok" is in every answer but "error"
        // only in a failed one, so a reader of the JSON tests "ok" first.
        nlohmann::json j = p_jExtra;
        j["ok"] = p_bOk;
        if (!p_bOk) j["error"] = p_strCause;
        p_objContext.printJson(j);
    } else {
        // The joined "failed: ..." string is a temporary that lives until the end of this
        // statement, so its c_str() is valid for say() but must not be stored in a variable first.
        say("%s: %s\n", p_strWhat.c_str(), p_bOk ? "ok" : ("failed: " + p_strCause).c_str());
    }
}

CommandRun setupRevert(CLI::App&)
{
    return [](Context& p_objContext) {
        ISensorController& objController = p_objContext.controller();
        // Built before the call and read by revertFailureCause() after it, so that the watch spans
        // resetToLastParameters(). The other two commands keep the same order.
        const CallWatch objWatch(p_objContext.session().ispChannel(p_objContext.channel()));
        const bool bOk = objController.resetToLastParameters();
        report(p_objContext, "revert to the saved scheme file", bOk, nlohmann::json::object(),
               bOk ? "" : revertFailureCause(objWatch));
        return bOk ? kExitOk : kExitFailed;
    };
}

// Resolves the key, has the controller send the stored value, then reads the key back so that the
// answer can show the value now in force.
CommandRun setupRestore(CLI::App& p_objSub)
{
    auto pKey = std::make_shared<std::string>();
    p_objSub.add_option("KEY", *pKey, "key as for get")->required();
    return [pKey](Context& p_objContext) {
        const u32 nKey = p_objContext.key(*pKey);
        ISensorController& objController = p_objContext.controller();
        // Stands before restore(), so that a key it refuses with an exception never reaches the
        // controller.
        requireSchemeParameter(p_objContext.session(), p_objContext.channel(), nKey);
        const CallWatch objWatch(p_objContext.session().ispChannel(p_objContext.channel()));
        const int nResult = objController.restore(static_cast<int>(nKey));
        // Worked out before getParameter() below, so that the read cannot add calls of its own to
        // what the watch covers.
        const std::string strCause = 0 == nResult ? "" : setFailureCause(objWatch, nKey, "");
        int nValue = 0;
        // Read after a failed restore too. The text gets "=VALUE" only if this read succeeds
        // ("restore NAME=50: ok", otherwise "restore NAME: ok"); the exit status depends on
        // nResult alone.
        const bool bRead = objController.getParameter(static_cast<int>(nKey), nValue);
        report(p_objContext, "restore " + keyName(nKey) + (bRead ? "=" + std::to_string(nValue) : ""), 0 == nResult,
               {{"key", nKey}, {"name", keyName(nKey)}, {"result", nResult}, {"value", nValue}}, strCause);
        return 0 == nResult ? kExitOk : kExitFailed;
    };
}

CommandRun setupReset(CLI::App& p_objSub)
{
    auto pYes = std::make_shared<bool>(false);
    p_objSub.add_flag("--yes", *pYes, "confirm: every scheme of the channel goes back to the factory values");
    return [pYes](Context& p_objContext) {
        // Thrown before the controller is asked for, so a reset without --yes changes nothing.
        if (!*pYes) throw usageError("reset deletes the channel's saved schemes; confirm with reset --yes");
        int nResult = 0;
        const CallWatch objWatch(p_objContext.session().ispChannel(p_objContext.channel()));
        p_objContext.controller().resetParameters(nResult);
        const std::string strWhat = "factory reset of channel " + std::to_string(p_objContext.channel());
        // Unlike revert and restore, a failed reset leaves as an exception and does not pass
        // through report(). That is why the report below can state true and result 0 as constants.
        if (0 != nResult) throw failure(strWhat + ": " + resetFailureCause(nResult, objWatch));
        report(p_objContext, strWhat, true, {{"channel", p_objContext.channel()}, {"result", 0}});
        return kExitOk;
    };
}

}  // namespace

SENSORCTL_COMMAND({"revert", "re-apply the current scheme's saved file, discarding unsaved changes", setupRevert});
SENSORCTL_COMMAND({"restore", "send a key's stored value of the current scheme to the ISP again", setupRestore});
SENSORCTL_COMMAND({"reset", "factory reset of the channel (needs --yes)", setupReset});

}  // namespace sensorctl
