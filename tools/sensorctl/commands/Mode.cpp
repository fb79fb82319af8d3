// mode [M]: show or set the scheme mode (normal, schedule, daynight: key 8000 of scheme 0, saved), and with
// --auto the parameter mode that lets the sensor thread switch (in memory: a new run starts with it on).
#include "core/Command.h"
#include "core/Console.h"
#include "core/ExitCodes.h"
#include "core/Params.h"

namespace sensorctl {
namespace {

// Applies what was given, --auto first and the mode second, then reads both settings back and
// prints them, so the answer shows what the controller holds and not what was typed. setup() only
// declares the arguments; the work is in the lambda it returns, which runs after parsing and
// shares the options with the parser. Without arguments nothing is set and the run is a plain
// query.
struct ModeOptions {
    std::string strMode;
    std::string strAuto;
};

CommandRun setup(CLI::App& p_objSub)
{
    // The parser keeps references to these strings and fills them after setup() has returned, so
    // they live on the heap and the lambda's copy of the pointer keeps them alive.
    auto pOptions = std::make_shared<ModeOptions>();
    p_objSub.add_option("M", pOptions->strMode, "normal, schedule or daynight (or 0, 1, 2)");
    p_objSub.add_option("--auto", pOptions->strAuto,
                        "on or off: whether the sensor thread may switch schemes (for this process or shell session)");
    return [pOptions](Context& p_objContext) {
        ISensorController& objController = p_objContext.controller();
        int nExit = kExitOk;
        if (!pOptions->strAuto.empty()) {
            if ("on" != pOptions->strAuto && "off" != pOptions->strAuto && "1" != pOptions->strAuto &&
                "0" != pOptions->strAuto)
                throw usageError("--auto " + pOptions->strAuto + ": expected on or off");
            // Four words got past the check above: "on" and "1" give 1, the remaining "off" and
            // "0" give 0.
            objController.setParamMode("on" == pOptions->strAuto || "1" == pOptions->strAuto ? 1 : 0);
        }
        if (!pOptions->strMode.empty()) {
            const int nMode = schemeModeFromText(pOptions->strMode);
            if (nMode < 0) throw usageError("mode " + pOptions->strMode + ": expected normal, schedule or daynight");
            // A refused mode does not throw: the state is still read back and printed below, and
            // only the exit status tells of the failure.
            if (!setSchemeMode(objController, nMode)) nExit = kExitFailed;
        }
        int nAuto = 1;
        objController.getParamMode(nAuto);
        const int nMode = schemeMode(p_objContext.session(), p_objContext.channel());
        if (p_objContext.json())
            p_objContext.printJson(
                {{"mode", schemeModeName(nMode)}, {"mode_value", nMode}, {"auto_switch", 0 != nAuto}});
        else
            say("scheme mode %s (%d); automatic switching %s\n", schemeModeName(nMode), nMode, nAuto ? "on" : "off");
        return nExit;
    };
}

}  // namespace

SENSORCTL_COMMAND({"mode",
                   "show or set the scheme mode (normal, schedule, daynight); setting it makes scheme 0 current",
                   setup});

}  // namespace sensorctl
