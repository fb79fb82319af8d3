// The ONVIF services as one function of a request: text in, status and SOAP text out, independent of the
// HTTP server that carries them.
#pragma once

#include <string>

#include "OnvifContext.h"
#include "UsernameToken.h"

namespace sensorctl::onvif {

// Every answer's type; never compressed, since one real client cannot read gzip.
constexpr const char* kSoapContentType = "application/soap+xml; charset=utf-8";

struct OnvifAnswer {
    int nStatus = 200;
    std::string strBody;
};

class OnvifService {
public:
    OnvifService(OnvifContext& p_objContext, TokenChecker& p_objTokens)
        : m_objContext(p_objContext), m_objTokens(p_objTokens)
    {
    }

    // A POST to any of the service paths; p_strClient: the address it came from.
    OnvifAnswer post(const std::string& p_strBody, const std::string& p_strClient = "");
    // Any other method on a service path.
    static OnvifAnswer notPost(const std::string& p_strMethod);

private:
    OnvifContext& m_objContext;
    TokenChecker& m_objTokens;
};

}  // namespace sensorctl::onvif
