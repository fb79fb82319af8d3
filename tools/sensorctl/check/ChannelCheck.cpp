/*
 * Brings a channel up on its own flash root, takes the state after the first boot as the reference
 * and records a verdict for each check in a report. checkProfile makes a directory per channel and
 * calls checkChannel, which builds the rig and hands it to ChannelWalk. Its run() first collects
 * the style, the scheme files and the factory row, and the checks then compare against these
 * snapshots. They share one rig and its current scheme, so order matters: the checks that change
 * parameters come after those that read the first-boot state, and the factory reset comes last.
 */
#include "check/ChannelCheck.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "check/CheckRig.h"
#include "check/KeyWalk.h"
#include "SensorKeyInfo.h"
#include "core/Style.h"
#include "sim/Sim.h"

namespace sensorctl {
namespace check {

namespace {

// The schedule keys the factory set starts with, in their places.
const u32 kLeadingKeys[] = {KEY_SCHEME_MODE, KEY_SCHEME_START_HOUR, KEY_SCHEME_START_MIN, KEY_SCHEME_END_HOUR,
                            KEY_SCHEME_END_MIN};
// Five places: the mode key at index 0 and the four window keys at 1 to 4. The window text, the
// key walk and the choice of the reset probe all use this boundary.
constexpr size_t kLeadingCount = sizeof(kLeadingKeys) / sizeof(kLeadingKeys[0]);

std::string str(long p_n)
{
    return std::to_string(p_n);
}

// Rows of channel checks carry a name but set no key, unlike the rows of the key walk.
Row channelRow(const std::string& p_strName)
{
    Row r;
    r.strName = p_strName;
    return r;
}

// "HH:MM-HH:MM" of a row's window records (positions 1 to 4).
std::string windowText(const std::vector<KeyVal>& p_vecRow)
{
    // Protects the fixed indexes below from a row that is too short.
    if (p_vecRow.size() < kLeadingCount) return "(no window records)";
    // Values 8, 0, 20 and 30 give "08:00-20:30". Nothing limits the values here, but four 32-bit
    // numbers of up to ten digits and three separators take 43 characters, so the buffer holds
    // even nonsense.
    char sz[64];
    snprintf(sz, sizeof(sz), "%02u:%02u-%02u:%02u", p_vecRow[1].value, p_vecRow[2].value, p_vecRow[3].value,
             p_vecRow[4].value);
    return sz;
}

// Where two rows differ, as "key(a->b)" pairs; a different layout is named as such.
std::string differences(const std::vector<KeyVal>& p_vecExpected, const std::vector<KeyVal>& p_vecGot, bool& p_bLayout)
{
    // Sizes are compared first so that one index is valid in both rows below. An empty result
    // means the rows are equal; p_bLayout tells a different layout from merely different values.
    p_bLayout = p_vecExpected.size() != p_vecGot.size();
    if (p_bLayout)
        return str(static_cast<long>(p_vecGot.size())) + " records instead of " +
               str(static_cast<long>(p_vecExpected.size()));
    std::string s;
    for (size_t i = 0; i < p_vecGot.size(); ++i) {
        // A wrong key makes the values from here on incomparable, so the pairs gathered so far are
        // dropped and only the misplaced record is named.
        if (p_vecGot[i].key != p_vecExpected[i].key) {
            p_bLayout = true;
            return "record " + str(static_cast<long>(i)) + " holds key " + str(p_vecGot[i].key) + " instead of " +
                   str(p_vecExpected[i].key);
        }
        // An expected 0 and a found 8 under key 8001 read "8001(0->8)". Values are printed as
        // signed numbers, so a stored 4294967295 appears as -1.
        if (p_vecGot[i].value != p_vecExpected[i].value)
            s += (s.empty() ? "" : " ") + str(p_vecGot[i].key) + "(" + str(static_cast<int>(p_vecExpected[i].value)) +
                 "->" + str(static_cast<int>(p_vecGot[i].value)) + ")";
    }
    return s;
}

// Holds references to the rig, the options and the report, which must outlive it. One object
// serves one run(), since run() appends to its snapshots without clearing them.
class ChannelWalk {
public:
    ChannelWalk(CheckRig& rig, const ChannelCheckOptions& options, ChannelReport& report)
        : m_rig(rig), m_opt(options), m_rep(report)
    {
    }

    void run()
    {
        Row boot = channelRow("first boot");
        std::string strProblem;
        m_rig.firstBoot();
        m_style = Style::parse(m_rig.controller().getUIStyleFile(), &strProblem);
        if (!strProblem.empty()) return fail(boot, "style", "the adjusted style does not parse: " + strProblem);
        // Without any scheme the use of m_vecFirstBoot[0] below would be out of range, so the walk
        // ends here.
        m_nSchemes = m_rig.schemeCount();
        if (0 == m_nSchemes)
            return fail(boot, "first boot", "the first boot created no scheme file under /mnt/mtd/code/config_file");
        // The files are copied now, before later checks write to them; the reset check needs this
        // untouched content.
        for (u32 s = 0; s < m_nSchemes; ++s) m_vecFirstBoot.push_back(m_rig.schemeFile(s));
        // The factory row has the layout of the scheme files; its values come from the controller's own row.
        for (const KeyVal& kv : m_vecFirstBoot[0]) {
            u32 v = 0;
            // Scheme files are numbered from 0 to m_nSchemes - 1, and the index after them
            // addresses the factory row: with two schemes, 0 and 1 are files and 2 is the factory
            // row. A negative answer means the key is not in it.
            if (m_rig.controller().getKeyValFromCache(m_nSchemes, kv.key, v) < 0)
                return fail(boot, "factory row",
                            "the factory row lacks key " + str(kv.key) + " of " + m_rig.schemeFilePath(0));
            m_vecFactory.push_back({kv.key, v});
        }

        factorySet();
        // boot has not been reported yet on this path; firstBootFiles adds its findings and
        // appends it to the report.
        firstBootFiles(boot);
        tabs();
        windows();
        keys();
        factoryReset();
    }

private:
    // Also appends the row, so it suits the early exits of run(), where nothing else would report
    // it. Rows that collect several findings call Row::fail directly and are appended once at the
    // end.
    void fail(Row& r, const std::string& p_strCheck, const std::string& p_strReason)
    {
        r.fail(p_strCheck, p_strReason);
        m_rep.vecChannelRows.push_back(r);
    }

    void factorySet()
    {
        Row r = channelRow("factory set");
        std::string strStart;
        // A set with fewer than five keys fails at once, yet the loop still lists the keys it has,
        // because min() keeps the index in range.
        bool bOk = m_vecFactory.size() >= kLeadingCount;
        for (size_t i = 0; i < std::min(kLeadingCount, m_vecFactory.size()); ++i) {
            strStart += (i ? "," : "") + str(m_vecFactory[i].key);
            bOk = bOk && m_vecFactory[i].key == kLeadingKeys[i];
        }
        if (bOk)
            r.pass("order", str(static_cast<long>(m_vecFactory.size())) + " keys, starting 8000,8001-8004");
        else
            r.fail("order", "the factory set starts " + strStart +
                                ": the style must carry 8000 as its first id/value element and 8001 to 8004 as the "
                                "second to fifth");
        // The two directions weigh differently: a style parameter with a default that the factory
        // row lacks is a failure, while a factory key absent from the style only adds a note to a
        // pass.
        std::string strMissing, strHidden;
        for (const StyleParam& p : m_style.params())
            if (p.optDefault && !inFactory(p.nId)) strMissing += (strMissing.empty() ? "" : ",") + str(p.nId);
        for (const KeyVal& kv : m_vecFactory)
            if (!m_style.param(kv.key)) strHidden += (strHidden.empty() ? "" : ",") + str(kv.key);
        if (!strMissing.empty()) r.fail("style", "the adjusted style shows keys the factory row lacks: " + strMissing);
        if (!strHidden.empty())
            r.pass("style", "in the factory row but not in the adjusted style (features hidden after the bring-up): " +
                                strHidden);
        m_rep.vecChannelRows.push_back(r);
    }

    bool inFactory(u32 p_nKey) const
    {
        for (const KeyVal& kv : m_vecFactory)
            if (kv.key == p_nKey) return true;
        return false;
    }

    void firstBootFiles(Row& r)
    {
        r.pass("channel", "the first boot drove ISP channel " + str(m_rig.ispChannel()) + " and created " +
                              str(m_nSchemes) + " scheme files, " + m_rig.schemeFilePath(0) + " first");
        for (u32 s = 0; s < m_nSchemes; ++s) {
            bool bLayout = false;
            const std::string strDiff = differences(m_vecFactory, m_vecFirstBoot[s], bLayout);
            const std::string strFile = m_rig.schemeFilePath(s);
            // A different layout fails, because positions no longer mean the same keys. Different
            // values in the same layout only warn.
            if (bLayout)
                r.fail("scheme " + str(s), strFile + " does not have the factory row's layout: " + strDiff);
            else if (!strDiff.empty())
                r.warn("scheme " + str(s), strFile + " differs from the factory row: " + strDiff);
            else
                r.pass("scheme " + str(s), strFile + " equals the factory row");
        }
        m_rep.vecChannelRows.push_back(r);
    }

    void tabs()
    {
        Row r = channelRow("tabs");
        for (const StyleTab& t : m_style.tabs()) {
            size_t nParams = 0;
            // Parameters are summed over all groups, so a tab with no groups and a tab whose
            // groups are all empty both count as empty.
            for (const StyleGroup& g : t.vecGroups) nParams += g.vecParams.size();
            if (nParams > 0) continue;
            r.warn("tab " + t.strKey, "tab '" + t.strKey + "' (" + t.strLabel +
                                          ") has no parameter left after the variants and the ISP's adjustment: "
                                          "delete the tab in that variant instead of emptying it");
        }
        // The row starts without findings, so an empty list here means that no tab raised a
        // warning.
        if (r.vecFindings.empty()) r.pass("tabs", str(static_cast<long>(m_style.tabs().size())) + " tabs, none empty");
        m_rep.vecChannelRows.push_back(r);
    }

    void windows()
    {
        for (u32 s = 0; s < m_nSchemes; ++s) {
            Row r = channelRow("window scheme " + str(s));
            // paramCheck takes no scheme number, so the scheme under test has to be made current
            // first. The window text comes from the first-boot snapshot, which still applies
            // because the key walk has not run yet.
            m_rig.controller().setParamScheme(static_cast<int>(s));
            const int nRc = m_rig.controller().paramCheck();
            const std::string strWindow = windowText(m_vecFirstBoot[s]);
            if (0 == nRc)
                r.pass("window", strWindow + " passes the window check");
            else
                r.fail("window", strWindow + " fails the window check (" + str(nRc) +
                                     "): start and end at most 24:00 and start before end; fix 8001 to 8004 in the "
                                     "style");
            m_rep.vecChannelRows.push_back(r);
        }
        // The checks that follow start with scheme 0 current.
        m_rig.controller().setParamScheme(0);
    }

    bool wanted(u32 p_nKey) const
    {
        return m_opt.vecKeys.empty() ||
               std::find(m_opt.vecKeys.begin(), m_opt.vecKeys.end(), p_nKey) != m_opt.vecKeys.end();
    }

    void keys()
    {
        for (size_t i = 0; i < m_vecFactory.size(); ++i) {
            const u32 nKey = m_vecFactory[i].key;
            if (!wanted(nKey)) continue;
            Row r;
            const StyleParam* p = m_style.param(nKey);
            if (p) {
                // The fourth value is true for positions 1 to 4, the window keys, and false for
                // the mode key at 0. It goes by position, so it relies on the order that
                // factorySet checks.
                KeyWalkContext ctx{m_rig, m_style, 0, i >= 1 && i < kLeadingCount, m_vecFactory[i].value};
                r = walkKey(ctx, *p);
            } else {
                r.nKey = nKey;
                if (const SensorKeyInfo* pInfo = sensorKeyInfo(nKey)) r.strName = pInfo->szName;
                r.pass("style", "not in the adjusted style after the bring-up: no allowed values to walk");
            }
            m_rep.vecKeyRows.push_back(r);
        }
        // A key asked for that this channel does not carry is said so, not passed over in silence.
        for (u32 nKey : m_opt.vecKeys) {
            if (inFactory(nKey)) continue;
            Row r;
            r.nKey = nKey;
            if (const SensorKeyInfo* pInfo = sensorKeyInfo(nKey)) r.strName = pInfo->szName;
            r.warn("factory set", "not in this channel's factory set: nothing to walk");
            m_rep.vecKeyRows.push_back(r);
        }
    }

    // A parameter to change in every scheme before the reset: one with a second allowed value.
    const StyleParam* resetProbe(int& p_nValue) const
    {
        // Starts behind the schedule keys, so the probe changes neither the mode nor a window.
        for (size_t i = kLeadingCount; i < m_vecFactory.size(); ++i) {
            const StyleParam* p = m_style.param(m_vecFactory[i].key);
            if (!p) continue;
            // With a factory value of 50 and allowed values 0, 50 and 100 the probe value is 0.
            // The return sets p_nValue and yields p through the comma operator; when nothing fits,
            // the result is null and p_nValue stays as it was.
            for (int v : allowedValues(*p))
                if (static_cast<u32>(v) != m_vecFactory[i].value) return p_nValue = v, p;
        }
        return nullptr;
    }

    void factoryReset()
    {
        Row r = channelRow("factory reset");
        ISensorController& c = m_rig.controller();
        int nProbe = 0;
        const StyleParam* pProbe = resetProbe(nProbe);
        // With a probe, each scheme is changed and flushed while it is current, so the reset has
        // something to undo in all of them. Without one the reset is still checked, on the schemes
        // as the key walk left them.
        if (pProbe) {
            for (u32 s = 0; s < m_nSchemes; ++s) {
                c.setParamScheme(static_cast<int>(s));
                c.setParameter(pProbe->nId, nProbe, true);
                c.flush();
            }
            c.setParamScheme(0);
        }
        if (!c.resetParameters()) r.fail("reset", "the factory reset answered false");
        // Starts at -1, so a call that leaves it untouched is reported instead of passing as
        // scheme 0.
        int nCur = -1;
        c.getParamScheme(nCur);
        if (0 != nCur) r.fail("reset", "after the factory reset scheme " + str(nCur) + " is current, not 0");
        for (u32 s = 0; s < m_nSchemes; ++s) {
            bool bLayout = false;
            // The file is read again and compared with its own first-boot copy, not with the
            // factory row, from which it may differ. A layout difference also yields text, so the
            // empty string alone decides.
            const std::string strDiff = differences(m_vecFirstBoot[s], m_rig.schemeFile(s), bLayout);
            if (strDiff.empty())
                r.pass("scheme " + str(s), "back to its first-boot content");
            else
                r.fail("scheme " + str(s),
                       m_rig.schemeFilePath(s) + " is not back to its first-boot content: " + strDiff);
        }
        m_rep.vecChannelRows.push_back(r);
    }

    CheckRig& m_rig;
    const ChannelCheckOptions& m_opt;
    ChannelReport& m_rep;
    Style m_style;
    // Number of scheme files, and at the same time the index under which the controller answers
    // for the factory row.
    u32 m_nSchemes = 0;
    // Kept in the record order of scheme 0's file, which is what gives positions 0 to 4 their
    // meaning.
    std::vector<KeyVal> m_vecFactory;
    // One row per scheme, indexed by scheme number and not changed once run() has filled it.
    std::vector<std::vector<KeyVal>> m_vecFirstBoot;
};

}  // namespace

ChannelReport checkChannel(const Profile& p_objProfile, int p_nHostChannel, const std::string& p_strRoot,
                           const ChannelCheckOptions& p_objOptions)
{
    ChannelReport rep;
    rep.nChannel = p_nHostChannel;
    // The rig exists only during this call, so it is gone before checkProfile deletes the
    // directory it worked in.
    CheckRig rig(p_objProfile, p_strRoot, p_nHostChannel, p_objOptions.fnIspSetUp);
    ChannelWalk(rig, p_objOptions, rep).run();
    return rep;
}

CheckReport checkProfile(const Profile& p_objProfile, const std::vector<int>& p_vecChannels,
                         const std::string& p_strRootParent, const ChannelCheckOptions& p_objOptions)
{
    // A steady clock keeps the duration right even if the system time is changed during the walk.
    const auto tStart = std::chrono::steady_clock::now();
    CheckReport rep;
    rep.strProfile = p_objProfile.name();
    rep.nDeviceType = p_objProfile.deviceType();
    for (int nChannel : p_vecChannels) {
        // Channel 2 works in "channel2" below the parent. The directory is removed before the next
        // channel starts, so a number listed twice is simply walked twice.
        const std::string strRoot = p_strRootParent + "/channel" + std::to_string(nChannel);
        std::error_code ec;
        std::filesystem::create_directories(strRoot, ec);
        rep.vecChannels.push_back(checkChannel(p_objProfile, nChannel, strRoot, p_objOptions));
        std::filesystem::remove_all(strRoot, ec);
    }
    rep.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    return rep;
}

}  // namespace check
}  // namespace sensorctl
