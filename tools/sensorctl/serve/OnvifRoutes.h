// The ONVIF services on the page's server, and the camera's clock they answer with.
#pragma once

#include "HttpRoutes.h"
#include "SimClock.h"

namespace sensorctl::onvif {
class OnvifService;
}

namespace sensorctl::serve {

// The simulated clock's time of day on the real date nearest to it, in seconds since the epoch (UTC).
double cameraNow(const SimClock& p_objClock);

void addOnvifRoutes(HttpRoutes& p_objRoutes, onvif::OnvifService& p_objService);

}  // namespace sensorctl::serve
