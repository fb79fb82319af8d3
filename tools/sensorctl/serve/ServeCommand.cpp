// serve: the image-settings page and its JSON API on the simulated camera, every channel up with its sensor
// thread, until SIGINT or SIGTERM.
#include <atomic>
#include <chrono>
#include <thread>

#include "DiscoveryResponder.h"
#include "FocusMotor.h"
#include "HttpHost.h"
#include "OnvifRoutes.h"
#include "ServeState.h"
#include "StopSignals.h"
#include "core/Command.h"
#include "core/Console.h"
#include "core/ExitCodes.h"
#include "core/Session.h"
#include "core/ParseWords.h"
#include "onvif/Discovery.h"
#include "onvif/OnvifService.h"
#include "onvif/Operations.h"
#include "onvif/UsernameToken.h"

namespace sensorctl::serve {
namespace {

struct ServeOptions {
    std::string strBind = "127.0.0.1";
    int nPort = 8080;
    std::string strUsers;  // users file for ONVIF; "" = none
    bool bDiscovery = false;
};

// The one line that says who else can reach the page: it can factory-reset the camera and asks no password.
// (Beyond loopback ONVIF always has its users: serve refuses to start without them.)
void warnOfTheNetwork(const HttpHost& p_objHost, const std::string& p_strBind)
{
    if (!p_objHost.reachableFromNetwork()) return;
    complain("warning: --bind " + p_strBind + ": the settings page at " + p_objHost.url() +
             ", which can factory-reset the camera, is now reachable from the network without a password (ONVIF "
             "asks for a WS-Security UsernameToken)");
}

int run(Context& p_objContext, const ServeOptions& p_stOptions)
{
    HttpHost objHost;
    std::atomic<bool> bStopAsked{false};
    // Before any other thread exists, so that the signals reach only the watcher.
    StopSignals objSignals([&bStopAsked] { bStopAsked = true; });

    std::string strError;
    onvif::Users objUsers;
    if (!p_stOptions.strUsers.empty()) {
        const std::optional<onvif::Users> optUsers = onvif::readUsers(p_stOptions.strUsers, strError);
        if (!optUsers) {
            complain(strError);
            return kExitUsage;
        }
        objUsers = *optUsers;
    }
    if (!objHost.bind(p_stOptions.strBind, p_stOptions.nPort, strError)) {
        complain(strError);
        return kExitUsage;
    }
    // Without users ONVIF answers anyone who can connect, so only the machine itself may. Checked once the
    // address is known to be one of this machine's, before anything is answered.
    if (objUsers.empty() && objHost.reachableFromNetwork()) {
        complain("--bind " + p_stOptions.strBind +
                 ": ONVIF would answer the network without authentication; give --users FILE or bind to loopback");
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
        addDayRoutes(objHost.routes(), objState);

        FocusMotor objMotor;
        onvif::TokenChecker objTokens(objUsers);
        std::string strBase = objHost.url();
        strBase.pop_back();
        onvif::OnvifContext objOnvif{objSession,
                                     nChannels,
                                     objState.objResetGuard,
                                     [&objState] { return cameraNow(objState.objClock); },
                                     strBase,
                                     [&objState](int p_nChannel, int p_nScheme) {
                                         objState.objWatch.expect(p_nChannel, p_nScheme, "chosen over ONVIF");
                                     }};
        onvif::OnvifService objOnvifService(objOnvif, objTokens);
        addOnvifRoutes(objHost.routes(), objOnvifService);
        std::unique_ptr<DiscoveryResponder> pDiscovery;
        if (p_stOptions.bDiscovery) {
            MachineInfo objMachine = objSession.profile().machine();
            pDiscovery = std::make_unique<DiscoveryResponder>(
                onvif::DiscoveryFacts{onvif::endpointFor(objSession.profile().name() + objMachine.getHardwareCode()),
                                      strBase + onvif::kDevicePath, onvif::deviceScopes(objOnvif)},
                p_stOptions.strBind);
        }

        bStarted = objHost.start(strError) && (!pDiscovery || pDiscovery->start(strError));
        if (bStarted) {
            say("%s\n", objHost.url().c_str());
            say("ONVIF device service: %s%s (%s)\n", strBase.c_str(), onvif::kDevicePath,
                objTokens.enabled() ? "WS-Security UsernameToken required" : "no authentication, loopback only");
            Console::flush();
            warnOfTheNetwork(objHost, p_stOptions.strBind);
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
    decimal(p_objCommand.add_option("--port", pOptions->nPort, "TCP port (0 picks a free one)"))
        ->default_val(8080)
        ->check(CLI::Range(0, 65535));
    p_objCommand.add_option("--bind", pOptions->strBind, "address to listen on (loopback unless told)")
        ->default_val("127.0.0.1");
    p_objCommand.add_flag("--discovery", pOptions->bDiscovery,
                          "answer WS-Discovery probes on UDP 3702 (multicast 239.255.255.250) on the --bind interface");
    p_objCommand.add_option(
        "--users", pOptions->strUsers,
        "ONVIF users, NAME:PASSWORD lines, readable by its owner only (needed to bind beyond loopback)");
    return [pOptions](Context& p_objContext) { return run(p_objContext, *pOptions); };
}

}  // namespace

SENSORCTL_COMMAND({"serve",
                   "the image-settings page and its JSON API on the simulated camera, at the printed URL, "
                   "until interrupted",
                   setup, CommandSpec::kOneShotOnly});

}  // namespace sensorctl::serve
