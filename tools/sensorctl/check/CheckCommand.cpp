// check [--all-channels] [--keys K,...]: the conformance walk of a device profile. Every key of each channel's
// factory set is set to each allowed value, read back, followed to the ISP or the video module, saved and read
// back after a new bring-up; the channel's scheme files, windows, tabs and factory reset are checked beside.
#include <cstdio>
#include <memory>

#include "check/ChannelCheck.h"
#include "check/CheckReport.h"
#include "core/Command.h"
#include "core/Console.h"
#include "core/ExitCodes.h"
#include "core/Keys.h"
#include "core/Params.h"
#include "core/TempRoot.h"

namespace sensorctl {
namespace {

// Keys by number or constant name; labels need a channel's adjusted style, brought up on a root of its own.
std::vector<u32> resolveKeys(const std::vector<std::string>& p_vecTexts, const Profile& p_objProfile, int p_nChannel)
{
    std::vector<u32> vecKeys;
    std::unique_ptr<Style> pStyle;
    for (const std::string& strText : p_vecTexts) {
        std::optional<u32> optKey = resolveKey(strText, nullptr);
        if (!optKey) {
            if (!pStyle) {
                Session objSession(p_objProfile, "");
                pStyle = std::make_unique<Style>(Style::parse(objSession.bringUp(p_nChannel).getUIStyleFile()));
            }
            optKey = requireKey(strText, pStyle.get());
        }
        vecKeys.push_back(*optKey);
    }
    return vecKeys;
}

// A key that no channel of the device carries would walk nothing and pass: it is refused as get refuses it. One
// that another channel carries is walked on the channels that have it and said to be missing on the others.
void requireDeviceKeys(const std::vector<u32>& p_vecKeys, const Profile& p_objProfile)
{
    if (p_vecKeys.empty()) return;
    Session objSession(p_objProfile, "");
    const int nChannels = p_objProfile.channelCount();
    for (u32 nKey : p_vecKeys) {
        bool bCarried = false;
        for (int n = 1; n <= nChannels && !bCarried; ++n) bCarried = isSchemeParameter(objSession, n, nKey);
        if (bCarried) continue;
        if (1 == nChannels) throw usageError(keyName(nKey) + ": " + kNotSchemeParameter);
        throw usageError(keyName(nKey) + ": not a parameter of any channel's schemes");
    }
}

CommandRun setup(CLI::App& p_objSub)
{
    auto pAll = std::make_shared<bool>(false);
    auto pKeys = std::make_shared<std::vector<std::string>>();
    p_objSub.add_flag("--all-channels", *pAll, "walk every channel of the device (the default without --channel)");
    p_objSub.add_option("--keys", *pKeys, "walk only these keys: numbers, constant names or labels, comma-separated")
        ->delimiter(',');
    const CLI::Option* pChannel =
        p_objSub.get_parent() ? p_objSub.get_parent()->get_option_no_throw("--channel") : nullptr;
    return [pAll, pKeys, pChannel](Context& p_objContext) {
        const Profile& objProfile = p_objContext.profile();
        if (!p_objContext.options().strRoot.empty())
            throw usageError("check lays fresh flash roots of its own from the profile; --root is not used");
        const bool bOneChannel = pChannel && pChannel->count() > 0;
        if (bOneChannel && *pAll) throw usageError("--channel and --all-channels exclude each other");
        std::vector<int> vecChannels;
        if (bOneChannel) {
            objProfile.requireChannel(p_objContext.channel());
            vecChannels.push_back(p_objContext.channel());
        } else {
            for (int n = 1; n <= objProfile.channelCount(); ++n) vecChannels.push_back(n);
        }
        check::ChannelCheckOptions stOptions;
        stOptions.vecKeys = resolveKeys(*pKeys, objProfile, vecChannels.front());
        requireDeviceKeys(stOptions.vecKeys, objProfile);

        TempRoot objScratch;
        const check::CheckReport objReport = check::checkProfile(objProfile, vecChannels, objScratch.dir(), stOptions);
        if (p_objContext.json()) {
            p_objContext.printJson(check::reportJson(objReport));
        } else {
            sayText(check::reportText(objReport));
            say("%s: %s in %.1f s\n", objProfile.name().c_str(), objReport.failed() ? "FAILED" : "passed",
                objReport.dSeconds);
        }
        return objReport.failed() ? kExitFailed : kExitOk;
    };
}

}  // namespace

SENSORCTL_COMMAND({"check",
                   "conformance walk of a device profile on fresh flash roots: every key of the factory set of each "
                   "channel set to its allowed values, read back, followed to the ISP or the video module, saved and "
                   "brought up again; scheme files, windows, tabs and factory reset; PASS, WARN or FAIL with reasons",
                   setup, CommandSpec::kOneShotOnly, CommandSpec::kReadsFlash});

}  // namespace sensorctl
