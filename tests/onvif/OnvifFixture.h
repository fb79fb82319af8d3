// A camera for the ONVIF tests: a session of a shipped profile on a fresh root with every channel up, the
// services over it with a clock the test sets, and the captured client requests.
#pragma once

#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "core/Session.h"
#include "onvif/OnvifService.h"
#include "onvif/UsernameToken.h"

namespace onvif_test {

// One captured request: the file's name, its HTTP headers and its body.
struct Capture {
    std::string strFile;       // "zeep-auth/09-SetImagingSettings.txt"
    std::string strOperation;  // from the file name: "SetImagingSettings"
    std::string strBody;
};
std::vector<Capture> captures(const std::string& p_strRun);  // one run's requests in order; "" = every run's

class OnvifCamera {
public:
    // p_strProfile: a shipped profile's name or a profile directory's absolute path; p_strUsers "" = no users.
    explicit OnvifCamera(const std::string& p_strProfile = "plain", const std::string& p_strUsers = "");
    ~OnvifCamera();

    sensorctl::onvif::OnvifAnswer post(const std::string& p_strBody) { return m_pService->post(p_strBody); }
    // An envelope around p_strBody with p_strHeader as its Header's content.
    static std::string envelope(const std::string& p_strBody, const std::string& p_strHeader = "");
    // A Security header with a PasswordDigest token created p_fSkew seconds from the camera's clock.
    std::string token(const std::string& p_strUser, const std::string& p_strPassword, double p_fSkew = 0,
                      const std::string& p_strNonce = "") const;

    double fNow = 1798761600.0;  // the camera's clock: 2027-01-01T00:00:00Z unless a test moves it
    sensorctl::Session& session() { return *m_pSession; }
    std::vector<std::pair<int, int>> vecChosen;  // (channel, scheme) told by the scheme hook

private:
    std::unique_ptr<sensorctl::Session> m_pSession;
    std::shared_mutex m_objGuard;
    std::unique_ptr<sensorctl::onvif::TokenChecker> m_pTokens;
    std::unique_ptr<sensorctl::onvif::OnvifContext> m_pContext;
    std::unique_ptr<sensorctl::onvif::OnvifService> m_pService;
};

// The text of the first element with that local name, "" when none.
std::string textOf(const std::string& p_strXml, const std::string& p_strName);
// The values of the fault's Code and Subcodes, outermost first.
std::vector<std::string> faultCodes(const std::string& p_strXml);

}  // namespace onvif_test
