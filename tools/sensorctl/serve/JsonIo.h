// Reading requests and writing answers of the JSON API: every refusal is a 4xx with {"error": "..."}.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "HttpRoutes.h"

namespace sensorctl::serve {

using json = nlohmann::json;

void sendJson(HttpResponse& p_objRes, int p_nStatus, const json& p_objBody);
void sendError(HttpResponse& p_objRes, int p_nStatus, const std::string& p_strMessage);

// The body as a JSON object; otherwise answers 400 and returns false.
bool readJsonObject(const HttpRequest& p_objReq, HttpResponse& p_objRes, json& p_objOut);

// A member that must be a JSON integer within [p_nMin, p_nMax]; otherwise false with the reason in p_strError.
bool intMember(const json& p_objBody, const char* p_szName, long long p_nMin, long long p_nMax, long long& p_nOut,
               std::string& p_strError);

// A decimal integer text within [p_nMin, p_nMax], nothing else (no sign games, blanks or trailing text).
bool parseInt(const std::string& p_strText, long long p_nMin, long long p_nMax, long long& p_nOut);

// A text from the request for an error message: in quotes, cut to a few dozen characters, with its length
// when cut.
std::string quoted(const std::string& p_strText);

// The channel of ?ch=N (1 when absent), checked against the device's channel count; otherwise answers 400.
bool channelParam(const HttpRequest& p_objReq, HttpResponse& p_objRes, int p_nChannels, int& p_nChannel);

}  // namespace sensorctl::serve
