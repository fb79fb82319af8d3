// scheme [N]: show the current scheme, or make scheme N current (0 to the user scheme count; the count itself
// is the factory row).
#include "core/Command.h"
#include "core/Console.h"
#include "core/ExitCodes.h"
#include "core/ParseWords.h"

namespace sensorctl {
namespace {

// Makes a scheme current if a number was given, then in either case reads the current scheme back
// and prints it. The controller's count is read first because it is both the upper limit for N and
// the number of the factory set.
CommandRun setup(CLI::App& p_objSub)
{
    auto pScheme = std::make_shared<int>(0);
    CLI::Option* pGiven = decimal(p_objSub.add_option("N", *pScheme, "scheme to make current"));
    return [pScheme, pGiven](Context& p_objContext) {
        ISensorController& objController = p_objContext.controller();
        int nCount = 0;
        objController.getParamSchemeSum(nCount);
        // Scheme 0 is a valid choice, so the default value 0 cannot stand for "not given"; the
        // option's own count tells the two apart.
        const bool bChoose = pGiven->count() > 0;
        if (bChoose) {
            // The upper bound is included: with a count of 4, schemes 0 to 3 and the factory set 4
            // pass, and 5 is refused.
            if (*pScheme < 0 || *pScheme > nCount)
                throw usageError("no scheme " + std::to_string(*pScheme) + " (0 to " + std::to_string(nCount - 1) +
                                 ", " + std::to_string(nCount) + " for the factory set)");
            objController.setParamScheme(*pScheme);
        }
        int nCurrent = -1;
        objController.getParamScheme(nCurrent);
        if (p_objContext.json())
            p_objContext.printJson({{"scheme", nCurrent}, {"schemes", nCount}, {"factory", nCurrent == nCount}});
        else
            say("scheme %d%s\n", nCurrent, nCurrent == nCount ? " (factory set)" : "");
        // Success is judged by the scheme read back: asking for 2 and still reading 1 fails.
        // bChoose guards the comparison, as a plain query has no wanted scheme.
        return bChoose && nCurrent != *pScheme ? kExitFailed : kExitOk;
    };
}

}  // namespace

SENSORCTL_COMMAND({"scheme", "show the current scheme, or make scheme N current (for this process or shell session)",
                   setup});

}  // namespace sensorctl
