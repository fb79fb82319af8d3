// The simulated camera's panel: POST /api/sim/time, /api/sim/daynight, /api/sim/fail, and GET
// /api/sim/preview, which reads back from the simulated ISP what the preview is drawn with.
#include <climits>

#include "ISensorController.h"
#include "JsonIo.h"
#include "ServeState.h"
#include "core/Style.h"
#include "core/Params.h"
#include "core/Session.h"
#include "sim/Sim.h"
#include "ia_ioctrl.h"

namespace sensorctl::serve {

namespace {

// What the preview shows, by key; for these keys the ISP command has the key's own number. A quantity is
// reported only when the channel's scheme has the key, so a thermal channel without saturation is not drawn
// grey and a visible one gets no palette. The palette reaches the video module only, never the ISP: the
// controller keeps a value of it only once the module took it, so that value is what the module holds.
// A named quantity also reports its item's label ("palette_label": "Iron") for the caption.
struct PreviewKey {
    const char* szName;
    u32 nKey;
    bool bVideoOnly;
    bool bNamed;
};

const PreviewKey kPreviewKeys[] = {
    {"brightness", KEY_BRIGHTNESS, false, false},  {"contrast", KEY_CONTRAST, false, false},
    {"saturation", KEY_SATURATION, false, false},  {"sharpness", KEY_SHARPNESS, false, false},
    {"mirror", KEY_MIRROR, false, false},          {"corridor", KEY_BEAWAY, false, false},
    {"day_night_mode", KEY_DN_MODE, false, false}, {"palette", KEY_NONE_COLOR_MODE, true, true},
};

// Day/night modes of key 144: 1 always colour, 2 always black and white, others follow the sensor.
const int kDnModeColour = 1;
const int kDnModeBlackWhite = 2;

// ISP options the panel may make fail: set, get, range, correct, execution status.
const int kMaxIspOption = 4;

}  // namespace

void addSimRoutes(HttpRoutes& p_objRoutes, ServeState& p_objState)
{
    p_objRoutes.post("/api/sim/time", [&p_objState](const HttpRequest& p_objReq, HttpResponse& p_objRes) {
        json jBody;
        if (!readJsonObject(p_objReq, p_objRes, jBody)) return;
        long long nHour = 0, nMinute = 0, nSpeed = p_objState.objClock.now().speed;
        std::string strError;
        if (!intMember(jBody, "hour", 0, 23, nHour, strError) ||
            !intMember(jBody, "minute", 0, 59, nMinute, strError) ||
            (jBody.contains("speed") && !intMember(jBody, "speed", 0, SimClock::kMaxSpeed, nSpeed, strError))) {
            sendError(p_objRes, 400, strError);
            return;
        }
        {
            std::lock_guard<std::mutex> objLock(p_objState.objSimMutex);
            p_objState.objClock.set(static_cast<int>(nHour), static_cast<int>(nMinute), static_cast<int>(nSpeed));
        }
        const SimClock::Reading stNow = p_objState.objClock.now();
        sendJson(p_objRes, 200,
                 {{"hour", stNow.hour}, {"minute", stNow.minute}, {"second", stNow.second}, {"speed", stNow.speed}});
    });

    // The scene's light: every sensor of the device sees it.
    p_objRoutes.post("/api/sim/daynight", [&p_objState](const HttpRequest& p_objReq, HttpResponse& p_objRes) {
        json jBody;
        if (!readJsonObject(p_objReq, p_objRes, jBody)) return;
        const auto it = jBody.find("night");
        if (it == jBody.end() || !it->is_boolean()) {
            sendError(p_objRes, 400, "\"night\" must be true or false");
            return;
        }
        const bool bNight = it->get<bool>();
        {
            std::lock_guard<std::mutex> objLock(p_objState.objSimMutex);
            for (int nChannel = 1; nChannel <= p_objState.nChannels; ++nChannel)
                sim::ispSetValue(p_objState.objSession.ispChannel(nChannel), IA_CMD_DN_STATE, bNight ? 1 : 0);
        }
        sendJson(p_objRes, 200, {{"night", bNight}});
    });

    p_objRoutes.post("/api/sim/fail", [&p_objState](const HttpRequest& p_objReq, HttpResponse& p_objRes) {
        int nChannel = 1;
        if (!channelParam(p_objReq, p_objRes, p_objState.nChannels, nChannel)) return;
        json jBody;
        if (!readJsonObject(p_objReq, p_objRes, jBody)) return;
        long long nCmd = 0, nOpt = 0, nResult = -1;
        std::string strError;
        if (!intMember(jBody, "cmd", 0, 0xFFFF, nCmd, strError) ||
            (jBody.contains("opt") && !intMember(jBody, "opt", 0, kMaxIspOption, nOpt, strError)) ||
            (jBody.contains("result") && !intMember(jBody, "result", INT_MIN, INT_MAX, nResult, strError))) {
            sendError(p_objRes, 400, strError);
            return;
        }
        const auto itClear = jBody.find("clear");
        if (itClear != jBody.end() && !itClear->is_boolean()) {
            sendError(p_objRes, 400, "\"clear\" must be true or false");
            return;
        }
        const bool bClear = itClear != jBody.end() && itClear->get<bool>();
        if (!bClear && 0 == nResult) {
            sendError(p_objRes, 400, "\"result\" of a failure must not be 0 (0 is success)");
            return;
        }
        const int nIsp = p_objState.objSession.ispChannel(nChannel);
        const auto tFault = std::make_tuple(nIsp, static_cast<int>(nCmd), static_cast<int>(nOpt));
        std::lock_guard<std::mutex> objLock(p_objState.objSimMutex);
        if (bClear) {
            p_objState.setFaults.erase(tFault);
            sim::ispClearFail(nIsp, static_cast<int>(nCmd), static_cast<int>(nOpt));
        } else {
            if (0 == p_objState.setFaults.count(tFault) && p_objState.setFaults.size() >= ServeState::kMaxFaults) {
                sendError(p_objRes, 409,
                          "at most " + std::to_string(ServeState::kMaxFaults) + " failures at once: clear one first");
                return;
            }
            p_objState.setFaults.insert(tFault);
            sim::ispFail(nIsp, static_cast<int>(nCmd), static_cast<int>(nOpt), static_cast<int>(nResult));
        }
        sendJson(p_objRes, 200,
                 {{"ch", nChannel},
                  {"cmd", nCmd},
                  {"opt", nOpt},
                  {"failing", !bClear},
                  {"result", bClear ? 0 : nResult},
                  {"failures", p_objState.setFaults.size()}});
    });

    p_objRoutes.get("/api/sim/preview", [&p_objState](const HttpRequest& p_objReq, HttpResponse& p_objRes) {
        int nChannel = 1;
        if (!channelParam(p_objReq, p_objRes, p_objState.nChannels, nChannel)) return;
        const int nIsp = p_objState.objSession.ispChannel(nChannel);
        const std::vector<KeyVal> vecRow = currentRecords(p_objState.objSession.controller(nChannel));
        auto inScheme = [&vecRow](u32 p_nKey) {
            for (const KeyVal& stRec : vecRow)
                if (stRec.key == p_nKey) return true;
            return false;
        };
        json jAnswer = {{"ch", nChannel}, {"simulated", true}};
        ISensorController& objController = p_objState.objSession.controller(nChannel);
        for (const PreviewKey& stKey : kPreviewKeys) {
            if (!inScheme(stKey.nKey)) continue;
            int nValue = 0;
            if (stKey.bVideoOnly)
                objController.getParameter(static_cast<int>(stKey.nKey), nValue);
            else
                nValue = sim::ispValue(nIsp, static_cast<int>(stKey.nKey));
            jAnswer[stKey.szName] = nValue;
            if (stKey.bNamed) {
                const Style objStyle = Style::parse(objController.getUIStyleFile());
                const StyleParam* pParam = objStyle.param(stKey.nKey);
                const StyleItem* pItem = nullptr != pParam ? pParam->itemByIndex(nValue) : nullptr;
                if (nullptr != pItem) jAnswer[std::string(stKey.szName) + "_label"] = pItem->strLabel;
            }
        }
        const int nDnState = sim::ispValue(nIsp, IA_CMD_DN_STATE);
        jAnswer["day_night_state"] = nDnState;
        const int nDnMode = jAnswer.value("day_night_mode", 0);
        jAnswer["monochrome"] = kDnModeBlackWhite == nDnMode || (kDnModeColour != nDnMode && 0 != nDnState);
        sendJson(p_objRes, 200, jAnswer);
    });
}

}  // namespace sensorctl::serve
