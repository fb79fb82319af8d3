// Requests another web site could make through the user's browser reach nothing: a Host that does not name
// the server (a rebound DNS name), an Origin of another site, a change without the JSON type, a preflight.
// The server's own forms of the same requests still work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RawHttp.h"
#include "ServeProcess.h"

using nlohmann::json;
using servetest::ServeProcess;
using servetest::statusCodes;
using servetest::valueOf;

namespace {
// Number of the parameter the first test changes. It also stands in the path /api/params/34, so
// the two must change together.
const u32 kBrightness = 34;
}  // namespace

// Puts a known brightness into the running server and its flash, sends the requests that must be
// refused, and then reads both places back. Only after that come the requests that must pass,
// because the last of them changes the brightness itself.
TEST(ServeSites, RequestsOtherSitesCouldMakeAreRefusedAndChangeNothing)
{
    ServeProcess objServe("plain");
    // 77 serves as a marker: the refused PUT requests carry 1 and the accepted one carries 60, so
    // the value read later tells which of them took effect. The flush brings 77 into the scheme
    // file, which is compared separately.
    ASSERT_EQ(200, objServe.send("PUT", "/api/params/34", json{{"value", 77}}).status);
    ASSERT_EQ(200, objServe.post("/api/flush").status);
    const std::string strPort = std::to_string(objServe.port());
    const std::string strOurs = "Host: 127.0.0.1:" + strPort + "\r\n";
    const std::string strJson = "Content-Type: application/json\r\n";
    // Builds the request as raw text so that a case can repeat a header or leave one out. Each
    // header in p_strHeaders must bring its own line end, since the length line follows directly.
    // The length is taken from the body: "a=b" gives Content-Length: 3.
    auto request = [](const std::string& p_strLine, const std::string& p_strHeaders, const std::string& p_strBody) {
        return p_strLine + " HTTP/1.1\r\n" + p_strHeaders + "Content-Length: " + std::to_string(p_strBody.size()) +
               "\r\nConnection: close\r\n\r\n" + p_strBody;
    };
    // One refused request: szWhat only labels a failure, strRequest goes out byte for byte, and
    // the answer must have nStatus and contain szWords.
    struct Case {
        const char* szWhat;
        std::string strRequest;
        int nStatus;
        const char* szWords;
    };
    // A missing or repeated header expects 400, a wrong host, origin or method 403, and a wrong or
    // missing type 415. Cases aimed at one rule satisfy the others: the POST from another origin
    // has our Host and the JSON type, so only its Origin can cause the refusal. The case without
    // Host is written out by hand as HTTP/1.0, because the helper writes HTTP/1.1.
    const std::vector<Case> vecCases = {
        {"a rebound name", request("GET /api/device", "Host: rebind.example:" + strPort + "\r\n", ""), 403,
         "does not name this server"},
        {"a rebound name writing", request("POST /api/reset", "Host: rebind.example:" + strPort + "\r\n" + strJson, ""),
         403, "does not name this server"},
        {"our address on another port", request("GET /api/device", "Host: 127.0.0.1:1\r\n", ""), 403,
         "does not name this server"},
        {"no Host", "GET /api/device HTTP/1.0\r\n\r\n", 400, "no Host"},
        {"another origin", request("POST /api/reset", strOurs + "Origin: http://127.0.0.1:1\r\n" + strJson, ""), 403,
         "another site"},
        {"a file page", request("POST /api/reset", strOurs + "Origin: null\r\n" + strJson, ""), 403, "another site"},
        {"an https origin", request("GET /api/device", strOurs + "Origin: https://127.0.0.1:" + strPort + "\r\n", ""),
         403, "another site"},
        {"a text/plain form", request("POST /api/reset", strOurs + "Content-Type: text/plain\r\n", "a=b"), 415,
         "needs Content-Type: application/json"},
        {"an urlencoded form",
         request("PUT /api/params/34", strOurs + "Content-Type: application/x-www-form-urlencoded\r\n", "value=1"), 415,
         "needs Content-Type: application/json"},
        {"a change without a type", request("POST /api/reset", strOurs, ""), 415, "none was sent"},
        // A SOAP service takes only the SOAP 1.2 type, the one every ONVIF client measured sends.
        {"a text/plain SOAP post", request("POST /onvif/device_service", strOurs + "Content-Type: text/plain\r\n", "<a/>"),
         415, "needs Content-Type: application/soap+xml"},
        {"a JSON SOAP post", request("POST /onvif/device_service", strOurs + strJson, "{}"), 415,
         "needs Content-Type: application/soap+xml"},
        {"a SOAP 1.1 post", request("POST /onvif/device_service", strOurs + "Content-Type: text/xml\r\n", "<a/>"), 415,
         "needs Content-Type: application/soap+xml"},
        {"a preflight", request("OPTIONS /api/reset", strOurs + "Origin: http://evil.example\r\n", ""), 403, ""},
        {"a preflight from us", request("OPTIONS /api/reset", strOurs, ""), 403, "OPTIONS is not served"},
        // The guard reads the first of a header, a proxy in front may read the last: our value first, then another.
        {"a second Host",
         request("POST /api/reset", strOurs + "Host: rebind.example:" + strPort + "\r\n" + strJson, ""), 400,
         "gives Host more than once"},
        {"a second Origin",
         request("POST /api/reset", strOurs + "Origin: http://127.0.0.1:" + strPort + "\r\nOrigin: null\r\n" + strJson,
                 ""),
         400, "gives Origin more than once"},
        {"a second type",
         request("PUT /api/params/34", strOurs + strJson + "Content-Type: text/plain\r\n", R"({"value": 1})"), 400,
         "gives Content-Type more than once"},
    };
    for (const Case& c : vecCases) {
        const std::string strAnswer = servetest::exchange(objServe.port(), c.strRequest);
        // Comparing the whole list also fails when the connection carried no answer or more than
        // one, which a look at the first status would miss.
        EXPECT_EQ((std::vector<int>{c.nStatus}), statusCodes(strAnswer)) << c.szWhat << ": " << strAnswer;
        EXPECT_NE(std::string::npos, strAnswer.find(c.szWords)) << c.szWhat << ": " << strAnswer;
        // These headers would let a browser hand the answer to a page of another origin, so a
        // refusal must not carry them either.
        EXPECT_EQ(std::string::npos, strAnswer.find("Access-Control-Allow")) << c.szWhat;
    }
    // The preview shows the value in use, the scheme file the stored one. Both are needed, as a
    // change could reach the running camera without being flushed.
    EXPECT_EQ(77, objServe.get("/api/sim/preview").body["brightness"]) << "no refused request reset the camera";
    EXPECT_EQ(77, valueOf(objServe.schemeFile(1, 0), kBrightness)) << "and the flash still holds the saved value";

    // The server's own names, its own page's origin and the JSON type with a charset pass.
    const std::vector<std::string> vecOurs = {
        request("GET /api/device", "Host: localhost:" + strPort + "\r\n", ""),
        request("GET /api/device", "Host: 127.0.0.1\r\n", ""),
        request("PUT /api/params/34",
                strOurs + "Origin: http://localhost:" + strPort + "\r\nContent-Type: application/json; charset=utf-8\r\n",
                R"({"value": 60})"),
    };
    // These show that the refusals do not come from rules that are too strict: localhost is
    // accepted as a name, the port may be left out of Host, and a charset may follow the JSON
    // type.
    for (const std::string& strRequest : vecOurs) {
        const std::string strAnswer = servetest::exchange(objServe.port(), strRequest);
        EXPECT_EQ((std::vector<int>{200}), statusCodes(strAnswer)) << strRequest << "\n" << strAnswer;
    }
    // The status alone would not prove that the accepted PUT was carried out; the move from 77 to
    // 60 does.
    EXPECT_EQ(60, objServe.get("/api/sim/preview").body["brightness"]);
}

// Checks the protective headers on a page, a script, an API answer, an unknown API path and a POST
// without a type. The status is not compared, since the headers must be there whatever the
// outcome.
TEST(ServeSites, EveryAnswerForbidsFramingSniffingAndForeignContent)
{
    ServeProcess objServe("plain");
    for (const char* szRequest : {"GET / HTTP/1.1", "GET /app.js HTTP/1.1", "GET /api/device HTTP/1.1",
                                  "GET /api/nothing HTTP/1.1", "POST /api/flush HTTP/1.1"}) {
        const std::string strAnswer = servetest::exchange(
            objServe.port(), std::string(szRequest) + "\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        // Cuts the answer at the blank line that ends the headers, so that the same words in a
        // page or script body cannot satisfy the checks.
        const std::string strHead = strAnswer.substr(0, strAnswer.find("\r\n\r\n"));
        EXPECT_NE(std::string::npos, strHead.find("X-Frame-Options: DENY")) << szRequest << "\n" << strHead;
        EXPECT_NE(std::string::npos, strHead.find("X-Content-Type-Options: nosniff")) << szRequest;
        // This directive and the next belong to a content security policy: the first forbids
        // embedding the page in a frame, the second limits scripts to the server's own origin.
        EXPECT_NE(std::string::npos, strHead.find("frame-ancestors 'none'")) << szRequest;
        EXPECT_NE(std::string::npos, strHead.find("script-src 'self'")) << szRequest;
    }
}
