// POST /api/flush, /api/revert, /api/reset, /api/scheme, /api/mode and /api/switching: the page's buttons and
// selectors.
#include "JsonIo.h"
#include "ServeState.h"
#include "core/Causes.h"
#include "core/Params.h"
#include "core/SchemeFiles.h"
#include "core/Session.h"

namespace sensorctl::serve {

namespace {

// What a route works with for one request. It owns next to nothing: jBody refers to a local of the
// handler, so a route must not keep the Call or its references after it returns.
struct Call {
    ServeState& objState;
    ISensorController& objController;
    int nChannel;
    const json& jBody;
    HttpResponse& objRes;
};
using Route = void (*)(const Call&);

// Every route here takes ?ch=N and, when p_bBody, a JSON object body.
HttpHandler channelRoute(ServeState& p_objState, bool p_bBody, Route p_fnRoute)
{
    // The flag and the function are captured by value, as the parameters are gone when the handler
    // runs; the state is captured by reference and has to outlive the routes.
    return [&p_objState, p_bBody, p_fnRoute](const HttpRequest& p_objReq, HttpResponse& p_objRes) {
        int nChannel = 1;
        if (!channelParam(p_objReq, p_objRes, p_objState.nChannels, nChannel)) return;
        // Stays an empty object for routes without a body, so jBody is an object whichever route
        // is called.
        json jBody = json::object();
        if (p_bBody && !readJsonObject(p_objReq, p_objRes, jBody)) return;
        p_fnRoute(Call{p_objState, p_objState.objSession.controller(nChannel), nChannel, jBody, p_objRes});
    };
}

void flush(const Call& p_stCall)
{
    // Read before the flush, so that the refusal can name the scheme as well as the success.
    int nScheme = -1;
    p_stCall.objController.getParamScheme(nScheme);
    // Built ahead of the controller call, since it is what the failure cause is worked out from
    // afterwards; revert and reset keep the same order.
    const CallWatch objWatch(p_stCall.objState.objSession.ispChannel(p_stCall.nChannel));
    const int nResult = p_stCall.objController.flush();
    if (0 != nResult) {
        sendJson(p_stCall.objRes, 422,
                 {{"error", flushFailureCause(nResult, objWatch)}, {"result", nResult}, {"scheme", nScheme}});
        return;
    }
    const SchemeFiles objFiles = SchemeFiles::of(p_stCall.objState.objSession, p_stCall.nChannel);
    // A flush that returned 0 has not always written a file. With 4 scheme files, schemes 0 to 3
    // have a path and 4 is the factory row, so 4 answers "saved": false, and flashPath is asked
    // only for an index in range.
    if (nScheme < 0 || nScheme >= objFiles.count()) {
        sendJson(p_stCall.objRes, 200,
                 {{"result", 0},
                  {"saved", false},
                  {"scheme", nScheme},
                  {"message", "the factory scheme is current: it has no file, nothing was saved"}});
        return;
    }
    const std::string strFile = objFiles.flashPath(nScheme);
    sendJson(p_stCall.objRes, 200,
             {{"result", 0},
              {"saved", true},
              {"scheme", nScheme},
              {"file", strFile},
              {"message", "scheme " + std::to_string(nScheme) + " saved to " + strFile}});
}

void revert(const Call& p_stCall)
{
    const CallWatch objWatch(p_stCall.objState.objSession.ispChannel(p_stCall.nChannel));
    const bool bOk = p_stCall.objController.resetToLastParameters();
    // An incomplete revert is answered with 200 too: the caller has to look at "ok", not at the
    // status code.
    sendJson(p_stCall.objRes, 200,
             {{"ok", bOk},
              {"message", bOk ? "reverted to what the scheme file holds"
                              : "the revert did not apply every saved value: " + revertFailureCause(objWatch)}});
}

void reset(const Call& p_stCall)
{
    // Announced before the reset starts, so that the watch already has the scheme and the reason
    // when the change comes. settle follows the call whether or not it succeeded, so each expect
    // here has its settle.
    p_stCall.objState.objWatch.expect(p_stCall.nChannel, 0, "factory reset");
    int nResult = 0;
    const CallWatch objWatch(p_stCall.objState.objSession.ispChannel(p_stCall.nChannel));
    {
        // Exclusive, so it waits for status reads in progress and holds back new ones. The block
        // ends the lock right after the reset; the calls below and the sending of the answer do
        // not keep status requests waiting.
        std::unique_lock<std::shared_mutex> objNoStatus(p_stCall.objState.objResetGuard);
        p_stCall.objController.resetParameters(nResult);
    }
    p_stCall.objState.objWatch.settle(p_stCall.nChannel);
    // Read back after the reset, so both answers report the scheme that is really current instead
    // of assuming 0.
    int nScheme = -1;
    p_stCall.objController.getParamScheme(nScheme);
    // The camera could not carry the reset out: a failure of the server's side, not of the request.
    if (0 != nResult) {
        sendJson(
            p_stCall.objRes, 500,
            {{"ok", false}, {"result", nResult}, {"scheme", nScheme}, {"error", resetFailureCause(nResult, objWatch)}});
        return;
    }
    sendJson(p_stCall.objRes, 200,
             {{"ok", true},
              {"result", 0},
              {"scheme", nScheme},
              {"message", "factory reset: the scheme files were written anew from the factory values"}});
}

void scheme(const Call& p_stCall)
{
    // The factory row, one past the user schemes, may be chosen too. The count is the channel's own: a reset
    // running meanwhile is rewriting the files.
    int nSchemes = 0;
    p_stCall.objController.getParamSchemeSum(nSchemes);
    long long nScheme = 0;
    std::string strError;
    // The upper bound is included: with 4 user schemes 0 to 4 pass, 4 being the factory row, and 5
    // is a 400. The bounds also make the casts to int below lossless.
    if (!intMember(p_stCall.jBody, "scheme", 0, nSchemes, nScheme, strError)) {
        sendError(p_stCall.objRes, 400, strError);
        return;
    }
    p_stCall.objState.objWatch.expect(p_stCall.nChannel, static_cast<int>(nScheme), "chosen on the page");
    p_stCall.objController.setParamScheme(static_cast<int>(nScheme));
    p_stCall.objState.objWatch.settle(p_stCall.nChannel);
    int nNow = -1;
    // The answer carries the scheme read back, not the one asked for, so a caller can tell from
    // the number whether the choice took hold.
    p_stCall.objController.getParamScheme(nNow);
    sendJson(p_stCall.objRes, 200, {{"scheme", nNow}});
}

// Automatic switching: {"auto": true|false}, or the body /api/mode took before it meant the scheme mode.
void switching(const Call& p_stCall)
{
    bool bAuto = false;
    // "auto" decides when both members are present, and one that is not a boolean is refused
    // instead of falling back to "mode".
    const auto itAuto = p_stCall.jBody.find("auto");
    if (itAuto != p_stCall.jBody.end()) {
        if (!itAuto->is_boolean()) {
            sendError(p_stCall.objRes, 400, "\"auto\" must be true or false");
            return;
        }
        bAuto = itAuto->get<bool>();
    } else {
        long long nMode = 0;
        std::string strError;
        // The older form: 1 is on, 0 is off. The text in strError is not sent, since the answer
        // should point to "auto" and not to the older member.
        if (!intMember(p_stCall.jBody, "mode", 0, 1, nMode, strError)) {
            sendError(p_stCall.objRes, 400,
                      "expected {\"auto\": true|false}: whether the sensor thread may switch schemes");
            return;
        }
        bAuto = 1 == nMode;
    }
    p_stCall.objController.setParamMode(bAuto ? 1 : 0);
    int nNow = -1;
    p_stCall.objController.getParamMode(nNow);
    sendJson(p_stCall.objRes, 200, {{"auto", 0 != nNow}, {"mode", nNow}});
}

// The scheme mode by name, as sensorctl mode takes it. The number this route once took for automatic
// switching is refused with where that went, since 1 would now mean the schedule.
void mode(const Call& p_stCall)
{
    const auto itMode = p_stCall.jBody.find("mode");
    // Comes before the general check, which would refuse a number as well but without saying where
    // automatic switching is set now.
    if (itMode != p_stCall.jBody.end() && itMode->is_number()) {
        sendError(p_stCall.objRes, 400,
                  "POST /api/mode sets the scheme mode by name (\"normal\", \"schedule\", \"daynight\"); "
                  "automatic switching is POST /api/switching {\"auto\": true|false}");
        return;
    }
    // A missing member, one that is not a string and a name that is not known all end as a
    // negative mode, and so share one refusal.
    const int nMode =
        itMode != p_stCall.jBody.end() && itMode->is_string() ? schemeModeFromText(itMode->get<std::string>()) : -1;
    if (nMode < 0) {
        sendError(p_stCall.objRes, 400, "\"mode\" must be \"normal\", \"schedule\" or \"daynight\"");
        return;
    }
    p_stCall.objState.objWatch.expect(p_stCall.nChannel, 0, "scheme mode set on the page");
    const bool bSaved = setSchemeMode(p_stCall.objController, nMode);
    // Before bSaved is looked at, so that a mode that could not be saved does not leave the
    // expectation open.
    p_stCall.objState.objWatch.settle(p_stCall.nChannel);
    if (!bSaved) {
        sendError(p_stCall.objRes, 409, "the scheme mode was not saved in scheme 0");
        return;
    }
    const int nNow = schemeMode(p_stCall.objState.objSession, p_stCall.nChannel);
    sendJson(p_stCall.objRes, 200, {{"mode", schemeModeName(nNow)}, {"mode_value", nNow}});
}

}  // namespace

void addSchemeRoutes(HttpRoutes& p_objRoutes, ServeState& p_objState)
{
    // The routes registered with false do not look at a body: one sent along is ignored, not
    // refused.
    p_objRoutes.post("/api/flush", channelRoute(p_objState, false, flush));
    p_objRoutes.post("/api/revert", channelRoute(p_objState, false, revert));
    p_objRoutes.post("/api/reset", channelRoute(p_objState, false, reset));
    p_objRoutes.post("/api/scheme", channelRoute(p_objState, true, scheme));
    p_objRoutes.post("/api/mode", channelRoute(p_objState, true, mode));
    p_objRoutes.post("/api/switching", channelRoute(p_objState, true, switching));
}

}  // namespace sensorctl::serve
