// One request: read and check the envelope, find the operation, check the credentials its access class needs,
// run it under the reset guard.
#include "OnvifService.h"

#include <mutex>

#include "Namespaces.h"
#include "Operations.h"
#include "core/ExitCodes.h"

namespace sensorctl::onvif {

namespace {

OnvifAnswer answerFault(const Fault& p_stFault)
{
    return {p_stFault.httpStatus(), faultEnvelope(p_stFault)};
}

// The header blocks this server acts on or may ignore: WS-Security and WS-Addressing.
bool understood(const SoapElement& p_objBlock)
{
    if (ns::kSecurity == p_objBlock.strNs) return "Security" == p_objBlock.strName;
    return ns::kAddressing2005 == p_objBlock.strNs || ns::kAddressing2004 == p_objBlock.strNs;
}

}  // namespace

OnvifAnswer OnvifService::notPost(const std::string& p_strMethod)
{
    return {405,
            faultEnvelope(Fault{
                "env:Sender", {}, p_strMethod + " is not served here: the ONVIF services take SOAP requests by POST"})};
}

OnvifAnswer OnvifService::post(const std::string& p_strBody, const std::string& p_strClient)
{
    const SoapRequest stRequest = readSoap(p_strBody);
    switch (stRequest.eProblem) {
        case SoapProblem::kNone:
            break;
        case SoapProblem::kNotSoap12:
            return answerFault(versionMismatchFault(stRequest.strError));
        default:
            return answerFault(wellFormedFault(stRequest.strError));
    }
    for (const SoapElement& objBlock : stRequest.vecHeaders)
        if (mustUnderstand(objBlock) && !understood(objBlock))
            return answerFault(mustUnderstandFault("the header block " + objBlock.strName + " (" + objBlock.strNs +
                                                   ") is marked mustUnderstand and is not understood here"));
    if (!stRequest.bHasBody) return answerFault(wellFormedFault("the request's Body holds no operation"));
    const SoapElement& objBody = stRequest.objBody;
    const Operation* pOperation = findOperation(objBody.strNs, objBody.strName);
    if (!pOperation)
        return answerFault(unknownActionFault("no operation " + objBody.strName + " in namespace " +
                                              (objBody.strNs.empty() ? std::string("(none)") : objBody.strNs)));
    if (Access::kPreAuth != pOperation->eAccess && m_objTokens.enabled()) {
        const std::string strRefusal = m_objTokens.check(stRequest.vecHeaders, m_objContext.fnCameraNow(), p_strClient);
        if (!strRefusal.empty()) return answerFault(notAuthorizedFault("Sender not Authorized: " + strRefusal));
    }
    try {
        std::shared_lock<std::shared_mutex> objGuard(m_objContext.objResetGuard);
        return {200, answerEnvelope(pOperation->pHandler(m_objContext, objBody))};
    } catch (const FaultError& stError) {
        return answerFault(stError.stFault);
    } catch (const ToolError& objError) {
        return answerFault(kExitUsage == objError.exitCode() ? settingsInvalidFault(objError.what())
                                                             : actionFailedFault(objError.what()));
    }
}

}  // namespace sensorctl::onvif
