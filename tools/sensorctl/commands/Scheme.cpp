// scheme [N]: show the current scheme, or make scheme N current (0 to the user scheme count; the count itself
// is the factory row).
#include "core/Command.h"
#include "core/Console.h"
#include "core/ExitCodes.h"

namespace sensorctl {
namespace {

CommandRun setup(CLI::App& p_objSub)
{
    auto pScheme = std::make_shared<int>(-1);
    p_objSub.add_option("N", *pScheme, "scheme to make current");
    return [pScheme](Context& p_objContext) {
        ISensorController& objController = p_objContext.controller();
        int nCount = 0;
        objController.getParamSchemeSum(nCount);
        if (*pScheme >= 0) {
            if (*pScheme > nCount)
                throw usageError("no scheme " + std::to_string(*pScheme) + " (0 to " + std::to_string(nCount - 1) +
                                 ", " + std::to_string(nCount) + " for the factory set)");
            objController.setParamScheme(*pScheme);
        } else if (-1 != *pScheme) {
            throw usageError("no scheme " + std::to_string(*pScheme));
        }
        int nCurrent = -1;
        objController.getParamScheme(nCurrent);
        if (p_objContext.json())
            p_objContext.printJson({{"scheme", nCurrent}, {"schemes", nCount}, {"factory", nCurrent == nCount}});
        else
            say("scheme %d%s\n", nCurrent, nCurrent == nCount ? " (factory set)" : "");
        return *pScheme >= 0 && nCurrent != *pScheme ? kExitFailed : kExitOk;
    };
}

}  // namespace

SENSORCTL_COMMAND({"scheme", "show the current scheme, or make scheme N current (for this process or shell session)",
                   setup});

}  // namespace sensorctl
