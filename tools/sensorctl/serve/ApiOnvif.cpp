// POST /onvif/device_service, /onvif/media_service and /onvif/imaging_service: the ONVIF services beside the
// page, on the same session, so that a change made over ONVIF shows on the page at its next poll.
#include <chrono>
#include <ctime>

#include "OnvifRoutes.h"
#include "onvif/OnvifService.h"
#include "onvif/SoapTree.h"

namespace sensorctl::serve {

double cameraNow(const SimClock& p_objClock)
{
    const double fReal = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const time_t nReal = static_cast<time_t>(fReal);
    struct tm stLocal {};
    localtime_r(&nReal, &stLocal);
    const double fRealOfDay = stLocal.tm_hour * 3600 + stLocal.tm_min * 60 + stLocal.tm_sec + (fReal - nReal);
    // Both with their fractions, so that the camera's seconds are the page's clock's.
    double fShift = p_objClock.secondsNow() - fRealOfDay;
    // The simulated clock is a time of day: the nearest day to the real one is the camera's.
    if (fShift >= 43200) fShift -= 86400;
    if (fShift < -43200) fShift += 86400;
    return fReal + fShift;
}

void addOnvifRoutes(HttpRoutes& p_objRoutes, onvif::OnvifService& p_objService)
{
    // The host refuses a larger body with 413 before the service's own limit answers with a fault.
    RouteOptions stOptions;
    stOptions.eBody = BodyType::kSoap;
    stOptions.nMaxBody = 2 * onvif::kMaxSoapBytes;
    for (const char* szPath : {onvif::kDevicePath, onvif::kMediaPath, onvif::kImagingPath}) {
        p_objRoutes.post(
            szPath,
            [&p_objService](const HttpRequest& p_objReq, HttpResponse& p_objRes) {
                const onvif::OnvifAnswer stAnswer = p_objService.post(p_objReq.strBody, p_objReq.strClient);
                p_objRes.nStatus = stAnswer.nStatus;
                p_objRes.setContent(stAnswer.strBody, onvif::kSoapContentType);
            },
            stOptions);
        p_objRoutes.get(szPath, [](const HttpRequest& p_objReq, HttpResponse& p_objRes) {
            const onvif::OnvifAnswer stAnswer = onvif::OnvifService::notPost(p_objReq.strMethod);
            p_objRes.nStatus = stAnswer.nStatus;
            p_objRes.setHeader("Allow", "POST");
            p_objRes.setContent(stAnswer.strBody, onvif::kSoapContentType);
        });
    }
}

}  // namespace sensorctl::serve
