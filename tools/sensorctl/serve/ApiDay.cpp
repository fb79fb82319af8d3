// The page's Day view: POST /api/day starts a simulated day of one channel under a built-in curve with the
// settings to try, GET /api/day tells how it went (with the timeline), GET /api/day/picture.svg draws it.
// The day runs in a child process of this same program (`sensorctl day`) on a copy of the live flash, so the
// live camera, which shares the simulated ISP and clock of this process, is not touched; one run at a time,
// bounded in time.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "ApiKey.h"
#include "JsonIo.h"
#include "ServeState.h"
#include "core/Params.h"
#include "core/SchemeFiles.h"
#include "core/Session.h"
#include "core/Style.h"
#include "core/TempRoot.h"
#include "day/LightCurve.h"

extern char** environ;

namespace sensorctl::serve {

namespace {

const std::chrono::seconds kLongestRun(120);
const std::size_t kMostTriedValues = 16;
const std::size_t kLargestAnswer = 8u << 20;

std::string readWhole(const std::string& p_strPath)
{
    std::ifstream in(p_strPath, std::ios::binary);
    std::string s;
    char buf[65536];
    while (in.read(buf, sizeof(buf)) || in.gcount() > 0) {
        s.append(buf, static_cast<std::size_t>(in.gcount()));
        if (s.size() > kLargestAnswer) break;
    }
    return s;
}

std::string ownProgram()
{
    char sz[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", sz, sizeof(sz) - 1);
    if (n <= 0) return "";
    sz[n] = '\0';
    return sz;
}

// The one day run of the server: its child, its files and what came of it.
class DayJob {
public:
    ~DayJob()
    {
        std::lock_guard<std::mutex> guard(m_objLock);
        endChild();
    }

    // Starts a run; false with the reason when one is running or the child cannot start.
    bool start(const std::vector<std::string>& p_vecArgs, const json& p_jAsked, std::string& p_strWhy)
    {
        std::lock_guard<std::mutex> guard(m_objLock);
        poll();
        if (m_nPid > 0) {
            p_strWhy = "a day run is already running; wait for it to finish";
            return false;
        }
        m_pDir = std::make_unique<TempRoot>();
        std::vector<std::string> vecArgs = p_vecArgs;
        vecArgs.push_back("--svg");
        vecArgs.push_back(picturePath());
        std::vector<char*> vecArgv;
        const std::string strProgram = ownProgram();
        vecArgv.push_back(const_cast<char*>(strProgram.c_str()));
        for (std::string& s : vecArgs) vecArgv.push_back(&s[0]);
        vecArgv.push_back(nullptr);
        posix_spawn_file_actions_t stActions;
        posix_spawn_file_actions_init(&stActions);
        posix_spawn_file_actions_addopen(&stActions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&stActions, 1, answerPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&stActions, 2, errorPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t nPid = -1;
        const int nErr = strProgram.empty()
                             ? ENOENT
                             : posix_spawn(&nPid, strProgram.c_str(), &stActions, nullptr, vecArgv.data(), environ);
        posix_spawn_file_actions_destroy(&stActions);
        if (0 != nErr) {
            p_strWhy = std::string("the day run could not start: ") + strerror(nErr);
            return false;
        }
        m_nPid = nPid;
        m_tStart = std::chrono::steady_clock::now();
        m_jAsked = p_jAsked;
        m_strState = "running";
        m_jResult = nullptr;
        m_strError.clear();
        ++m_nRun;
        return true;
    }

    json report()
    {
        std::lock_guard<std::mutex> guard(m_objLock);
        poll();
        json j = {{"state", m_strState}, {"run", m_nRun}, {"asked", m_jAsked}};
        if (!m_jResult.is_null()) j["result"] = m_jResult;
        if (!m_strError.empty()) j["error"] = m_strError;
        return j;
    }

    // The picture of the last finished run; "" when there is none.
    std::string picture()
    {
        std::lock_guard<std::mutex> guard(m_objLock);
        poll();
        return "done" == m_strState ? readWhole(picturePath()) : "";
    }

private:
    std::string answerPath() const { return m_pDir->dir() + "/day.json"; }
    std::string errorPath() const { return m_pDir->dir() + "/day.err"; }
    std::string picturePath() const { return m_pDir->dir() + "/day.svg"; }

    // Collects a child that ended, or ends one that ran too long.
    void poll()
    {
        if (m_nPid <= 0) return;
        int nStatus = 0;
        pid_t nDone = waitpid(m_nPid, &nStatus, WNOHANG);
        if (0 == nDone && std::chrono::steady_clock::now() - m_tStart > kLongestRun) {
            endChild();
            m_strState = "failed";
            m_strError = "the day run took longer than " + std::to_string(kLongestRun.count()) + " s and was stopped";
            return;
        }
        if (0 == nDone) return;
        m_nPid = -1;
        const std::string strAnswer = readWhole(answerPath());
        json jAnswer = json::parse(strAnswer, nullptr, false);
        if (nDone > 0 && WIFEXITED(nStatus) && 0 == WEXITSTATUS(nStatus) && jAnswer.is_object()) {
            m_strState = "done";
            m_jResult = jAnswer;
            return;
        }
        m_strState = "failed";
        std::string strLine = readWhole(errorPath());
        const std::size_t nEnd = strLine.find('\n');
        if (std::string::npos != nEnd) strLine.resize(nEnd);
        m_strError = strLine.empty() ? "the day run ended without an answer" : strLine;
    }

    void endChild()
    {
        if (m_nPid <= 0) return;
        kill(m_nPid, SIGKILL);
        int nStatus = 0;
        waitpid(m_nPid, &nStatus, 0);
        m_nPid = -1;
    }

    std::mutex m_objLock;
    std::unique_ptr<TempRoot> m_pDir;
    pid_t m_nPid = -1;
    std::chrono::steady_clock::time_point m_tStart;
    std::string m_strState = "none";
    json m_jAsked = nullptr;
    json m_jResult = nullptr;
    std::string m_strError;
    int m_nRun = 0;
};

// The live session's values of its current scheme that its file does not hold yet (set on the page, not saved):
// the day runs on the camera as it is now, not only on what the flash holds.
json unsavedValues(ServeState& p_objState, int p_nChannel, int& p_nScheme)
{
    ISensorController& objController = p_objState.objSession.controller(p_nChannel);
    p_nScheme = 0;
    objController.getParamScheme(p_nScheme);
    const std::vector<KeyVal> vecSaved = SchemeFiles::of(p_objState.objSession, p_nChannel).records(p_nScheme);
    json jUnsaved = json::object();
    for (const KeyVal& stLive : currentRecords(objController)) {
        const auto it = std::find_if(vecSaved.begin(), vecSaved.end(),
                                     [&stLive](const KeyVal& stSaved) { return stSaved.key == stLive.key; });
        if (vecSaved.end() == it || it->value != stLive.value)
            jUnsaved[std::to_string(stLive.key)] = static_cast<int>(stLive.value);
    }
    return jUnsaved;
}

// The request's curve and tried values, checked as a set through the API is: keys of the channel's schemes,
// values the adjusted style allows. Only the built-in curves: a request never names a file to read.
bool readDayRequest(ServeState& p_objState, int p_nChannel, const json& p_jBody, HttpResponse& p_objRes,
                    std::vector<std::string>& p_vecArgs, json& p_jAsked)
{
    const auto itCurve = p_jBody.find("curve");
    const std::vector<std::string>& vecNames = builtinCurveNames();
    if (itCurve == p_jBody.end() || !itCurve->is_string() ||
        vecNames.end() == std::find(vecNames.begin(), vecNames.end(), itCurve->get<std::string>())) {
        std::string strNames;
        for (const std::string& n : vecNames) strNames += (strNames.empty() ? "" : ", ") + n;
        sendError(p_objRes, 400, "\"curve\" must be one of " + strNames);
        return false;
    }
    json jTry = json::object();
    const auto itTry = p_jBody.find("try");
    if (itTry != p_jBody.end() && !itTry->is_object()) {
        sendError(p_objRes, 400, "\"try\" must be an object of key: value");
        return false;
    }
    if (itTry != p_jBody.end()) jTry = *itTry;
    if (jTry.size() > kMostTriedValues) {
        sendError(p_objRes, 400, "at most " + std::to_string(kMostTriedValues) + " values to try at once");
        return false;
    }
    ISensorController& objController = p_objState.objSession.controller(p_nChannel);
    const Style objStyle = Style::parse(objController.getUIStyleFile());
    json jTried = json::object();
    std::vector<std::string> vecSet;
    for (auto it = jTry.begin(); it != jTry.end(); ++it) {
        u32 nKey = 0;
        if (!requestKey(p_objState, p_nChannel, objStyle, it.key(), p_objRes, nKey)) return false;
        if (!it->is_number_integer() || it->get<long long>() < INT_MIN || it->get<long long>() > INT_MAX) {
            sendError(p_objRes, 400, "the value of " + quoted(it.key()) + " must be a whole number");
            return false;
        }
        const Assignment stAssignment{nKey, static_cast<long>(it->get<long long>())};
        if (!refusal(stAssignment, objStyle).empty()) {
            const StyleParam* pParam = objStyle.param(nKey);
            sendError(p_objRes, 422,
                      std::to_string(stAssignment.nValue) + " is not allowed for " + pParam->strLabel +
                          " (allowed: " + pParam->allowedText() + ")");
            return false;
        }
        jTried[std::to_string(nKey)] = stAssignment.nValue;
        vecSet.push_back(std::to_string(nKey) + "=" + std::to_string(stAssignment.nValue));
    }
    p_vecArgs = {"day",
                 "--device",
                 p_objState.objSession.profile().dir(),
                 "--root",
                 p_objState.objSession.root(),
                 "--channel",
                 std::to_string(p_nChannel),
                 "--curve",
                 itCurve->get<std::string>(),
                 "--json"};
    if (!vecSet.empty()) {
        p_vecArgs.push_back("--set");
        p_vecArgs.insert(p_vecArgs.end(), vecSet.begin(), vecSet.end());
    }
    int nScheme = 0;
    const json jUnsaved = unsavedValues(p_objState, p_nChannel, nScheme);
    if (!jUnsaved.empty()) {
        // The live camera took these (some with set --force), so the run takes them as they are.
        p_vecArgs.push_back("--force");
        p_vecArgs.push_back("--scheme-set");
        for (auto it = jUnsaved.begin(); it != jUnsaved.end(); ++it)
            p_vecArgs.push_back(std::to_string(nScheme) + ":" + it.key() + "=" + std::to_string(it->get<int>()));
    }
    p_jAsked = {{"channel", p_nChannel},
                {"curve", itCurve->get<std::string>()},
                {"try", jTried},
                {"unsaved", {{"scheme", nScheme}, {"values", jUnsaved}}}};
    return true;
}

}  // namespace

void addDayRoutes(HttpRoutes& p_objRoutes, ServeState& p_objState)
{
    auto pJob = std::make_shared<DayJob>();
    p_objRoutes.post("/api/day", [&p_objState, pJob](const HttpRequest& p_objReq, HttpResponse& p_objRes) {
        int nChannel = 1;
        if (!channelParam(p_objReq, p_objRes, p_objState.nChannels, nChannel)) return;
        json jBody;
        if (!readJsonObject(p_objReq, p_objRes, jBody)) return;
        std::vector<std::string> vecArgs;
        json jAsked;
        if (!readDayRequest(p_objState, nChannel, jBody, p_objRes, vecArgs, jAsked)) return;
        std::string strWhy;
        if (!pJob->start(vecArgs, jAsked, strWhy)) {
            sendError(p_objRes, 409, strWhy);
            return;
        }
        sendJson(p_objRes, 202, pJob->report());
    });
    p_objRoutes.get("/api/day",
                    [pJob](const HttpRequest&, HttpResponse& p_objRes) { sendJson(p_objRes, 200, pJob->report()); });
    p_objRoutes.get("/api/day/picture.svg", [pJob](const HttpRequest&, HttpResponse& p_objRes) {
        std::string strSvg = pJob->picture();
        if (strSvg.empty()) {
            sendError(p_objRes, 404, "no finished day run to draw");
            return;
        }
        p_objRes.setHeader("Cache-Control", "no-store");
        p_objRes.setContent(std::move(strSvg), "image/svg+xml");
    });
}

}  // namespace sensorctl::serve
