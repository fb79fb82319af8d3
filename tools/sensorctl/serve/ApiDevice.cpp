// GET /api/device, /api/status and /api/style: what the page is drawn from and what its status bar follows.
#include "JsonIo.h"
#include "ServeState.h"
#include "core/ExitCodes.h"
#include "core/Params.h"
#include "core/Session.h"
#include "core/Style.h"
#include "core/StyleStages.h"

namespace sensorctl::serve {

namespace {

json clockJson(const SimClock::Reading& p_stNow)
{
    return {{"hour", p_stNow.hour}, {"minute", p_stNow.minute}, {"second", p_stNow.second}, {"speed", p_stNow.speed}};
}

}  // namespace

// Takes the reset guard shared, so status reads may overlap each other but not a factory reset,
// which holds the same guard exclusively in ApiSchemes.cpp. The lock lasts until status() has
// built its JSON, so no answer is put together from half-rewritten files.
json statusOf(Session& p_objSession, std::shared_mutex& p_objResetGuard, int p_nChannel)
{
    std::shared_lock<std::shared_mutex> objNoReset(p_objResetGuard);
    return status(p_objSession, p_nChannel);
}

void addDeviceRoutes(HttpRoutes& p_objRoutes, ServeState& p_objState)
{
    p_objRoutes.get("/api/device", [&p_objState](const HttpRequest&, HttpResponse& p_objRes) {
        const Profile& objProfile = p_objState.objSession.profile();
        json jChannels = json::array();
        // Channels count from 1. The guard is taken anew for each one, so a reset may run between
        // two channels: each entry is consistent in itself, the list as a whole need not be.
        for (int nChannel = 1; nChannel <= p_objState.nChannels; ++nChannel) {
            const json jStatus = statusOf(p_objState.objSession, p_objState.objResetGuard, nChannel);
            jChannels.push_back({{"ch", nChannel},
                                 {"thermal", jStatus["thermal"]},
                                 {"schemes", jStatus["schemes"]},
                                 {"module_id", jStatus["module_id"]},
                                 {"detail", jStatus["detail"]}});
        }
        // The name may be null for a type without one; it is replaced by "unknown" below, because
        // a JSON string cannot be built from a null pointer. The number is sent beside it in
        // either case.
        const char* szTypeName = deviceTypeName(objProfile.deviceType());
        sendJson(p_objRes, 200,
                 {{"profile", objProfile.name()},
                  {"device_type", objProfile.deviceType()},
                  {"device_type_name", nullptr != szTypeName ? szTypeName : "unknown"},
                  {"hardware_model", objProfile.machine().getHardwareModel()},
                  {"hardware_code", objProfile.machine().getHardwareCode()},
                  {"channels", jChannels},
                  {"simulated", true}});
    });

    p_objRoutes.get("/api/status", [&p_objState](const HttpRequest& p_objReq, HttpResponse& p_objRes) {
        int nChannel = 1;
        if (!channelParam(p_objReq, p_objRes, p_objState.nChannels, nChannel)) return;
        json jStatus = statusOf(p_objState.objSession, p_objState.objResetGuard, nChannel);
        // Added after statusOf has released the guard, so the clock and the last switch may be a
        // moment younger than the rest of the answer.
        jStatus["sim_clock"] = clockJson(p_objState.objClock.now());
        jStatus["last_switch"] = p_objState.objWatch.last(nChannel);
        sendJson(p_objRes, 200, jStatus);
    });

    p_objRoutes.get("/api/style", [&p_objState](const HttpRequest& p_objReq, HttpResponse& p_objRes) {
        int nChannel = 1;
        if (!channelParam(p_objReq, p_objRes, p_objState.nChannels, nChannel)) return;
        const std::string strForm = p_objReq.hasParam("form") ? p_objReq.param("form") : "adjusted";
        // Checked before any style is read, and it leaves just three values, so the last arm of
        // the selection below can only mean "adjusted".
        if ("base" != strForm && "merged" != strForm && "adjusted" != strForm) {
            sendError(p_objRes, 400, "unknown form " + quoted(strForm) + ": use base, merged or adjusted");
            return;
        }
        StyleStages stStages;
        try {
            stStages = readStyleStages(p_objState.objSession, nChannel);
        } catch (const ToolError& e) {
            // A style file of the root that cannot be read safely: the server's files are at fault, not the request.
            sendError(p_objRes, 500, e.what());
            return;
        }
        // Refers into stStages instead of copying, so stStages has to live as long as strText is
        // used.
        const std::string& strText = "base" == strForm     ? stStages.strBase
                                     : "merged" == strForm ? stStages.strMerged
                                                           : stStages.strAdjusted;
        std::string strError;
        // A style that does not parse is still answered with 200: the text goes out as it stands,
        // with the reason in "parse_error", so that the page can show both.
        const Style objStyle = Style::parse(strText, &strError);
        json jAnswer = objStyle.toJson();
        jAnswer["form"] = strForm;
        jAnswer["channel"] = nChannel;
        jAnswer["text"] = strText;
        if (!strError.empty()) jAnswer["parse_error"] = strError;
        sendJson(p_objRes, 200, jAnswer);
    });
}

}  // namespace sensorctl::serve
