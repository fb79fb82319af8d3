/*
 * Turns the text a request names a key by into the key's number, then checks that the channel's
 * schemes have it. The two steps sit in separate try blocks because both throw ToolError and only
 * the place tells a 400 from a 404.
 */
#include "ApiKey.h"

#include <optional>

#include "JsonIo.h"
#include "ServeState.h"
#include "core/ExitCodes.h"
#include "core/Keys.h"
#include "core/Params.h"

namespace sensorctl::serve {

bool requestKey(ServeState& p_objState, int p_nChannel, const Style& p_objAdjusted, const std::string& p_strText,
                HttpResponse& p_objRes, u32& p_nKey)
{
    std::optional<u32> optKey;
    try {
        optKey = resolveKey(p_strText, &p_objAdjusted);
    } catch (const ToolError& e) {
        // A label of several keys: the request has to say which one it means.
        sendError(p_objRes, 400, e.what());
        return false;
    }
    try {
        // requireKey runs only when resolveKey found nothing. p_nKey is written before the scheme
        // check, so after a false return it may already hold a number: use it only after true.
        p_nKey = optKey ? *optKey : requireKey(p_strText, &p_objAdjusted);
        requireSchemeParameter(p_objState.objSession, p_nChannel, p_nKey);
    } catch (const ToolError& e) {
        sendError(p_objRes, 404, e.what());
        return false;
    }
    return true;
}

}  // namespace sensorctl::serve
