// sensorctl: the console of the camera's image-sensor controller, running the library on the simulated camera.
#include <CLI/CLI.hpp>
#include <sstream>

#include "core/Command.h"
#include "core/Console.h"
#include "core/ExitCodes.h"
#include "core/ParseWords.h"
#include "core/Suggest.h"

#ifndef SENSORCTL_VERSION
#define SENSORCTL_VERSION "0"
#endif

int main(int argc, char** argv)
{
    using namespace sensorctl;
    GlobalOptions stOptions;
    CLI::App objApp(
        "sensorctl: list, get and set the image parameters of a camera channel, show its state, "
        "check device profiles; on the simulated camera, from a device profile",
        "sensorctl");
    objApp.set_version_flag("--version", "sensorctl " SENSORCTL_VERSION);
    addGlobalOptions(objApp, stOptions);
    objApp.fallthrough();
    objApp.require_subcommand(1);
    CommandSet objCommands(objApp, false);
    try {
        objApp.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (0 == e.get_exit_code()) return objApp.exit(e);
        std::ostringstream objOut, objErr;
        objApp.exit(e, objOut, objErr);
        // A word where the command belongs that names none: say so rather than that a command is missing.
        const std::vector<std::string> vecLeft = objApp.remaining();
        const bool bUnknownCommand =
            !objCommands.chosen() && !vecLeft.empty() && !vecLeft.front().empty() && '-' != vecLeft.front()[0];
        // The command's own help holds its options and an example.
        const std::vector<CLI::App*> vecParsed = objApp.get_subcommands();
        const std::string strHelp =
            vecParsed.empty() ? "sensorctl --help" : "sensorctl " + vecParsed.front()->get_name() + " --help";
        reportError(objApp.get_option("--json")->count() > 0, "",
                    (bUnknownCommand ? "unknown command '" + vecLeft.front() + "'" : parseErrorWords(e, vecParsed.empty() ? "" : vecParsed.front()->get_name())) +
                        " (see " + strHelp + ")" +
                        (bUnknownCommand ? didYouMean(vecLeft.front(), objCommands.names()) : std::string()));
        return kExitUsage;
    }
    Console::setUp(stOptions.bVerbose);
    int nExit = kExitFailed;
    {
        Context objContext(stOptions);
        nExit = runCommand(objCommands.chosen(), objContext);
    }
    Console::flush();
    return nExit;
}
