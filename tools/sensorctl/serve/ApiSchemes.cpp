// POST /api/flush, /api/revert, /api/reset, /api/scheme and /api/mode: the page's buttons and selectors.
#include "FlushResult.h"
#include "JsonIo.h"
#include "ServeState.h"
#include "core/Params.h"
#include "core/SchemeFiles.h"
#include "core/Session.h"

namespace sensorctl::serve {

namespace {
using Route = std::function<void(ISensorController&, int, const json&, httplib::Response&)>;

// Every route here takes ?ch=N and, when p_bBody, a JSON object body.
httplib::Server::Handler channelRoute(ServeState& p_objState, bool p_bBody, Route p_fnRoute)
{
    return [&p_objState, p_bBody, p_fnRoute](const httplib::Request& p_objReq, httplib::Response& p_objRes) {
        int nChannel = 1;
        if (!channelParam(p_objReq, p_objRes, p_objState.nChannels, nChannel)) return;
        json jBody = json::object();
        if (p_bBody && !readJsonObject(p_objReq, p_objRes, jBody)) return;
        p_fnRoute(p_objState.objSession.controller(nChannel), nChannel, jBody, p_objRes);
    };
}
}  // namespace

void addSchemeRoutes(httplib::Server& p_objServer, ServeState& p_objState)
{
    Session& objSession = p_objState.objSession;

    p_objServer.Post(
        "/api/flush",
        channelRoute(
            p_objState, false, [&objSession](ISensorController& c, int nChannel, const json&, httplib::Response& res) {
                int nScheme = -1;
                c.getParamScheme(nScheme);
                const int nResult = c.flush();
                const SchemeFiles objFiles = SchemeFiles::of(objSession, nChannel);
                if (0 != nResult) {
                    sendJson(res, 422, {{"error", flushRefusal(nResult)}, {"result", nResult}, {"scheme", nScheme}});
                    return;
                }
                if (nScheme < 0 || nScheme >= objFiles.count()) {
                    sendJson(res, 200,
                             {{"result", 0},
                              {"saved", false},
                              {"scheme", nScheme},
                              {"message", "the factory scheme is current: it has no file, nothing was saved"}});
                    return;
                }
                sendJson(
                    res, 200,
                    {{"result", 0},
                     {"saved", true},
                     {"scheme", nScheme},
                     {"file", objFiles.flashPath(nScheme)},
                     {"message", "scheme " + std::to_string(nScheme) + " saved to " + objFiles.flashPath(nScheme)}});
            }));

    p_objServer.Post("/api/revert", channelRoute(p_objState, false,
                                                 [](ISensorController& c, int, const json&, httplib::Response& res) {
                                                     const bool bOk = c.resetToLastParameters();
                                                     sendJson(res, 200,
                                                              {{"ok", bOk},
                                                               {"message", bOk ? "reverted to the saved scheme"
                                                                               : "the revert did not apply every "
                                                                                 "saved value"}});
                                                 }));

    p_objServer.Post(
        "/api/reset",
        channelRoute(
            p_objState, false, [&p_objState](ISensorController& c, int nChannel, const json&, httplib::Response& res) {
                p_objState.objWatch.expect(nChannel, 0, "factory reset");
                c.resetParameters();
                int nScheme = -1;
                c.getParamScheme(nScheme);
                sendJson(res, 200,
                         {{"ok", true},
                          {"scheme", nScheme},
                          {"message", "factory reset: the scheme files were written anew from the factory values"}});
            }));

    p_objServer.Post(
        "/api/scheme",
        channelRoute(p_objState, true,
                     [&p_objState](ISensorController& c, int nChannel, const json& body, httplib::Response& res) {
                         // The factory row, one past the user schemes, may be chosen too.
                         const int nSchemes = SchemeFiles::of(p_objState.objSession, nChannel).count();
                         long long nScheme = 0;
                         std::string strError;
                         if (!intMember(body, "scheme", 0, nSchemes, nScheme, strError)) {
                             sendError(res, 400, strError);
                             return;
                         }
                         p_objState.objWatch.expect(nChannel, static_cast<int>(nScheme), "chosen on the page");
                         c.setParamScheme(static_cast<int>(nScheme));
                         int nNow = -1;
                         c.getParamScheme(nNow);
                         sendJson(res, 200, {{"scheme", nNow}});
                     }));

    p_objServer.Post(
        "/api/mode",
        channelRoute(p_objState, true, [](ISensorController& c, int, const json& body, httplib::Response& res) {
            long long nMode = 0;
            std::string strError;
            if (!intMember(body, "mode", 0, 1, nMode, strError)) {
                sendError(res, 400, strError + " (0: no automatic switching, 1: the sensor thread may switch)");
                return;
            }
            c.setParamMode(static_cast<int>(nMode));
            int nNow = -1;
            c.getParamMode(nNow);
            sendJson(res, 200, {{"mode", nNow}});
        }));
}

}  // namespace sensorctl::serve
