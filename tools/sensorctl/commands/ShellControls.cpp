// The simulated camera's controls, in the shell only: the clock, the day/night state, one sensor pass, the ISP
// calls and video notices since the last look, injected ISP failures, the debug level and the flash's files.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "QVFile.h"
#include "SensorKeyInfo.h"
#include "core/Command.h"
#include "core/Console.h"
#include "core/ExitCodes.h"
#include "core/FlashPaths.h"
#include "core/Keys.h"
#include "core/Traffic.h"
#include "core/ParseWords.h"
#include "ia_ioctrl.h"

namespace fs = std::filesystem;

namespace sensorctl {
namespace {

// While a channel runs, the library takes the level from its watcher of the file: the next command must see
// the new level, so wait for it (bounded: a level beyond what the library keeps never shows as written).
void awaitDebugLevel(int p_nLevel)
{
    // The steady clock keeps the limit at one second even if the wall clock is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        // Refreshed before each comparison, so a level that is already in place returns without
        // sleeping. Running into the deadline returns just the same; the caller is not told which
        // of the two happened.
        updateDebugLevel();
        if (p_nLevel == g_nDebugLevel.load() || std::chrono::steady_clock::now() > deadline) return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

CommandRun setupTime(CLI::App& p_objSub)
{
    auto pTime = std::make_shared<std::string>();
    p_objSub.add_option("HH:MM", *pTime, "the simulated local time, or 'real'")->required();
    return [pTime](Context& p_objContext) {
        Session& objSession = p_objContext.session();
        if ("real" == *pTime) {
            objSession.useRealClock();
        } else {
            const auto optClock = parseClock(*pTime);
            // An empty result means the text is no valid time, and it must be refused before
            // optClock is dereferenced below.
            if (!optClock) throw usageError("time " + *pTime + ": expected HH:MM from 00:00 to 23:59, or real");
            objSession.setClock(optClock->first, optClock->second);
        }
        // Echoes the word as typed, "real" included; without --json the command is silent on
        // success.
        if (p_objContext.json()) p_objContext.printJson({{"clock", *pTime}});
        return kExitOk;
    };
}

// IsMember lets only "day" and "night" through the parser, so the lambda needs no error path of
// its own.
CommandRun setupDayNight(CLI::App& p_objSub)
{
    auto pState = std::make_shared<std::string>();
    p_objSub.add_option("STATE", *pState, "day or night: what the ISP reports")
        ->required()
        ->check(CLI::IsMember({"day", "night"}));
    return [pState](Context& p_objContext) {
        // The result is dropped: the call is made so that the channel's controller has been
        // obtained before the ISP value is set.
        p_objContext.controller();
        // "night" is reported as 1; the only other word the parser allows, "day", as 0.
        sim::ispSetValue(p_objContext.session().ispChannel(p_objContext.channel()), static_cast<int>(IA_CMD_DN_STATE),
                         "night" == *pState ? 1 : 0);
        if (p_objContext.json()) p_objContext.printJson({{"day_night", *pState}});
        return kExitOk;
    };
}

CommandRun setupPass(CLI::App&)
{
    return [](Context& p_objContext) {
        ISensorController& objController = p_objContext.controller();
        // The pass's own one-second pacing is not what the user asked for.
        sim::setTimeScale(kCommandTimeScale);
        // Runs on the calling thread, so the pass is over when this returns and the scheme read
        // below already includes any switch it made.
        objController.sensorThread();
        // Gives the session its own pace back; without this the shell would stay at the command
        // scale after the first pass.
        sim::setTimeScale(p_objContext.session().idleTimeScale());
        int nScheme = -1;
        objController.getParamScheme(nScheme);
        if (p_objContext.json())
            p_objContext.printJson({{"scheme", nScheme}});
        else
            say("scheme %d\n", nScheme);
        return kExitOk;
    };
}

CommandRun setupIsp(CLI::App&)
{
    return [](Context& p_objContext) {
        p_objContext.controller();
        // Taken once, before the output form is chosen, because taking the calls also starts the
        // next "since the last look".
        const std::vector<sim::IspCall> vecCalls = takeIspCalls();
        if (p_objContext.json()) {
            // Made an array explicitly: a default json value is null, and with no calls it would
            // print null and not [].
            nlohmann::json j = nlohmann::json::array();
            for (const sim::IspCall& stCall : vecCalls) j.push_back(ispCallJson(stCall));
            p_objContext.printJson(j);
        } else {
            for (const sim::IspCall& stCall : vecCalls) say("%s\n", ispCallText(stCall).c_str());
        }
        return kExitOk;
    };
}

CommandRun setupNotices(CLI::App&)
{
    return [](Context& p_objContext) {
        sim::VideoModule& objVideo = p_objContext.video();
        // A copy, not a reference: clearNotices() on the next line empties the module's list while
        // these are still to be printed.
        const std::vector<sim::VideoModule::Notice> vecNotices = objVideo.notices();
        objVideo.clearNotices();
        if (p_objContext.json()) {
            nlohmann::json j = nlohmann::json::array();
            for (const auto& stNotice : vecNotices) j.push_back(noticeJson(stNotice));
            p_objContext.printJson(j);
        } else {
            for (const auto& stNotice : vecNotices) say("%s\n", noticeText(stNotice).c_str());
        }
        return kExitOk;
    };
}

// The initial values are the defaults of the options: a bare "fail CMD" makes the set option
// answer -1.
struct FailOptions {
    std::string strCmd;
    int nOpt = IA_CMD_OPT_SET;
    int nResult = -1;
    bool bClear = false;
};

CommandRun setupFail(CLI::App& p_objSub)
{
    auto pOptions = std::make_shared<FailOptions>();
    p_objSub.add_option("CMD", pOptions->strCmd, "ISP command number, or a key whose command fails")->required();
    decimal(p_objSub.add_option("--opt", pOptions->nOpt, "the option that fails (0 set, 1 get, ...)"))
        ->capture_default_str();
    // Kept only so that --clear can exclude it: a result makes no sense for a call that is to
    // answer normally, and the parser refuses the pair.
    CLI::Option* pResult =
        decimal(p_objSub.add_option("--result", pOptions->nResult, "what the call answers"))->capture_default_str();
    p_objSub.add_flag("--clear", pOptions->bClear, "answer normally again (as the page's Clear)")->excludes(pResult);
    return [pOptions](Context& p_objContext) {
        p_objContext.controller();
        const u32 nKey = p_objContext.key(pOptions->strCmd);
        // A key name stands for the command its map row sends.
        const SensorKeyInfo* pInfo = sensorKeyInfo(nKey);
        // Tells a typed number from a name, since key() has turned both into a number by now.
        const bool bNumber = std::all_of(pOptions->strCmd.begin(), pOptions->strCmd.end(), ::isdigit);
        // Digits are the command itself, even if a key has the same number. If key 1234 sends
        // command 77, its name selects 77 but "1234" selects 1234. A name whose key has no row, or
        // a row with command 0, falls back to the key's number.
        const u32 nCmd = !bNumber && nullptr != pInfo && 0 != pInfo->nIspCmd ? pInfo->nIspCmd : nKey;
        // The simulated ISP is addressed by its own channel number, which has to be derived from
        // the shell's.
        const int nIspChannel = p_objContext.session().ispChannel(p_objContext.channel());
        if (pOptions->bClear) {
            // Takes the same channel, command and option as ispFail() below. A failure set with
            // --opt 1 therefore has to be cleared with --opt 1 as well; without it the clear names
            // the set option.
            sim::ispClearFail(nIspChannel, static_cast<int>(nCmd), pOptions->nOpt);
            if (p_objContext.json())
                p_objContext.printJson({{"cmd", nCmd}, {"opt", pOptions->nOpt}, {"cleared", true}});
            else
                say("ISP command %u option %d answers normally again\n", nCmd, pOptions->nOpt);
            return kExitOk;
        }
        sim::ispFail(nIspChannel, static_cast<int>(nCmd), pOptions->nOpt, pOptions->nResult);
        if (p_objContext.json())
            p_objContext.printJson({{"cmd", nCmd}, {"opt", pOptions->nOpt}, {"result", pOptions->nResult}});
        else
            say("ISP command %u option %d now answers %d\n", nCmd, pOptions->nOpt, pOptions->nResult);
        return kExitOk;
    };
}

CommandRun setupDebug(CLI::App& p_objSub)
{
    auto pLevel = std::make_shared<int>(1);
    decimal(p_objSub.add_option("LEVEL", *pLevel, "trace level of the debug file (below 0 silent ... 7 info)"))
        ->required();
    return [pLevel](Context& p_objContext) {
        p_objContext.session();
        // As the camera writes its files: a link planted at the path, or on the way to it, is not written through.
        std::string strText = std::to_string(*pLevel) + "\n0\n";
        {
            // The inner block ends the file object before awaitDebugLevel() starts to wait for the
            // new content.
            QVFile objFile;
            const bool bOpen = objFile.open(kDebugFile, QVFile::modeWrite | QVFile::modeTruncate);
            // Fetched straight after open(), before write() could replace it; it is used only if
            // the open failed.
            const int nError = objFile.lastError();
            // The || keeps write() from running on a file that did not open. A short write counts
            // as a failure too: level 7 makes the text "7\n0\n", so anything but 4 is an error.
            if (!bOpen ||
                static_cast<int>(strText.size()) != objFile.write(&strText[0], static_cast<unsigned>(strText.size())))
                throw failure("cannot write " + std::string(kDebugFile) + ": " +
                              (bOpen                                  ? std::string("the write failed")
                               : ELOOP == nError || ENOTDIR == nError ? std::string("a link stands at it or on its way")
                                                                      : std::string(strerror(nError))));
        }
        // Without this wait the next line of a script could still run at the old level.
        awaitDebugLevel(*pLevel);
        if (p_objContext.json()) p_objContext.printJson({{"debug_level", *pLevel}});
        return kExitOk;
    };
}

// Walks the whole tree below the session's root, keeps the regular files that pass the filter and
// prints them sorted, with sizes in bytes.
CommandRun setupFiles(CLI::App&)
{
    return [](Context& p_objContext) {
        const std::string strRoot = p_objContext.session().root();
        std::vector<std::pair<std::string, uintmax_t>> vecFiles;
        std::error_code ec;
        // With the error_code forms nothing is thrown: a root that cannot be opened gives the end
        // iterator at once, and a failed increment ends the walk.
        for (auto it = fs::recursive_directory_iterator(strRoot, ec); it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            // Cuts the root off so that paths read as the camera sees them: with root /tmp/cam,
            // /tmp/cam/etc/a becomes /etc/a. The "/hd1/" test below relies on the leading slash
            // that stays.
            const std::string strPath = it->path().string().substr(strRoot.size());
            // The firmware's own tree is read-only; the rest is what the camera writes.
            if (0 == strPath.rfind("/hd1/", 0) || !it->is_regular_file(ec) || ".keep" == it->path().filename())
                continue;
            vecFiles.emplace_back(strPath, it->file_size(ec));
        }
        // The order of a directory walk is unspecified. Pairs compare by path first, so the
        // listing is the same from run to run.
        std::sort(vecFiles.begin(), vecFiles.end());
        if (p_objContext.json()) {
            nlohmann::json j = nlohmann::json::array();
            for (const auto& objFile : vecFiles) j.push_back({{"path", objFile.first}, {"bytes", objFile.second}});
            p_objContext.printJson(j);
        } else {
            for (const auto& objFile : vecFiles) say("%8ju  %s\n", objFile.second, objFile.first.c_str());
        }
        return kExitOk;
    };
}

}  // namespace

// The entries here carry kShellOnly, the counterpart of kOneShotOnly on the shell command itself;
// a new control needs it too, to stay off the one-shot command line.
SENSORCTL_COMMAND({"time", "set the simulated local time (HH:MM or real)", setupTime, CommandSpec::kShellOnly});
SENSORCTL_COMMAND({"dn", "the day/night state the ISP reports: day or night", setupDayNight, CommandSpec::kShellOnly});
SENSORCTL_COMMAND({"pass", "run one sensor pass now", setupPass, CommandSpec::kShellOnly});
SENSORCTL_COMMAND({"isp", "the ISP calls since the last look", setupIsp, CommandSpec::kShellOnly});
SENSORCTL_COMMAND({"notices", "the video-module notices since the last look", setupNotices, CommandSpec::kShellOnly});
SENSORCTL_COMMAND({"fail", "make an ISP command fail from now on, or with --clear answer normally again", setupFail,
                   CommandSpec::kShellOnly});
SENSORCTL_COMMAND({"debug", "write the debug file's trace level", setupDebug, CommandSpec::kShellOnly});
SENSORCTL_COMMAND({"files", "the files the camera wrote on its flash", setupFiles, CommandSpec::kShellOnly});

}  // namespace sensorctl
