/*
 * Lives a DayRun to its end while a seeded generator picks host operations and the moments of
 * power cuts, and checks the flash against a model of what it may hold. The model keeps a set of
 * allowed values per scheme and key: an acknowledged save narrows it to one value, a failed one
 * adds to it. checkFlash compares the files with the model after a cut and at the end of the run,
 * then restarts the model from what it read. After a boot the scheme in force is compared with one
 * worked out from the curve and the keys. The results gather in the caller's WeekFigures, from
 * which the JSON and the text are made.
 */
#include "day/DayWeek.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/ExitCodes.h"
#include "core/SchemeFiles.h"

namespace sensorctl {
namespace {

const long long kDay = 86400;
// One host operation every this many simulated seconds at most, and at least.
const int kTrafficGapLow = 20;
const int kTrafficGapHigh = 180;
// A cut lands within this many flash-changing operations of its moment.
const int kCutWithinChanges = 14;
// Saves tried to reach an armed cut before it is given up as unreachable.
const int kMostSavesToCut = 200;
const size_t kMostProblems = 20;
// Image keys the traffic saves, those of them the channel's schemes all hold: a thermal sensor has no
// saturation, and a save of a key its row lacks is acknowledged without reaching the flash.
const u32 kTrafficKeys[] = {KEY_BRIGHTNESS, KEY_CONTRAST, KEY_SATURATION};

// A linear congruential generator on wrapping 64-bit arithmetic: the same seed and the same order
// of draws give the same numbers, so an added or moved draw changes the operations and cuts a seed
// stands for.
struct Random {
    unsigned long long nState;
    explicit Random(unsigned p_nSeed) : nState(0x9e3779b97f4a7c15ULL ^ p_nSeed) {}
    long long between(long long p_nLow, long long p_nHigh)
    {
        nState = nState * 6364136223846793005ULL + 1442695040888963407ULL;
        // The upper 31 bits are used because the low bits of such a generator repeat after short
        // periods. For 20 to 180 the divisor is 161, so a shifted state of 1000 gives 20 + 34 =
        // 54. p_nHigh must not lie below p_nLow: one less would make the divisor 0.
        return p_nLow + static_cast<long long>((nState >> 33) % static_cast<unsigned long long>(p_nHigh - p_nLow + 1));
    }
};

class Week {
public:
    // Takes the files as they stand at the start as the reference: their record counts are what a
    // whole file must have, and their values are the first allowed ones. So the run must already
    // be brought up, and nothing may have been saved behind the model's back.
    Week(DayRun& p_objRun, const WeekPlan& p_stPlan, WeekFigures& p_stFigures)
        : m_objRun(p_objRun), m_stPlan(p_stPlan), m_stFigures(p_stFigures), m_objRandom(p_stPlan.nSeed)
    {
        const SchemeFiles objFiles = SchemeFiles::of(m_objRun.session(), m_objRun.timeline().nChannel);
        m_nSchemes = objFiles.count();
        std::map<u32, int> mapHolders;
        for (int s = 0; s < m_nSchemes; ++s) {
            const std::vector<KeyVal> vecRecords = objFiles.records(s);
            m_vecRecordCounts.push_back(vecRecords.size());
            for (u32 nKey : kTrafficKeys)
                for (const KeyVal& r : vecRecords)
                    if (r.key == nKey) {
                        m_mapAllowed[{s, nKey}] = {static_cast<int>(r.value)};
                        ++mapHolders[nKey];
                    }
        }
        // A key qualifies when as many holders were counted as there are schemes, since save works
        // on whichever scheme is in force at that moment.
        for (u32 nKey : kTrafficKeys)
            if (mapHolders[nKey] == m_nSchemes) m_vecSavedKeys.push_back(nKey);
        if (m_vecSavedKeys.empty())
            throw failure(
                "the schemes of this channel hold none of the keys the traffic saves (brightness, "
                "contrast, saturation), so no save could be checked");
        // The upper bound leaves room for the extra second that cut lives after its boot. Sorting
        // lets live walk the moments with a single index.
        for (int n = 0; n < p_stPlan.nPowerCuts; ++n)
            m_vecCuts.push_back(m_objRandom.between(m_objRun.now() + 1, m_objRun.end() - 3));
        std::sort(m_vecCuts.begin(), m_vecCuts.end());
        m_nNextOp = m_objRun.now() + m_objRandom.between(kTrafficGapLow, kTrafficGapHigh);
    }

    void live()
    {
        sim::faultsArm();
        size_t nCut = 0;
        while (!m_objRun.done()) {
            m_objRun.liveSecond();
            if (m_stPlan.bTraffic && m_objRun.now() >= m_nNextOp) {
                trafficOp();
                m_nNextOp = m_objRun.now() + m_objRandom.between(kTrafficGapLow, kTrafficGapHigh);
            }
            // A loop rather than a single test, because cut itself moves the clock on by a second,
            // and several cuts may be drawn for the same moment.
            while (nCut < m_vecCuts.size() && m_vecCuts[nCut] <= m_objRun.now()) {
                cut();
                ++nCut;
            }
        }
        checkFlash("the end of the run");
        sim::faultsReset();
    }

private:
    void problem(const std::string& p_strLine)
    {
        // Lines beyond the limit are dropped without changing the verdict, as ok() asks only
        // whether the list is empty.
        if (m_stFigures.vecProblems.size() < kMostProblems)
            m_stFigures.vecProblems.push_back(runTimeText(m_objRun.now()) + ": " + p_strLine);
    }

    // A save: set with saving in the current scheme, then flush. Acknowledged when both answer success.
    void save()
    {
        ISensorController& c = m_objRun.controller();
        int nScheme = -1;
        c.getParamScheme(nScheme);
        if (nScheme < 0 || nScheme >= m_nSchemes) return;  // the factory row is never saved
        const u32 nKey = m_vecSavedKeys[static_cast<size_t>(
            m_objRandom.between(0, static_cast<long long>(m_vecSavedKeys.size()) - 1))];
        const int nValue = static_cast<int>(m_objRandom.between(0, 100));
        const int nSet = c.setParameter(static_cast<int>(nKey), nValue, true);
        // flush is called only after an accepted set; otherwise -1 stands in for its answer and
        // the save counts as not acknowledged.
        const int nFlush = 0 == nSet ? c.flush() : -1;
        std::set<int>& setAllowed = m_mapAllowed[{nScheme, nKey}];
        if (0 == nSet && 0 == nFlush) {
            // The new value replaces whatever was allowed before. After an acknowledged 40 the set
            // is {40}; a failed save of 70 then makes it {40, 70}, and either value passes the
            // next check.
            setAllowed = {nValue};
            ++m_mapPendingAcks[{nScheme, nKey}];
            ++m_stFigures.nSavesAcknowledged;
        } else {
            setAllowed.insert(nValue);  // it may or may not have reached the flash
        }
    }

    // Of the six equally likely draws, 0 to 2 change the scheme, the mode or the sharpness, and 3
    // to 5 save, so about half the operations are saves.
    void trafficOp()
    {
        ++m_stFigures.nTrafficOps;
        ISensorController& c = m_objRun.controller();
        switch (m_objRandom.between(0, 5)) {
            case 0: {
                const int nScheme = static_cast<int>(m_objRandom.between(0, m_nSchemes - 1));
                // Given before the call, so that the reason is in place when the scheme change is
                // written down.
                m_objRun.hostChangedScheme("the host chose scheme " + std::to_string(nScheme));
                c.setParamScheme(nScheme);
                break;
            }
            case 1: {
                int nMode = 1;
                c.getParamMode(nMode);
                c.setParamMode(0 != nMode ? 0 : 1);
                break;
            }
            case 2:
                // Set without saving, and sharpness is not among the keys checkFlash compares, so
                // the model needs no entry for it.
                c.setParameter(KEY_SHARPNESS, static_cast<int>(m_objRandom.between(0, 100)), false);
                break;
            default:
                save();
                break;
        }
    }

    void checkFlash(const std::string& p_strWhen)
    {
        const SchemeFiles objFiles = SchemeFiles::of(m_objRun.session(), m_objRun.timeline().nChannel);
        for (int s = 0; s < m_nSchemes; ++s) {
            const std::vector<KeyVal> vecRecords = readRecords(m_objRun.session().hostPath(objFiles.flashPath(s)));
            // A file with a different number of records counts as torn, and its keys are not
            // compared; its allowed values and pending saves stay as they are for the next check.
            if (vecRecords.size() != m_vecRecordCounts[static_cast<size_t>(s)]) {
                ++m_stFigures.nTornFiles;
                problem("after " + p_strWhen + " the file of scheme " + std::to_string(s) + " holds " +
                        std::to_string(vecRecords.size()) + " records, not " +
                        std::to_string(m_vecRecordCounts[static_cast<size_t>(s)]));
                continue;
            }
            // Goes through the traffic keys a scheme held at the start, not just the ones being
            // saved, so a key that only some schemes hold must still have its old value.
            for (u32 nKey : kTrafficKeys) {
                auto itAllowed = m_mapAllowed.find({s, nKey});
                if (itAllowed == m_mapAllowed.end()) continue;
                // Lies outside the 0 to 100 the traffic saves, so a key missing from the file is
                // not mistaken for a saved value.
                int nFound = -1;
                for (const KeyVal& r : vecRecords)
                    if (r.key == nKey) nFound = static_cast<int>(r.value);
                int& nPending = m_mapPendingAcks[{s, nKey}];
                if (0 == itAllowed->second.count(nFound)) {
                    problem("after " + p_strWhen + " scheme " + std::to_string(s) + " key " + std::to_string(nKey) +
                            " holds " + std::to_string(nFound) + " on the flash, not an acknowledged value");
                } else {
                    // An allowed value vouches for all acknowledged saves since the last check, as
                    // later ones overwrote the earlier: after saves of 10, 55 and 40, finding 40
                    // adds 3. On a mismatch nothing is added, so the saves found fall behind those
                    // acknowledged.
                    m_stFigures.nSavesFound += nPending;
                }
                nPending = 0;
                itAllowed->second = {nFound};  // what the next boot reads back
            }
        }
    }

    // The day/night state of the first second after a boot, from the curve and the keys rather than asked of
    // the simulated ISP: it starts afresh, so auto takes the state at once from the measured level.
    int bootNight() const
    {
        const DayTimeline& t = m_objRun.timeline();
        const DayKeys& k = t.stKeys;
        const long long nNow = m_objRun.now();
        const int nMinute = static_cast<int>(nNow % kDay / 60);
        switch (k.nDnMode) {
            case 1:
                return 0;
            case 2:
                return 1;
            case 3:
                if (!k.bTimedWindow || k.nNightFrom == k.nDayFrom) return 0;
                // A night that starts later than it ends runs over midnight: from 1320 to 360,
                // minute 30 is night because it lies below 360. The end minute itself is day
                // already.
                return k.nNightFrom < k.nDayFrom ? (nMinute >= k.nNightFrom && nMinute < k.nDayFrom)
                                                 : (nMinute >= k.nNightFrom || nMinute < k.nDayFrom);
            default:
                break;
        }
        if (!k.bThresholds) return 0;
        const int nSensitivity = k.nSensitivity >= 1 && k.nSensitivity <= 3 ? k.nSensitivity : 2;
        // Sensitivity 1, 2 or 3 scales the level by 3/4, 4/4 or 5/4 in whole numbers, capped at
        // 100. A level of 50 becomes 37 at sensitivity 1 and 62 at 3, so with a day-to-night
        // threshold of 40 the first is night and the second day.
        const int nMeasured =
            std::min(100, curveLevel(t.vecCurve, static_cast<int>(nNow % kDay)) * (2 + nSensitivity) / 4);
        return nMeasured < k.nDayToNight ? 1 : 0;
    }

    // The scheme the timeline's rules give after a boot: the day/night state's in day/night mode, the window's in
    // schedule mode (the day/night state's outside every window in the LPR regime), else the first.
    int expectedScheme()
    {
        const DayKeys& k = m_objRun.timeline().stKeys;
        const int nNight = bootNight();
        if (2 == k.nSchemeMode) return nNight ? 1 : 0;
        if (1 != k.nSchemeMode) return 0;
        const int nWindow = m_objRun.windowScheme();
        if (nWindow >= 0) return nWindow;
        return k.bLprRegime ? (nNight ? 1 : 0) : 0;
    }

    void cut()
    {
        ++m_stFigures.nCuts;
        // The cut is set relative to the changes counted so far: at a count of 30 a draw of 5
        // takes the power at change 35, which may fall in the middle of a save.
        sim::faultPowerCutAt(sim::FileOp::Change, sim::faultCount(sim::FileOp::Change) +
                                                      static_cast<int>(m_objRandom.between(1, kCutWithinChanges)));
        // The saves bring about the changes the armed cut waits for. They go through the same
        // model as the traffic, so a save the cut makes fail leaves both its old and its new value
        // allowed.
        for (int n = 0; n < kMostSavesToCut && !sim::powerLost(); ++n) save();
        if (!sim::powerLost()) problem("a power cut armed at a save was never reached");
        m_objRun.powerCut("power lost during a save");
        sim::faultsReset();
        // Read before the boot, so that the files are judged as the cut left them and not after
        // anything the boot may write.
        checkFlash("power cut " + std::to_string(m_stFigures.nCuts));
        sim::faultsArm();
        m_objRun.boot();
        ++m_stFigures.nBoots;
        // One second for the ISP to decide from the light, and the sensor thread to follow it.
        m_objRun.liveSecond();
        const int nExpected = expectedScheme();
        if (m_objRun.state().nScheme == nExpected)
            ++m_stFigures.nBootsRight;
        else
            problem("after boot " + std::to_string(m_stFigures.nBoots) + " scheme " +
                    std::to_string(m_objRun.state().nScheme) + " is in force, the rules give " +
                    std::to_string(nExpected));
    }

    DayRun& m_objRun;
    const WeekPlan& m_stPlan;
    WeekFigures& m_stFigures;
    Random m_objRandom;
    int m_nSchemes = 0;
    // Number of records in each scheme's file at the start, by scheme number.
    std::vector<size_t> m_vecRecordCounts;
    std::vector<u32> m_vecSavedKeys;
    // Values the flash may hold, by scheme and key. A pair the scheme's file lacked at the start
    // has no entry and is not checked.
    std::map<std::pair<int, u32>, std::set<int>> m_mapAllowed;
    // Acknowledged saves since the last comparison, by scheme and key.
    std::map<std::pair<int, u32>, int> m_mapPendingAcks;
    std::vector<long long> m_vecCuts;
    long long m_nNextOp = 0;
};

}  // namespace

DayTimeline runWeek(const Profile& p_objProfile, const std::string& p_strFromRoot, int p_nChannel,
                    const DayPlan& p_stPlan, const WeekPlan& p_stWeek, WeekFigures& p_stFigures)
{
    DayRun objRun(p_objProfile, p_strFromRoot, p_nChannel, p_stPlan);
    // Week keeps references to the run, the plan and the figures, so all three must outlive it.
    Week objWeek(objRun, p_stWeek, p_stFigures);
    objWeek.live();
    // Counted from the finished timeline, so switches that come with a boot are included when the
    // run wrote them down, whether light, schedule or host caused them.
    for (const DayEvent& e : objRun.timeline().vecEvents) {
        if ("day_night" == e.strWhat) ++p_stFigures.nDayNightSwitches;
        if ("scheme" == e.strWhat) ++p_stFigures.nSchemeSwitches;
    }
    return objRun.timeline();
}

// The list of pairs that each begin with a string becomes a JSON object. Its ok comes from the
// same test as the last line of weekText, so both forms give one verdict.
nlohmann::json weekJson(const WeekFigures& p_stFigures)
{
    return {{"day_night_switches", p_stFigures.nDayNightSwitches},
            {"scheme_switches", p_stFigures.nSchemeSwitches},
            {"traffic_operations", p_stFigures.nTrafficOps},
            {"power_cuts", p_stFigures.nCuts},
            {"saves_acknowledged", p_stFigures.nSavesAcknowledged},
            {"saves_found", p_stFigures.nSavesFound},
            {"torn_files", p_stFigures.nTornFiles},
            {"boots", p_stFigures.nBoots},
            {"boots_right", p_stFigures.nBootsRight},
            {"problems", p_stFigures.vecProblems},
            {"ok", p_stFigures.ok()}};
}

std::string weekText(const WeekFigures& p_stFigures)
{
    std::string s = "week: " + std::to_string(p_stFigures.nDayNightSwitches) + " day/night switches, " +
                    std::to_string(p_stFigures.nSchemeSwitches) + " scheme switches, " +
                    std::to_string(p_stFigures.nTrafficOps) + " host operations, " + std::to_string(p_stFigures.nCuts) +
                    " power cuts, " + std::to_string(p_stFigures.nSavesAcknowledged) + " saves acknowledged, " +
                    std::to_string(p_stFigures.nSavesFound) + " found on the flash, " +
                    std::to_string(p_stFigures.nTornFiles) + " torn scheme files, " +
                    std::to_string(p_stFigures.nBootsRight) + " of " + std::to_string(p_stFigures.nBoots) +
                    " boots in the scheme the rules give\n";
    for (const std::string& strProblem : p_stFigures.vecProblems) s += "week: problem: " + strProblem + "\n";
    s += p_stFigures.ok() ? "week: ok\n" : "week: FAILED\n";
    return s;
}

}  // namespace sensorctl
