// Strict parsing of the API's inputs: integers are integers, channels exist, bodies are JSON objects.
#include "JsonIo.h"

#include <cerrno>
#include <cstdlib>
#include <set>
#include <vector>

namespace sensorctl::serve {

void sendJson(HttpResponse& p_objRes, int p_nStatus, const json& p_objBody)
{
    p_objRes.nStatus = p_nStatus;
    // Replacement of invalid UTF-8 keeps a stray byte from a style or a request from throwing here.
    p_objRes.setContent(p_objBody.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void sendError(HttpResponse& p_objRes, int p_nStatus, const std::string& p_strMessage)
{
    sendJson(p_objRes, p_nStatus, json{{"error", p_strMessage}});
}

bool readJsonObject(const HttpRequest& p_objReq, HttpResponse& p_objRes, json& p_objOut)
{
    // The parser takes a NUL as the end of its input: the bytes after one would pass unread.
    if (std::string::npos != p_objReq.strBody.find('\0')) {
        sendError(p_objRes, 400, "the body is not valid JSON (it holds a NUL byte)");
        return false;
    }
    // A member named twice is read as its last by this parser and as its first by others (a proxy, a script's
    // check): like a header given twice, it is no request at all.
    std::vector<std::set<std::string>> vecNames;  // of each object open around the parser
    std::string strTwice;
    bool bTwice = false;
    const json::parser_callback_t fnNames = [&](int, json::parse_event_t p_eEvent, json& p_jParsed) {
        if (json::parse_event_t::object_start == p_eEvent) {
            vecNames.emplace_back();
        } else if (json::parse_event_t::object_end == p_eEvent) {
            if (!vecNames.empty()) vecNames.pop_back();
        } else if (json::parse_event_t::key == p_eEvent && !vecNames.empty() && !bTwice) {
            const std::string strName = p_jParsed.get<std::string>();
            if (!vecNames.back().insert(strName).second) bTwice = true, strTwice = strName;
        }
        return true;
    };
    p_objOut = json::parse(p_objReq.strBody, fnNames, false);
    if (p_objOut.is_discarded()) {
        sendError(p_objRes, 400, "the body is not valid JSON");
        return false;
    }
    if (bTwice) {
        sendError(p_objRes, 400,
                  "the body gives " + serve::quoted(strTwice) +
                      " more than once: a server and a proxy could read it differently");
        return false;
    }
    if (!p_objOut.is_object()) {
        sendError(p_objRes, 400, "the body must be a JSON object");
        return false;
    }
    return true;
}

// Sends no answer itself: the caller gets the reason in p_strError and must reply. p_nOut is
// written only on success. A JSON 3.0 or "3" is refused, since neither is stored as an integer.
bool intMember(const json& p_objBody, const char* p_szName, long long p_nMin, long long p_nMax, long long& p_nOut,
               std::string& p_strError)
{
    const auto it = p_objBody.find(p_szName);
    if (it == p_objBody.end()) {
        p_strError = std::string("\"") + p_szName + "\" is missing";
        return false;
    }
    if (!it->is_number_integer()) {
        p_strError = std::string("\"") + p_szName + "\" must be an integer";
        return false;
    }
    // Unsigned JSON numbers above the signed range come out negative through get<long long>.
    if (it->is_number_unsigned() && it->get<unsigned long long>() > static_cast<unsigned long long>(p_nMax)) {
        p_strError = std::string("\"") + p_szName + "\" must be between " + std::to_string(p_nMin) + " and " +
                     std::to_string(p_nMax);
        return false;
    }
    // By now the value fits the signed type. With limits -10 to 10, 18446744073709551615 would
    // read as -1 here and pass, had the unsigned comparison above not refused it.
    const long long nValue = it->get<long long>();
    if (nValue < p_nMin || nValue > p_nMax) {
        p_strError = std::string("\"") + p_szName + "\" must be between " + std::to_string(p_nMin) + " and " +
                     std::to_string(p_nMax);
        return false;
    }
    p_nOut = nValue;
    return true;
}

bool parseInt(const std::string& p_strText, long long p_nMin, long long p_nMax, long long& p_nOut)
{
    // Twenty characters hold the longest long long, -9223372036854775808. Leading zeros count
    // towards that length.
    if (p_strText.empty() || p_strText.size() > 20) return false;
    std::size_t nStart = '-' == p_strText[0] ? 1 : 0;
    // A lone "-" has no digits and is refused.
    if (nStart == p_strText.size()) return false;
    // strtoll would skip leading blanks and accept a "+", so every character after the optional
    // minus is checked first.
    for (std::size_t i = nStart; i < p_strText.size(); ++i)
        if (p_strText[i] < '0' || p_strText[i] > '9') return false;
    // strtoll sets errno on overflow but does not clear it on success, so a stale value would
    // refuse a good number. 99999999999999999999 passes the length and digit checks and is caught
    // by errno.
    errno = 0;
    char* pEnd = nullptr;
    const long long nValue = std::strtoll(p_strText.c_str(), &pEnd, 10);
    if (0 != errno || *pEnd != '\0' || nValue < p_nMin || nValue > p_nMax) return false;
    p_nOut = nValue;
    return true;
}

std::string quoted(const std::string& p_strText)
{
    const std::size_t kShown = 40;
    if (p_strText.size() <= kShown) return "\"" + p_strText + "\"";
    return "\"" + p_strText.substr(0, kShown) + "...\" (" + std::to_string(p_strText.size()) + " bytes)";
}

bool channelParam(const HttpRequest& p_objReq, HttpResponse& p_objRes, int p_nChannels, int& p_nChannel)
{
    std::size_t nGiven = 0;
    for (const auto& stField : p_objReq.vecQuery) nGiven += "ch" == stField.first ? 1 : 0;
    if (nGiven > 1) {
        sendError(p_objRes, 400, "?ch is given more than once: a server and a proxy could read it differently");
        return false;
    }
    if (!p_objReq.hasParam("ch")) {
        p_nChannel = 1;
        return true;
    }
    long long nChannel = 0;
    if (!parseInt(p_objReq.param("ch"), 1, p_nChannels, nChannel)) {
        sendError(p_objRes, 400,
                  "unknown channel " + quoted(p_objReq.param("ch")) + ": this device has channels 1 to " +
                      std::to_string(p_nChannels));
        return false;
    }
    p_nChannel = static_cast<int>(nChannel);
    return true;
}

}  // namespace sensorctl::serve
