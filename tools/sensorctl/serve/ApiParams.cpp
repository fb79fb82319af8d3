// GET /api/params and PUT /api/params/{key}: the list form of the current scheme, and one change applied at
// once with saving, after the adjusted style has allowed it.
#include <climits>

#include "ApiKey.h"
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
        u32 nKey = 0;
        if (!requestKey(p_objState, nChannel, objStyle, p_objReq.vecMatches[1], p_objRes, nKey)) return;
        const Assignment stAssignment{nKey, static_cast<long>(nValue)};
        const StyleParam* pParam = objStyle.param(nKey);
        if (!refusal(stAssignment, objStyle).empty()) {
            sendJson(p_objRes, 422,
                     {{"error", std::to_string(nValue) + " is not allowed for " + pParam->strLabel +
                                    " (allowed: " + pParam->allowedText() + ")"},
                      {"key", nKey},
                      {"allowed", pParam->allowedText()}});
            return;
        }
        const json jSet =
            setParameters(p_objState.objSession, nChannel, objStyle, {stAssignment}, false, true)["results"][0];
        const json jRead = getParameters(objController, {nKey}).at(0);
        const int nResult = jSet["result"].get<int>();
        if (0 != nResult) {
            json jAnswer = jRead;
            jAnswer["error"] = keyName(nKey) + " was not applied: " + jSet["error"].get<std::string>();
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
