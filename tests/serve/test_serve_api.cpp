// The JSON API of `sensorctl serve`, through an HTTP client against the real program: every endpoint, each
// kind of bad input, and concurrent clients while the sensor thread switches schemes at a fast clock.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RawHttp.h"
#include "ServeProcess.h"

using nlohmann::json;
using servetest::Answer;
using servetest::rawStatusLine;
using servetest::ServeProcess;
using servetest::valueOf;

namespace {

// Drives a real server process over HTTP and checks each effect from a second side: the simulated
// ISP's preview shows what was applied, the scheme file shows what was saved. A fixture test gets
// its own fresh process, so it may count on starting values such as brightness 50. Inside a test
// the steps build on one another, and their order matters. The load tests run client threads that
// only bump atomic counters and are joined before the counters are judged. Start-up refusals are
// checked by running the command to its end and reading its exit code and standard error.
const u32 kBrightness = 34;
// The same number serves as the parameter key in a path and as the ISP command whose failure is
// injected.
const u32 kContrast = 2353;

// Searches the list from the front and gives a null value when the key is absent. Indexing that
// null with "value" yields null again, so a missing parameter fails the comparison instead of
// stopping the program.
json paramOf(const Answer& p_stList, u32 p_nKey)
{
    for (const json& jEntry : p_stList.body)
        if (jEntry["key"] == p_nKey) return jEntry;
    return nullptr;
}

// Checks status and error text together. Empty p_strWords match any text, which leaves just the
// status and the presence of an error to be checked. A fatal failure in here returns from this
// helper only, so a caller looping over cases goes on to the next one.
void expectError(const Answer& p_stAnswer, int p_nStatus, const std::string& p_strWords, const std::string& p_strWhat)
{
    EXPECT_EQ(p_nStatus, p_stAnswer.status) << p_strWhat << ": " << p_stAnswer.body;
    // Fatal because the next check indexes "error", which a const JSON value must already hold.
    ASSERT_TRUE(p_stAnswer.body.is_object() && p_stAnswer.body.contains("error"))
        << p_strWhat << ": " << p_stAnswer.body;
    EXPECT_NE(std::string::npos, p_stAnswer.body["error"].get<std::string>().find(p_strWords))
        << p_strWhat << ": " << p_stAnswer.body["error"];
}

// googletest builds a new fixture object for every test, so changes made in one test never show in
// another.
class ServeApi : public ::testing::Test {
protected:
    // This profile has one channel with four schemes, 0 to 3, each with its own file; index 4 is
    // the factory row.
    ServeProcess m_objServe{"plain"};
};

}  // namespace

TEST_F(ServeApi, PageAndReadEndpointsDescribeTheRunningDevice)
{
    httplib::Client objClient("127.0.0.1", m_objServe.port());
    for (const char* szPath : {"/", "/index.html", "/app.js", "/app.css", "/preview.js", "/testcard.svg"}) {
        httplib::Result objResult = objClient.Get(szPath);
        // A result without a response must not be dereferenced, so a failed connection ends the
        // test here.
        ASSERT_TRUE(objResult) << szPath;
        EXPECT_EQ(200, objResult->status) << szPath;
        EXPECT_FALSE(objResult->body.empty()) << szPath;
    }
    EXPECT_NE(std::string::npos, objClient.Get("/")->get_header_value("Content-Type").find("text/html"));

    const Answer stDevice = m_objServe.get("/api/device");
    EXPECT_EQ("plain", stDevice.body["profile"]);
    // Fatal because the next line reads element 0.
    ASSERT_EQ(1u, stDevice.body["channels"].size());
    EXPECT_EQ(4, stDevice.body["channels"][0]["schemes"]);

    const Answer stStatus = m_objServe.get("/api/status?ch=1");
    EXPECT_EQ(0, stStatus.body["scheme"]);
    EXPECT_TRUE(stStatus.body["initialised"].get<bool>()) << "every channel is up";
    // Null until a first switch has happened; later tests read "to" and "reason" from this same
    // member.
    EXPECT_TRUE(stStatus.body["last_switch"].is_null());
    EXPECT_EQ(1, stStatus.body["sim_clock"]["speed"]);

    const Answer stParams = m_objServe.get("/api/params");
    // Nothing has been set yet, so these are the starting values that the other fixture tests
    // compare against.
    EXPECT_EQ(50, paramOf(stParams, kBrightness)["value"]);
    EXPECT_EQ("slider", paramOf(stParams, kBrightness)["type"]);
    EXPECT_TRUE(paramOf(stParams, 13).is_null()) << "hidden keys only with ?all";
    EXPECT_FALSE(paramOf(m_objServe.get("/api/params?all"), 13).is_null());

    // The ISP's list drops 50 and 60 frames a second between the merged and the adjusted style.
    auto fpsItems = [this](const char* p_szForm) {
        // Asks for one form of the style and walks its tabs, groups and parameters, collecting the
        // item indexes of parameter 2497. If the parameter is not found the list stays empty and
        // the comparison below fails.
        const Answer stStyle = m_objServe.get(std::string("/api/style?form=") + p_szForm);
        EXPECT_EQ(p_szForm, stStyle.body["form"]);
        EXPECT_FALSE(stStyle.body["text"].get<std::string>().empty());
        std::vector<int> vecItems;
        for (const json& jTab : stStyle.body["tabs"])
            for (const json& jGroup : jTab["groups"])
                for (const json& jParam : jGroup["params"])
                    if (2497 == jParam["id"])
                        for (const json& jItem : jParam["items"]) vecItems.push_back(jItem["index"]);
        return vecItems;
    };
    EXPECT_EQ((std::vector<int>{25, 30, 50, 60}), fpsItems("base"));
    EXPECT_EQ((std::vector<int>{25, 30, 50, 60}), fpsItems("merged"));
    // The same cut decides what may be set: the bad-input table expects value 50 for key 2497 to
    // be refused as not allowed.
    EXPECT_EQ((std::vector<int>{25, 30}), fpsItems("adjusted"));
}

TEST_F(ServeApi, ChangesReachTheIspAndSaveRevertResetActOnTheFlash)
{
    // A key by number, constant name or style label; the answer is what the controller reads back.
    for (const char* szKey : {"34", "KEY_BRIGHTNESS", "brightness", "Brightness"}) {
        // All four names lead to one key. Only the first request changes the value, the other
        // three set 70 again, so setting a value it already has must also be answered with 200.
        const Answer stSet = m_objServe.send("PUT", std::string("/api/params/") + szKey, json{{"value", 70}});
        EXPECT_EQ(200, stSet.status) << szKey << ": " << stSet.body;
        EXPECT_EQ(70, stSet.body["value"]) << szKey;
    }
    EXPECT_EQ(70, m_objServe.get("/api/sim/preview").body["brightness"]) << "the simulated ISP holds it";
    // A label as the page writes it, and one that two groups carry, qualified by its group.
    for (const char* szKey : {"Start%20Hour", "Infrared/NearLevel", "Infrared%2FNearLevel"}) {
        // The path is percent-decoded before the name is looked up: %20 stands for the space in
        // the label, and a slash works both plain and as %2F. The flush further down saves these
        // values too, so they must also pass its checks.
        const Answer stSet = m_objServe.send("PUT", std::string("/api/params/") + szKey, json{{"value", 9}});
        EXPECT_EQ(200, stSet.status) << szKey << ": " << stSet.body;
        EXPECT_EQ(9, stSet.body["value"]) << szKey;
    }
    // The ISP already holds 70 while the file still says 50: a set changes the session alone until
    // it is flushed.
    EXPECT_EQ(50, valueOf(m_objServe.schemeFile(1, 0), kBrightness)) << "not on flash before Save";

    const Answer stFlush = m_objServe.post("/api/flush");
    EXPECT_EQ(200, stFlush.status) << stFlush.body;
    EXPECT_TRUE(stFlush.body["saved"].get<bool>());
    EXPECT_EQ(70, valueOf(m_objServe.schemeFile(1, 0), kBrightness));

    // Set after the flush, so 20 exists only in the session and the file still holds 50. That
    // difference is what lets the revert show up in the preview.
    ASSERT_EQ(200, m_objServe.send("PUT", "/api/params/2353", json{{"value", 20}}).status);
    const Answer stRevert = m_objServe.post("/api/revert");
    EXPECT_TRUE(stRevert.body["ok"].get<bool>()) << stRevert.body;
    EXPECT_EQ(50, m_objServe.get("/api/sim/preview").body["contrast"]) << "the saved contrast is sent again";

    // Reset goes further than revert: brightness 70 was saved, so a revert would keep it, while
    // the reset takes both the ISP and the file back to 50.
    const Answer stReset = m_objServe.post("/api/reset");
    EXPECT_TRUE(stReset.body["ok"].get<bool>());
    EXPECT_EQ(50, m_objServe.get("/api/sim/preview").body["brightness"]);
    EXPECT_EQ(50, valueOf(m_objServe.schemeFile(1, 0), kBrightness)) << "the file is written anew";

    // The factory row may be chosen; it has no file, so Save writes nothing.
    EXPECT_EQ(4, m_objServe.send("POST", "/api/scheme", json{{"scheme", 4}}).body["scheme"]);
    // Schemes count from 0, so 4 is the row just past the four that have files. A choice made by
    // request is recorded as a switch, with its own reason.
    const Answer stStatus = m_objServe.get("/api/status");
    EXPECT_EQ(4, stStatus.body["scheme"]);
    EXPECT_EQ(4, stStatus.body["last_switch"]["to"]);
    EXPECT_EQ("chosen on the page", stStatus.body["last_switch"]["reason"]);
    EXPECT_FALSE(m_objServe.post("/api/flush").body["saved"].get<bool>());
    // Automatic switching is its own route; the body /api/mode once took for it is still understood there.
    EXPECT_EQ(false, m_objServe.send("POST", "/api/switching", json{{"auto", false}}).body["auto"]);
    // Read back through the status, so the setting has to be held by the server and not merely
    // echoed in the answer.
    EXPECT_FALSE(m_objServe.get("/api/status").body["auto_switch"].get<bool>());
    EXPECT_EQ(true, m_objServe.send("POST", "/api/switching", json{{"mode", 1}}).body["auto"]);
    EXPECT_TRUE(m_objServe.get("/api/status").body["auto_switch"].get<bool>());
    // The mode is the scheme mode, by name, as sensorctl mode takes it.
    const Answer stMode = m_objServe.send("POST", "/api/mode", json{{"mode", "schedule"}});
    EXPECT_EQ(200, stMode.status) << stMode.body;
    EXPECT_EQ("schedule", stMode.body["mode"]);
    EXPECT_EQ("schedule", m_objServe.get("/api/status").body["mode"]);
    // The active scheme is 4, which has no file, yet the mode lands in scheme 0's file, and does
    // so without a flush. Key 8000 holds the mode as a number: 1 for schedule, 2 for day/night.
    EXPECT_EQ(1, valueOf(m_objServe.schemeFile(1, 0), 8000)) << "saved in scheme 0";
}

TEST_F(ServeApi, PostsWithoutABodyAreAnsweredAtOnce)
{
    // As `curl -X POST -H 'Content-Type: application/json' URL` sends them: no Content-Length, connection kept
    // alive.
    for (const char* szPath : {"/api/flush", "/api/revert"}) {
        // Written out by hand so that no client library adds a Content-Length of its own. The
        // empty line ends the request; a server that waited for a body after it would leave the
        // client hanging.
        const std::string strRequest =
            std::string("POST ") + szPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n\r\n";
        // A JSON content type with nothing behind it is fine on these two routes, whereas a PUT
        // with an empty body is answered 400.
        EXPECT_EQ("HTTP/1.1 200 OK", rawStatusLine(m_objServe.port(), strRequest, 2000)) << szPath;
    }
}

TEST_F(ServeApi, SaveExplainsTheWindowsFlushRefuses)
{
    // nResult is the code expected in the answer's "result" member and also labels the row in
    // failure messages.
    struct Window {
        int nStartHour, nStartMinute, nEndHour, nEndMinute, nResult;
        const char* szWords;
    };
    // In minutes, with 24:00 as 1440: the first row runs from 1441 to 1440, so it is late and also
    // reversed, and 505 must win over 507. The second ends at 1441, giving 506. The third runs
    // from 1200 to 480. In the last both ends are 570, so a window of no length counts as
    // reversed.
    const Window astWindows[] = {
        {24, 1, 24, 0, 505, "start time is after 24:00"},
        {8, 0, 24, 1, 506, "end time is after 24:00"},
        {20, 0, 8, 0, 507, "start time is not before its end time"},
        {9, 30, 9, 30, 507, "start time is not before its end time"},
    };
    for (const Window& w : astWindows) {
        // Listed in key order, 8001 to 8004, so the index is the key less 8001: key 8003, the end
        // hour, takes element 2. A refused flush leaves the session's values in place, which is
        // why each row sets all four again.
        const int anValues[] = {w.nStartHour, w.nStartMinute, w.nEndHour, w.nEndMinute};
        // Each value is accepted on its own, even minute 1 beside hour 24. Only the flush looks at
        // the four together.
        for (u32 nKey = 8001; nKey <= 8004; ++nKey)
            ASSERT_EQ(
                200,
                m_objServe.send("PUT", "/api/params/" + std::to_string(nKey), json{{"value", anValues[nKey - 8001]}})
                    .status);
        const Answer stFlush = m_objServe.post("/api/flush");
        expectError(stFlush, 422, w.szWords, std::to_string(w.nResult));
        EXPECT_EQ(w.nResult, stFlush.body["result"]);
        EXPECT_EQ(8, valueOf(m_objServe.schemeFile(1, 0), 8001)) << "nothing written";
    }
}

TEST_F(ServeApi, SimulatedCameraPanel)
{
    // Speed 0 stops the simulated clock, so it cannot pass to 08:00 between this request and the
    // status read below.
    const Answer stTime = m_objServe.send("POST", "/api/sim/time", json{{"hour", 7}, {"minute", 59}, {"speed", 0}});
    EXPECT_EQ(200, stTime.status) << stTime.body;
    const Answer stStatus = m_objServe.get("/api/status");
    EXPECT_EQ("07:59", stStatus.body["clock"]) << "the controller's clock follows";
    EXPECT_EQ(0, stStatus.body["sim_clock"]["speed"]);

    // Only the simulated light is changed here; the status and the monochrome picture must follow
    // from it without any set of a parameter.
    EXPECT_EQ(200, m_objServe.send("POST", "/api/sim/daynight", json{{"night", true}}).status);
    EXPECT_EQ("night", m_objServe.get("/api/status").body["day_night"]);
    EXPECT_TRUE(m_objServe.get("/api/sim/preview").body["monochrome"].get<bool>()) << "auto day/night follows it";

    // A failing ISP set is a refusal beside the control, and the value stays what the ISP holds.
    ASSERT_EQ(200, m_objServe.send("POST", "/api/sim/fail", json{{"cmd", kContrast}, {"result", -1}}).status);
    // The refused 60 differs from the 50 the ISP holds, so the preview below tells the two apart.
    const Answer stRefused = m_objServe.send("PUT", "/api/params/2353", json{{"value", 60}});
    expectError(stRefused, 409, "not applied", "failing ISP");
    expectError(stRefused, 409, "the ISP answered -1 to set of command 2353 (KEY_CONTRAST)", "the ISP's answer");
    EXPECT_EQ(50, m_objServe.get("/api/sim/preview").body["contrast"]);
    // After clearing, the very same request has to succeed, which shows that the injected failure
    // was the sole cause of the refusal.
    ASSERT_EQ(200, m_objServe.send("POST", "/api/sim/fail", json{{"cmd", kContrast}, {"clear", true}}).status);
    EXPECT_EQ(200, m_objServe.send("PUT", "/api/params/2353", json{{"value", 60}}).status);

    // The server keeps a bounded number of injected failures.
    int nLastStatus = 0, nAccepted = 0;
    // Every command number is new, so each accepted request takes another place. Commands 5000 to
    // 5063 fill the 64 places and 5064 gets the 409 that ends the loop. The cleared contrast
    // failure must have given its place back, or only 63 would fit. The bound of 5100 ends the
    // loop even if no request is refused.
    for (int nCmd = 5000; nCmd < 5100 && 409 != nLastStatus; ++nCmd) {
        nLastStatus = m_objServe.send("POST", "/api/sim/fail", json{{"cmd", nCmd}}).status;
        if (200 == nLastStatus) ++nAccepted;
    }
    EXPECT_EQ(409, nLastStatus);
    EXPECT_EQ(64, nAccepted);
}

TEST_F(ServeApi, BadInputIsRefusedWithAnErrorAndNeverReachesTheController)
{
    // One request and its refusal. Path and body are strings because some are built at run time;
    // szWords is a part of the error text, not the whole.
    struct Case {
        const char* szMethod;
        std::string strPath;
        std::string strBody;
        int nStatus;
        const char* szWords;
    };
    // Valid JSON of 10000 bytes, below the 16 KiB body limit, so it reaches the parser and must
    // survive deep nesting; it is then refused because its top level is an array.
    const std::string strDeep = std::string(5000, '[') + std::string(5000, ']');
    // 400 is for malformed input, 404 for unknown names, 405 for the wrong method, 413 for size,
    // and 422 for a well-formed value the parameter does not allow. Brightness 101 is thus 422,
    // but 4294967296 is 400: cut to 32 bits it would become 0, an allowed brightness, so the range
    // must be checked before narrowing. Likewise 18446744073709551615 would become -1. The channel
    // %20%31 decodes to a space and a 1, which a lenient number parser would take. The 20000-byte
    // pad exceeds the 16 KiB limit.
    const std::vector<Case> vecCases = {
        {"GET", "/api/params?ch=2", "", 400, "unknown channel"},
        {"GET", "/api/params?ch=0", "", 400, "unknown channel"},
        {"GET", "/api/status?ch=1x", "", 400, "unknown channel"},
        {"GET", "/api/status?ch=%20%31", "", 400, "unknown channel"},
        {"GET", "/api/style?ch=99999999999999999999", "", 400, "unknown channel"},
        {"GET", "/api/style?form=raw", "", 400, "unknown form"},
        {"GET", "/api/nothing", "", 404, "no such path"},
        {"GET", "/../../etc/passwd", "", 404, ""},
        {"DELETE", "/api/params/34", "", 405, "DELETE \"/api/params/34\": this path takes PUT"},
        {"GET", "/api/flush", "", 405, "GET \"/api/flush\": this path takes POST"},
        {"PUT", "/api/params/99999", R"({"value": 1})", 404, "99999: not a parameter of this channel's schemes"},
        {"PUT", "/api/params/NO_SUCH_KEY", R"({"value": 1})", 404, "unknown key 'NO_SUCH_KEY'"},
        {"PUT", "/api/params/brigthness", R"({"value": 1})", 404, "did you mean brightness?"},
        {"PUT", "/api/params/NearLevel", R"({"value": 1})", 400, "'NearLevel' names 2 keys: 163"},
        {"PUT", "/api/params/34", R"({"value": "50"})", 400, "must be an integer"},
        {"PUT", "/api/params/34", R"({"value": 50.5})", 400, "must be an integer"},
        {"PUT", "/api/params/34", R"({"value": true})", 400, "must be an integer"},
        {"PUT", "/api/params/34", R"({"value": null})", 400, "must be an integer"},
        {"PUT", "/api/params/34", R"({})", 400, "missing"},
        {"PUT", "/api/params/34", R"({"value": 4294967296})", 400, "between"},
        {"PUT", "/api/params/34", R"({"value": 18446744073709551615})", 400, "between"},
        {"PUT", "/api/params/34", R"({"value": -2147483649})", 400, "between"},
        {"PUT", "/api/params/34", R"({"value": 101})", 422, "not allowed"},
        {"PUT", "/api/params/34", R"({"value": -1})", 422, "not allowed"},
        {"PUT", "/api/params/2497", R"({"value": 50})", 422, "not allowed"},
        {"PUT", "/api/params/2416", R"({"value": 2})", 422, "not allowed"},
        {"PUT", "/api/params/34", R"([50])", 400, "JSON object"},
        {"PUT", "/api/params/34", R"({"value": 5)", 400, "not valid JSON"},
        {"PUT", "/api/params/34", "", 400, "not valid JSON"},
        {"PUT", "/api/params/34", std::string("{\"value\": 1, \"x\": \"\xff\xfe\"}"), 400, "not valid JSON"},
        {"PUT", "/api/params/34", strDeep, 400, "JSON object"},
        {"PUT", "/api/params/34", "{\"value\": 1, \"pad\": \"" + std::string(20000, 'x') + "\"}", 413, "larger"},
        {"POST", "/api/scheme", R"({"scheme": 5})", 400, "between 0 and 4"},
        {"POST", "/api/scheme", R"({"scheme": -1})", 400, "between 0 and 4"},
        {"POST", "/api/switching", R"({"mode": 2})", 400, "expected {\"auto\": true|false}"},
        {"POST", "/api/switching", R"({"auto": 1})", 400, "must be true or false"},
        {"POST", "/api/mode", R"({"mode": 0})", 400, "automatic switching is POST /api/switching"},
        {"POST", "/api/mode", R"({"mode": "sometimes"})", 400, "must be \"normal\", \"schedule\" or \"daynight\""},
        {"POST", "/api/sim/time", R"({"hour": 24, "minute": 0})", 400, "between 0 and 23"},
        {"POST", "/api/sim/time", R"({"hour": 1, "minute": 0, "speed": 3601})", 400, "between 0 and 3600"},
        {"POST", "/api/sim/daynight", R"({"night": "yes"})", 400, "true or false"},
        {"POST", "/api/sim/fail", R"({"cmd": 34, "result": 0})", 400, "must not be 0"},
        {"POST", "/api/sim/fail", R"({"cmd": 70000})", 400, "between 0 and 65535"},
        {"POST", "/api/sim/fail", R"({"cmd": 34, "opt": 9})", 400, "between 0 and 4"},
        {"POST", "/api/day", R"({"curve": "/etc/passwd"})", 400, "must be one of clear"},
        {"POST", "/api/day", R"({"curve": 3})", 400, "must be one of"},
        {"POST", "/api/day", R"({"try": {"147": 60}})", 400, "must be one of"},
        {"POST", "/api/day", R"({"curve": "storm", "try": [147, 60]})", 400, "object of key"},
        {"POST", "/api/day", R"({"curve": "storm", "try": {"99999": 1}})", 404, "99999: not a parameter"},
        {"POST", "/api/day", R"({"curve": "storm", "try": {"brigthness": 1}})", 404, "did you mean brightness?"},
        {"POST", "/api/day", R"({"curve": "storm", "try": {"NearLevel": 60}})", 400, "'NearLevel' names 2 keys: 163"},
        {"POST", "/api/day", R"({"curve": "storm", "try": {"147": "60"}})", 400, "whole number"},
        {"POST", "/api/day", R"({"curve": "storm", "try": {"147": 1000}})", 422, "not allowed for SwitchDelay"},
        {"POST", "/api/day?ch=2", R"({"curve": "storm"})", 400, "unknown channel"},
        {"GET", "/api/day/picture.svg", "", 404, "no finished day run"},
    };
    // All cases go to one process, so a request that upset the server would also show in those
    // after it. The label is cut to 60 characters because some bodies run to thousands.
    for (const Case& c : vecCases)
        expectError(m_objServe.sendRaw(c.szMethod, c.strPath, c.strBody), c.nStatus, c.szWords,
                    std::string(c.szMethod) + " " + c.strPath.substr(0, 60) + " " + c.strBody.substr(0, 60));

    // Still up, and nothing of the above changed a value, the scheme or the mode.
    const Answer stStatus = m_objServe.get("/api/status");
    // The table tried schemes 5 and -1, and several bad bodies for switching and mode; the status
    // has to look as it did at the start.
    EXPECT_EQ(0, stStatus.body["scheme"]);
    EXPECT_TRUE(stStatus.body["auto_switch"].get<bool>());
    EXPECT_EQ(50, m_objServe.get("/api/sim/preview").body["brightness"]);
    // 25 is the starting frame rate; the 50 tried in the table must not have replaced it.
    EXPECT_EQ(25, paramOf(m_objServe.get("/api/params"), 2497)["value"]);
    EXPECT_EQ(0, m_objServe.stop()) << "and it stops cleanly";
}

// A day with a value to try runs beside the live camera, one at a time, and leaves the camera as it was.
TEST_F(ServeApi, DayRunsOnTheLiveSettingsOnACopyOneAtATime)
{
    // Taken before the first change, so the comparison at the end covers everything this test
    // does.
    const std::vector<KeyVal> vecFileBefore = m_objServe.schemeFile(1, 0);
    // Changed on the page and not saved: the camera as it is now, which the day takes, with the tried delay on top.
    ASSERT_EQ(200, m_objServe.send("PUT", "/api/params/145", json{{"value", 25}}).status);
    // Key 147 now has distinct values in two layers, 20 in the session and 60 in the run's trial,
    // so the checks can tell which one was used.
    ASSERT_EQ(200, m_objServe.send("PUT", "/api/params/147", json{{"value", 20}}).status);
    const Answer stStart = m_objServe.send("POST", "/api/day", {{"curve", "storm"}, {"try", {{"147", 60}}}});
    // 202 says the run was accepted and goes on in the background, hence the polling below.
    ASSERT_EQ(202, stStart.status) << stStart.body.dump();
    EXPECT_EQ("running", stStart.body["state"]);
    // Sent straight after the start, while the first run is still going; later it would simply
    // start another day.
    expectError(m_objServe.send("POST", "/api/day", {{"curve", "clear"}}), 409, "already running", "second run");
    Answer stRun;
    // Waits up to 600 times 200 ms, two minutes. Any state other than "running" ends the wait, so
    // a run that failed is reported at once by the check after the loop.
    for (int i = 0; i < 600; ++i) {
        stRun = m_objServe.get("/api/day");
        if ("running" != stRun.body["state"]) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_EQ("done", stRun.body["state"]) << stRun.body.dump();
    EXPECT_EQ(60, stRun.body["result"]["keys"]["delay"]);
    EXPECT_EQ(25, stRun.body["result"]["keys"]["day_to_night"]) << "the unsaved threshold";
    // The unsaved values are those of the session, so 147 is listed with 20 here although the run
    // itself used 60.
    EXPECT_EQ((json{{"scheme", 0}, {"values", {{"145", 25}, {"147", 20}}}}), stRun.body["asked"]["unsaved"]);
    EXPECT_EQ("storm", stRun.body["result"]["curve"]);
    // The same path answers 404 as long as no run has finished, as the bad-input table expects.
    EXPECT_EQ(200, m_objServe.get("/api/day/picture.svg").status);
    const Answer stLive = m_objServe.get("/api/params");
    EXPECT_EQ(20, paramOf(stLive, 147)["value"]) << "the live delay is the session's, not the tried one";
    EXPECT_EQ(25, paramOf(stLive, 145)["value"]);
    const std::vector<KeyVal> vecFileAfter = m_objServe.schemeFile(1, 0);
    // Fatal because the loop below uses one index for both lists.
    ASSERT_EQ(vecFileBefore.size(), vecFileAfter.size());
    for (size_t i = 0; i < vecFileBefore.size(); ++i) EXPECT_EQ(vecFileBefore[i].value, vecFileAfter[i].value);
}

TEST(ServeApiLoad, ConcurrentClientsWhileTheSensorThreadSwitchesAtAFastClock)
{
    ServeProcess objServe("plain");
    // Day/night scheme mode: the sensor pass follows the ISP's day/night state; the light flips below.
    ASSERT_EQ(200, objServe.send("PUT", "/api/params/8000", json{{"value", 2}}).status);
    // Puts the day/night mode on flash before the load starts; the last check of this test looks
    // for it there.
    ASSERT_EQ(200, objServe.post("/api/flush").status);
    // 3600 is the highest speed the server accepts.
    ASSERT_EQ(200, objServe.send("POST", "/api/sim/time", json{{"hour", 6}, {"minute", 0}, {"speed", 3600}}).status);

    // One deadline shared by all five client threads, so they stop together whatever each has
    // managed to send.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    std::atomic<int> nFailures{0}, nRequests{0};
    std::atomic<long> nSlowestMs{0};
    // Called from every client thread with the time taken just before its request, so the figure
    // covers the whole round trip. The failure it adds is non-fatal: a fatal one would merely
    // leave this lambda, not the test.
    auto timed = [&](const Answer& p_stAnswer, std::chrono::steady_clock::time_point p_tStart, bool p_bOk) {
        const long nMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - p_tStart).count();
        if (nMs > nSlowestMs) nSlowestMs = nMs;
        ++nRequests;
        if (!p_bOk) {
            ++nFailures;
            ADD_FAILURE() << p_stAnswer.status << " " << p_stAnswer.body;
        }
    };
    std::vector<std::thread> vecClients;
    vecClients.emplace_back([&] {
        // Light and dark alternate, with night on even rounds. With at least 30 ms a round the
        // three-second deadline comes long before 2000 rounds.
        for (int i = 0; i < 2000 && std::chrono::steady_clock::now() < tEnd; ++i) {
            const auto t = std::chrono::steady_clock::now();
            const Answer a = objServe.send("POST", "/api/sim/daynight", json{{"night", 0 == i % 2}});
            timed(a, t, 200 == a.status);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    });
    // The client number is captured by value, since the loop variable changes while the threads
    // are already running.
    for (int nClient = 0; nClient < 4; ++nClient)
        vecClients.emplace_back([&, nClient] {
            for (int i = 0; i < 2000 && std::chrono::steady_clock::now() < tEnd; ++i) {
                const auto t = std::chrono::steady_clock::now();
                Answer a;
                // The offset makes the clients start on different requests: client 0 with a set, 1
                // with the parameters, 2 with the status, 3 with a flush. Each then cycles through
                // all five kinds, so reads, sets and saves overlap.
                switch ((i + nClient) % 5) {
                    case 0:
                        // The remainder keeps the value within 0 to 100, so every set is allowed
                        // and anything but 200 is a failure. Client 0 in round 15 sends 105 % 101
                        // = 4.
                        a = objServe.send("PUT", "/api/params/34", json{{"value", (i * 7 + nClient) % 101}});
                        break;
                    case 1:
                        a = objServe.get("/api/params");
                        break;
                    case 2:
                        a = objServe.get("/api/status");
                        break;
                    case 3:
                        a = objServe.post("/api/flush");
                        break;
                    default:
                        a = objServe.get("/api/sim/preview");
                        break;
                }
                timed(a, t, 200 == a.status);
            }
        });
    // The counters are final only once every client has ended.
    for (std::thread& objClient : vecClients) objClient.join();

    EXPECT_EQ(0, nFailures.load());
    EXPECT_GT(nRequests.load(), 100) << "the clients were served throughout";
    EXPECT_LT(nSlowestMs.load(), 2000) << "every request answered in bounded time";
    const Answer stStatus = objServe.get("/api/status");
    // Fatal because the next line looks inside the object. The reason there must name day/night,
    // which tells an automatic switch from one chosen on the page.
    ASSERT_FALSE(stStatus.body["last_switch"].is_null()) << "the sensor thread switched meanwhile";
    EXPECT_NE(std::string::npos, stStatus.body["last_switch"]["reason"].get<std::string>().find("day/night"));
    // Stopped before the files are read, so no save can be under way while they are compared.
    EXPECT_EQ(0, objServe.stop());

    // Every scheme file is whole: the factory's keys in the factory's order, values in range.
    const std::vector<KeyVal> vecRow0 = objServe.schemeFile(1, 0);
    // An empty reference row would let the comparisons below pass without looking at a single key.
    ASSERT_FALSE(vecRow0.empty());
    for (int nScheme = 0; nScheme < 4; ++nScheme) {
        const std::vector<KeyVal> vecRow = objServe.schemeFile(1, nScheme);
        ASSERT_EQ(vecRow0.size(), vecRow.size()) << "scheme " << nScheme;
        // Keys are compared position by position with scheme 0, so a lost, doubled or swapped
        // entry shows even where the sizes agree.
        for (size_t i = 0; i < vecRow.size(); ++i) EXPECT_EQ(vecRow0[i].key, vecRow[i].key) << nScheme << "/" << i;
        EXPECT_GE(valueOf(vecRow, kBrightness), 0);
        EXPECT_LE(valueOf(vecRow, kBrightness), 100);
    }
    EXPECT_EQ(2, valueOf(vecRow0, 8000)) << "the scheme mode saved before the load stays";
}

TEST(ServePreview, ThermalPaletteIsWhatTheVideoModuleTook)
{
    // The palette never reaches the ISP: the preview must not draw it from there.
    ServeProcess objServe("thermal");
    // In this profile channel 2 is the thermal one. It starts with palette 0, so the 2 read after
    // the set can only come from that set.
    EXPECT_EQ(0, objServe.get("/api/sim/preview?ch=2").body["palette"]);
    ASSERT_EQ(200, objServe.send("PUT", "/api/params/KEY_NONE_COLOR_MODE?ch=2", json{{"value", 2}}).status);
    EXPECT_EQ(2, objServe.get("/api/sim/preview?ch=2").body["palette"]);
    EXPECT_FALSE(objServe.get("/api/sim/preview?ch=1").body.contains("palette")) << "the visible channel has none";
}

TEST(ServeLifecycle, StopsCleanlyOnInterruptAndTerminateAndRemovesItsTemporaryRoot)
{
    // A new process for each signal, as the first one has ended by then. Exit status 0 means the
    // server shut itself down and was not simply killed by the signal.
    for (int nSignal : {SIGINT, SIGTERM}) {
        ServeProcess objServe("thermal", false);
        ASSERT_EQ(200, objServe.get("/api/device").status);
        // Checked before the stop as well: a root that had been empty all along would make the
        // later check meaningless.
        EXPECT_FALSE(std::filesystem::is_empty(objServe.root())) << "the temporary root is in use";
        EXPECT_EQ(0, objServe.stop(nSignal)) << strsignal(nSignal);
        EXPECT_TRUE(std::filesystem::is_empty(objServe.root())) << strsignal(nSignal) << ": the root is gone";
    }
}

TEST(ServeLifecycle, UnusableAddressesAreOneLineOnStandardError)
{
    // Holds its port for the whole test, so the first case meets an address that is really in use.
    ServeProcess objBusy("plain");
    const std::string strBusyPort = std::to_string(objBusy.port());
    struct Case {
        std::vector<std::string> vecArgs;
        const char* szWords;
    };
    // 65536 is one more than a 16-bit port can hold. Port 0 lets the system pick a free one, so in
    // the --bind cases only the address can be at fault. The numeric address there comes from a
    // range reserved for documentation, which no interface should carry.
    const Case astCases[] = {
        {{"serve", "--port", strBusyPort}, ": Address already in use"},
        {{"serve", "--port", "65536"}, "65536"},
        {{"serve", "--port", "-1"}, "-1"},
        {{"serve", "--bind", "192.0.2.1", "--port", "0"},
         "cannot listen on 192.0.2.1 port 0: Cannot assign requested address"},
        {{"serve", "--bind", "not-an-address", "--port", "0"}, "cannot listen on not-an-address"},
        {{"serve", "--bind", "", "--port", "0"}, "cannot listen on an empty address"},
    };
    for (const Case& c : astCases) {
        const servetest::CommandResult stRun = servetest::runSensorctl(c.vecArgs);
        EXPECT_NE(0, stRun.nExit) << c.szWords;
        EXPECT_NE(std::string::npos, stRun.strStderr.find(c.szWords)) << stRun.strStderr;
    }
    EXPECT_EQ(200, objBusy.get("/api/device").status) << "the server holding the port is unharmed";
}

TEST(ServeLifecycle, OnvifUsersAreNeededBeyondLoopbackAndMustBePrivate)
{
    // The process id in the name keeps test programs running side by side out of each other's
    // directory.
    const std::filesystem::path objDir =
        std::filesystem::temp_directory_path() / ("serve-users-" + std::to_string(getpid()));
    std::filesystem::create_directories(objDir);
    const std::string strShared = (objDir / "shared").string();
    {
        // The unnamed stream is destroyed at the end of the statement, which writes and closes the
        // file before the server reads it.
        std::ofstream(strShared) << "operator:secret\n";
    }
    // Set explicitly because the umask may already have taken the read bits from group and others,
    // and they are what this case needs.
    ASSERT_EQ(0, chmod(strShared.c_str(), 0644));
    struct Case {
        std::vector<std::string> vecArgs;
        const char* szWords;
    };
    // The first case gives no users file on an address open to the network. The other two stay on
    // the default address, so there the file itself is the reason for the refusal.
    const Case astCases[] = {
        {{"serve", "--bind", "0.0.0.0", "--port", "0"},
         "ONVIF would answer the network without authentication; give --users FILE or bind to loopback"},
        {{"serve", "--port", "0", "--users", strShared}, "readable by group or others"},
        {{"serve", "--port", "0", "--users", (objDir / "missing").string()}, "does not exist"},
    };
    for (const Case& c : astCases) {
        const servetest::CommandResult stRun = servetest::runSensorctl(c.vecArgs);
        // Non-fatal checks, so the directory is removed below even when a case fails.
        EXPECT_EQ(2, stRun.nExit) << c.szWords;
        EXPECT_NE(std::string::npos, stRun.strStderr.find(c.szWords)) << stRun.strStderr;
    }
    std::filesystem::remove_all(objDir);
}

TEST(ServeApiLoad, StatusReadsWhileFactoryResetsRebuildTheSchemes)
{
    ServeProcess objServe("plain");
    std::atomic<bool> bDone{false};
    std::atomic<int> nBad{0}, nReads{0};
    // In schedule mode the status reads the scheme windows, which a factory reset frees and builds again.
    std::vector<std::thread> vecReaders;
    for (int nReader = 0; nReader < 3; ++nReader)
        vecReaders.emplace_back([&] {
            // Readers go on until the resets are over; the count is only an upper bound.
            for (int i = 0; i < 5000 && !bDone; ++i) {
                const Answer a = objServe.get("/api/status");
                ++nReads;
                if (200 != a.status) ++nBad;
            }
        });
    for (int i = 0; i < 20; ++i) {
        // The reset puts the factory's mode back, so schedule mode has to be set again in every
        // round.
        EXPECT_EQ(200, objServe.send("PUT", "/api/params/8000", json{{"value", 1}}).status);
        EXPECT_EQ(200, objServe.post("/api/reset").status);
    }
    // Must come before the joins, or the readers would run on to their full count.
    bDone = true;
    for (std::thread& objReader : vecReaders) objReader.join();
    EXPECT_EQ(0, nBad.load()) << "of " << nReads.load() << " status reads";
    EXPECT_EQ(0, objServe.stop());
}

TEST(ServeApiLoad, SchemeChoicesWhileFactoryResetsRewriteTheFiles)
{
    ServeProcess objServe("plain");
    std::atomic<bool> bDone{false};
    std::atomic<int> nBad{0}, nChoices{0};
    // Written under the lock by the choosers and read without it after the joins, when no other
    // thread is left.
    std::string strFirstBad;
    std::mutex objBadLock;
    // The count of schemes a choice is checked against is the channel's, whatever the files are meanwhile.
    std::vector<std::thread> vecChoosers;
    for (int nChooser = 0; nChooser < 4; ++nChooser)
        vecChoosers.emplace_back([&, nChooser] {
            for (int i = 0; i < 5000 && !bDone; ++i) {
                // Gives 1, 2 or 3, never the factory row: chooser 1 in round 4 asks for 1 + 5 % 3
                // = 3. All of these exist on a channel with four schemes, so any answer but 200
                // counts as bad.
                const Answer a = objServe.send("POST", "/api/scheme", json{{"scheme", 1 + (i + nChooser) % 3}});
                ++nChoices;
                if (200 != a.status) {
                    std::lock_guard<std::mutex> objGuard(objBadLock);
                    // The old count is compared, so only the first bad answer is kept for the
                    // message; later ones are just counted.
                    if (0 == nBad++) strFirstBad = std::to_string(a.status) + " " + a.body.dump();
                }
            }
        });
    for (int i = 0; i < 30; ++i) EXPECT_EQ(200, objServe.post("/api/reset").status);
    bDone = true;
    for (std::thread& objChooser : vecChoosers) objChooser.join();
    EXPECT_EQ(0, nBad.load()) << "of " << nChoices.load() << " choices; first: " << strFirstBad;
    EXPECT_EQ(0, objServe.stop());
}

TEST(ServeApiLoad, FactoryResetThatDidNotHappenIsNotAnsweredOk)
{
    ServeProcess objServe("plain", true, true);
    // 77 differs from the factory's 50 and is saved by the flush, so the file shows whether a
    // reset took place.
    ASSERT_EQ(200, objServe.send("PUT", "/api/params/34", json{{"value", 77}}).status);
    ASSERT_EQ(200, objServe.post("/api/flush").status);
    const std::string strDir = objServe.root() + "/mnt/mtd/code/config_file";
    // Without the write bit on the directory its entries cannot be removed, while the files in it
    // can still be read.
    ASSERT_EQ(0, chmod(strDir.c_str(), 0555));
    const Answer stReset = objServe.post("/api/reset");
    // Given back before any check, so a failing one cannot leave the directory read-only.
    chmod(strDir.c_str(), 0755);
    EXPECT_EQ(500, stReset.status) << stReset.body;
    // The fallback is the wrong answer on purpose: a missing "ok" reads as true and fails, and a
    // missing "result" reads as 0 and fails as well.
    EXPECT_FALSE(stReset.body.value("ok", true)) << stReset.body;
    EXPECT_EQ(ISensorController::RESULT_NOT_RESET, stReset.body.value("result", 0)) << stReset.body;
    EXPECT_NE(std::string::npos, stReset.body.value("error", "").find("not reset (509)")) << stReset.body;
    // The removal command's own words name the file and the system's reason.
    EXPECT_NE(std::string::npos, stReset.body.value("error", "").find(
                                     "failed: rm: cannot remove '/mnt/mtd/code/config_file/sensor1_0.cfg': "
                                     "Permission denied)"))
        << stReset.body;
    EXPECT_EQ(77, valueOf(objServe.schemeFile(1, 0), kBrightness)) << "the saved scheme is still there";
    // With the flash writable again the same request resets.
    const Answer stAgain = objServe.post("/api/reset");
    EXPECT_EQ(200, stAgain.status) << stAgain.body;
    EXPECT_TRUE(stAgain.body.value("ok", false));
    EXPECT_EQ(50, valueOf(objServe.schemeFile(1, 0), kBrightness));
    EXPECT_EQ(0, objServe.stop());
}
