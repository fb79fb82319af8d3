// serve: the image-settings page and its JSON API on the simulated camera, every channel up with its sensor
// thread, until SIGINT or SIGTERM.
#include <atomic>
#include <chrono>
#include <thread>

#include "HttpHost.h"
#include "ServeState.h"
#include "StopSignals.h"
#include "core/Command.h"
#include "core/Console.h"
#include "core/ExitCodes.h"
#include "core/Session.h"

namespace sensorctl::serve {
namespace {

struct ServeOptions {
    std::string strBind = "127.0.0.1";
    int nPort = 8080;
};

int run(Context& p_objContext, const ServeOptions& p_stOptions)
{
    HttpHost objHost;
    std::atomic<bool> bStopAsked{false};
    // Before any other thread exists, so that the signals reach only the watcher.
    StopSignals objSignals([&bStopAsked] { bStopAsked = true; });

    std::string strError;
    if (!objHost.bind(p_stOptions.strBind, p_stOptions.nPort, strError)) {
        complain(strError);
        return kExitUsage;
    }
    Session& objSession = p_objContext.session();
    objSession.bringUpAll();
    const int nChannels = objSession.profile().channelCount();
    bool bStarted = false;
    {
        ServeState objState(objSession, nChannels);
        addDeviceRoutes(objHost.routes(), objState);
        addParamRoutes(objHost.routes(), objState);
        addSchemeRoutes(objHost.routes(), objState);
        addSimRoutes(objHost.routes(), objState);

        bStarted = objHost.start(strError);
        if (bStarted) {
            say("%s\n", objHost.url().c_str());
            Console::flush();
            while (!bStopAsked) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Every connection closed and no handler running: the state the routes use may go.
            objHost.stop();
        }
        // The watch and the clock stop here, before the channels go down.
    }
    objSession.shutDownAll();
    if (!bStarted) {
        complain(strError);
        return kExitFailed;
    }
    return kExitOk;
}

CommandRun setup(CLI::App& p_objCommand)
{
    auto pOptions = std::make_shared<ServeOptions>();
    p_objCommand.add_option("--port", pOptions->nPort, "TCP port (0 picks a free one)")
        ->default_val(8080)
        ->check(CLI::Range(0, 65535));
    p_objCommand.add_option("--bind", pOptions->strBind, "address to listen on (loopback unless told)")
        ->default_val("127.0.0.1");
    return [pOptions](Context& p_objContext) { return run(p_objContext, *pOptions); };
}

}  // namespace

SENSORCTL_COMMAND({"serve",
                   "the image-settings page and its JSON API on the simulated camera, at the printed URL, "
                   "until interrupted",
                   setup, CommandSpec::kOneShotOnly});

}  // namespace sensorctl::serve
