// GET /api/params and PUT /api/params/{key}: the list form of the current scheme, and one change applied at
// once with saving, after the adjusted style has allowed it.
#include <climits>

#include "JsonIo.h"
#include "ServeState.h"
#include "core/ExitCodes.h"
#include "core/Keys.h"
#include "core/Params.h"
#include "core/Session.h"
#include "core/Style.h"

namespace sensorctl::serve {

void addParamRoutes(HttpRoutes& p_objRoutes, ServeState& p_objState)
{
    p_objRoutes.get("/api/params", [&p_objState](const HttpRequest& p_objReq, HttpResponse& p_objRes) {
        int nChannel = 1;
        if (!channelParam(p_objReq, p_objRes, p_objState.nChannels, nChannel)) return;
        ISensorController& objController = p_objState.objSession.controller(nChannel);
        const Style objStyle = Style::parse(objController.getUIStyleFile());
        sendJson(p_objRes, 200, listParameters(p_objState.objSession, nChannel, objStyle, p_objReq.hasParam("all")));
    });

    // The key may be a label qualified by its group, "SmartInfrared/NearLevel" (or %2F): the rest of the path.
    p_objRoutes.put(R"(/api/params/(.+))", [&p_objState](const HttpRequest& p_objReq, HttpResponse& p_objRes) {
        int nChannel = 1;
        if (!channelParam(p_objReq, p_objRes, p_objState.nChannels, nChannel)) return;
        json jBody;
        if (!readJsonObject(p_objReq, p_objRes, jBody)) return;
        long long nValue = 0;
        std::string strError;
        if (!intMember(jBody, "value", INT_MIN, INT_MAX, nValue, strError)) {
            sendError(p_objRes, 400, strError);
            return;
        }
        ISensorController& objController = p_objState.objSession.controller(nChannel);
        // The style as the ISP adjusts it now: its lists are what the page offers.
        const Style objStyle = Style::parse(objController.getUIStyleFile());
        const std::string strKey = p_objReq.vecMatches[1];
        std::optional<u32> optKey;
        try {
            optKey = resolveKey(strKey, &objStyle);
        } catch (const ToolError& e) {
            // A label of several keys is the request's mistake: the answer names the keys it may mean.
            sendError(p_objRes, 400, e.what());
            return;
        }
        if (!optKey) {
            sendError(p_objRes, 404, "unknown key " + quoted(strKey));
            return;
        }
        if (!isSchemeParameter(p_objState.objSession, nChannel, *optKey)) {
            sendError(p_objRes, 404, "unknown key " + quoted(strKey) + ": not a parameter of this channel's schemes");
            return;
        }
        const Assignment stAssignment{*optKey, static_cast<long>(nValue)};
        const StyleParam* pParam = objStyle.param(*optKey);
        if (!refusal(stAssignment, objStyle).empty()) {
            sendJson(p_objRes, 422,
                     {{"error", std::to_string(nValue) + " is not allowed for " + pParam->strLabel +
                                    " (allowed: " + pParam->allowedText() + ")"},
                      {"key", *optKey},
                      {"allowed", pParam->allowedText()}});
            return;
        }
        const json jSet =
            setParameters(p_objState.objSession, nChannel, objStyle, {stAssignment}, false, true)["results"][0];
        const json jRead = getParameters(objController, {*optKey}).at(0);
        const int nResult = jSet["result"].get<int>();
        if (0 != nResult) {
            json jAnswer = jRead;
            jAnswer["error"] = keyName(*optKey) + " was not applied: " + jSet["error"].get<std::string>();
            jAnswer["result"] = nResult;
            sendJson(p_objRes, 409, jAnswer);
            return;
        }
        json jAnswer = jRead;
        jAnswer["result"] = 0;
        sendJson(p_objRes, 200, jAnswer);
    });
}

}  // namespace sensorctl::serve
