/*
 * Supplies the ONVIF tests with recorded requests and with a running camera to post them to, and
 * reads values back out of the XML answers. The camera's constructor brings the session up first,
 * then builds the token checker, the context and the service on top of it, so later parts can use
 * earlier ones. The context's clock and token() both work from fNow, which keeps a token's age
 * under the test's control. textOf and faultCodes parse with the library's own readSoap.
 */
#include "OnvifFixture.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Profile.h"
#include "onvif/Digest.h"
#include "onvif/SoapTree.h"

namespace fs = std::filesystem;
using namespace sensorctl;

namespace onvif_test {

std::vector<Capture> captures(const std::string& p_strRun)
{
    const fs::path objTop = fs::path(SENSOR_SOURCE_DIR) / "tests/data/onvif/captures";
    std::vector<fs::path> vecFiles;
    for (const auto& objEntry : fs::recursive_directory_iterator(objTop))
        if (".txt" == objEntry.path().extension() &&
            (p_strRun.empty() || objEntry.path().parent_path().filename() == p_strRun))
            vecFiles.push_back(objEntry.path());
    // Directory iteration has no defined order. Sorting the paths puts a run's requests back in
    // sequence by their number prefix, so 09- comes before 10-.
    std::sort(vecFiles.begin(), vecFiles.end());
    std::vector<Capture> vecOut;
    for (const fs::path& objFile : vecFiles) {
        std::ifstream objIn(objFile);
        std::stringstream objText;
        objText << objIn.rdbuf();
        std::string strText = objText.str();
        std::size_t nBody = strText.find("\r\n\r\n");
        std::size_t nSkip = 4;
        // A capture stored with bare line feeds has a two-byte blank line after its headers
        // instead of four, so the skip changes with the separator.
        if (std::string::npos == nBody) nBody = strText.find("\n\n"), nSkip = 2;
        std::string strBody = strText.substr(nBody + nSkip);
        // The measuring stub appended its verdict after the body.
        const std::size_t nNote = strBody.find("\n# stub:");
        if (std::string::npos != nNote) strBody.erase(nNote);
        // For 09-SetImagingSettings the dash is at 2, so the operation starts at 3. Without a
        // dash, npos + 1 wraps to 0 and the whole stem is kept.
        const std::string strStem = objFile.stem().string();
        vecOut.push_back({objFile.parent_path().filename().string() + "/" + objFile.filename().string(),
                          strStem.substr(strStem.find('-') + 1), strBody});
    }
    return vecOut;
}

OnvifCamera::OnvifCamera(const std::string& p_strProfile, const std::string& p_strUsers)
{
    const std::string strProfile =
        '/' == p_strProfile.front() ? p_strProfile : std::string(SENSOR_SOURCE_DIR) + "/devices/" + p_strProfile;
    m_pSession = std::make_unique<Session>(Profile::find(strProfile), "");
    m_pSession->bringUpAll();
    onvif::Users objUsers;
    // Splits at the first colon, so a password may contain colons itself: user:a:b gives the
    // password a:b.
    if (!p_strUsers.empty()) {
        const std::size_t nColon = p_strUsers.find(':');
        objUsers.mapPasswords[p_strUsers.substr(0, nColon)] = p_strUsers.substr(nColon + 1);
    }
    m_pTokens = std::make_unique<onvif::TokenChecker>(objUsers);
    // The clock lambda reads fNow at each call, so a test can move time on a live camera by
    // assigning to it.
    m_pContext.reset(new onvif::OnvifContext{
        *m_pSession, m_pSession->profile().channelCount(), m_objGuard, [this] { return fNow; }, "http://127.0.0.1:8080",
        [this](int p_nChannel, int p_nScheme) { vecChosen.emplace_back(p_nChannel, p_nScheme); }});
    m_pService = std::make_unique<onvif::OnvifService>(*m_pContext, *m_pTokens);
}

OnvifCamera::~OnvifCamera()
{
    // Runs while the service, context and token checker still exist. The members are destroyed
    // afterwards in reverse order of declaration, the session last.
    m_pSession->shutDownAll();
}

std::string OnvifCamera::envelope(const std::string& p_strBody, const std::string& p_strHeader)
{
    return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Header>" + p_strHeader +
           "</s:Header><s:Body>" + p_strBody + "</s:Body></s:Envelope>";
}

std::string OnvifCamera::token(const std::string& p_strUser, const std::string& p_strPassword, double p_fSkew,
                               const std::string& p_strNonce) const
{
    static int s_nCount = 0;
    // The counter is shared by all cameras in the process, so default tokens carry different
    // nonces. A test that wants a replay passes the same nonce twice.
    const std::string strNonce = p_strNonce.empty() ? "nonce-" + std::to_string(++s_nCount) : p_strNonce;
    const time_t nCreated = static_cast<time_t>(fNow + p_fSkew);
    struct tm stTime {};
    gmtime_r(&nCreated, &stTime);
    char szCreated[40];
    strftime(szCreated, sizeof(szCreated), "%Y-%m-%dT%H:%M:%SZ", &stTime);
    // The digest covers the raw nonce while the header carries it in base64, and both use the same
    // Created text. The s prefix is not declared here, so the result has to sit inside envelope().
    return "<wsse:Security "
           "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\" "
           "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\" "
           "s:mustUnderstand=\"1\"><wsse:UsernameToken><wsse:Username>" +
           p_strUser +
           "</wsse:Username><wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">" +
           onvif::passwordDigest(strNonce, szCreated, p_strPassword) + "</wsse:Password><wsse:Nonce>" +
           onvif::base64Encode(strNonce) + "</wsse:Nonce><wsu:Created>" + szCreated +
           "</wsu:Created></wsse:UsernameToken></wsse:Security>";
}

namespace {
// Depth first, the element itself before its children. The pointer refers into the given tree and
// is valid only as long as that tree.
const onvif::SoapElement* findNamed(const onvif::SoapElement& p_objTop, const std::string& p_strName)
{
    if (p_objTop.strName == p_strName) return &p_objTop;
    for (const onvif::SoapElement& objChild : p_objTop.vecChildren)
        if (const onvif::SoapElement* pFound = findNamed(objChild, p_strName)) return pFound;
    return nullptr;
}
}  // namespace

std::string textOf(const std::string& p_strXml, const std::string& p_strName)
{
    const onvif::SoapRequest stDoc = onvif::readSoap(p_strXml);
    if (!stDoc.bHasBody) return "";
    const onvif::SoapElement* pFound = findNamed(stDoc.objBody, p_strName);
    return pFound ? pFound->strText : "";
}

std::vector<std::string> faultCodes(const std::string& p_strXml)
{
    std::vector<std::string> vecCodes;
    const onvif::SoapRequest stDoc = onvif::readSoap(p_strXml);
    if (!stDoc.bHasBody || "Fault" != stDoc.objBody.strName) return vecCodes;
    const onvif::SoapElement* pLevel = stDoc.objBody.child("Code");
    // SOAP 1.2 nests each Subcode inside the level above, so a Code with one Subcode yields two
    // values. The walk ends at the first level without a Subcode.
    while (pLevel) {
        if (const onvif::SoapElement* pValue = pLevel->child("Value")) vecCodes.push_back(pValue->strText);
        pLevel = pLevel->child("Subcode");
    }
    return vecCodes;
}

}  // namespace onvif_test
