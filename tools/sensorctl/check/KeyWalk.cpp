/*
 * Walks one key of a channel through its allowed values and collects what it sees as findings in a
 * Row. walkKey builds a Walker, whose run first judges the style's default, then sets, flushes and
 * restarts for each value, and afterwards tries a value outside the allowed ones, revert, restore
 * and a scheme switch. The steps share the live controller, its flash and the members that
 * remember which commands carried the key and which value was last saved, so their order matters.
 * Traffic is cleared before an operation whose own calls are to be judged. Whatever was moved on
 * the way is set back at the end.
 */
#include "check/KeyWalk.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "SensorKeyInfo.h"
#include "SensorKeyVal.h"
#include "core/IrBudget.h"

namespace sensorctl {
namespace check {

namespace {

// Records of one scheme row, far above what a row holds.
constexpr u32 kListCapacity = 512;

// Callers cast a u32 value to int first, so that a stored -1 prints as -1 and not as a large
// unsigned number.
std::string str(long p_n)
{
    return std::to_string(p_n);
}

// Items 0, 1 and 3 give "{0,1,3}"; an empty list gives "{}".
std::string listOf(const std::vector<int>& p_vec)
{
    std::string s;
    for (int v : p_vec) s += (s.empty() ? "" : ",") + str(v);
    return "{" + s + "}";
}

// A value the style does not allow: above the largest item, above max, or 2 for a switch.
bool outsideValue(const StyleParam& p, int& v)
{
    // The list test comes first, so a parameter with items is judged by them even if it declares a
    // range too.
    if (isList(p)) {
        if (p.vecItems.empty()) return false;
        // Starts from the first item, not from 0, so that a list of negative indexes still gets
        // its own maximum. Items 0, 1 and 3 give 4.
        int nMax = p.vecItems[0].nIndex;
        for (const StyleItem& it : p.vecItems) nMax = std::max(nMax, it.nIndex);
        v = nMax + 1;
        return true;
    }
    // With both bounds the upper one is used: 0..100 gives 101. Without any bound, and if it is no
    // switch, there is nothing to try and the result is false.
    if (p.optMax) return v = static_cast<int>(*p.optMax) + 1, true;
    if (p.optMin) return v = static_cast<int>(*p.optMin) - 1, true;
    if ("switch" == p.strType) return v = 2, true;
    return false;
}

// Whether an ISP set call carries the value: its first word, or any word of a record.
bool callCarries(const sim::IspCall& p_objCall, int v)
{
    // Steps through the argument in whole ints; leftover bytes at the end are ignored and an empty
    // argument carries nothing. memcpy avoids an unaligned read of the byte buffer.
    for (size_t i = 0; i + sizeof(int) <= p_objCall.arg.size(); i += sizeof(int)) {
        int w;
        memcpy(&w, p_objCall.arg.data() + i, sizeof(w));
        if (w == v) return true;
    }
    return false;
}

// The first record of the key decides. p_bFound tells a missing key from a stored 0, and the cast
// to int lets a negative value compare with the value that was set.
long fileValue(const std::vector<KeyVal>& p_vecRow, u32 p_nKey, bool& p_bFound)
{
    for (const KeyVal& kv : p_vecRow)
        if (kv.key == p_nKey) return p_bFound = true, static_cast<int>(kv.value);
    return p_bFound = false, 0;
}

// One walk of one key: an object is run once, since its flags and command set build up over the
// steps. It keeps references to the context and the style parameter, which must outlive it.
class Walker {
public:
    // A missing default becomes 0 here only for the messages; checkDefault looks at the optional
    // itself and fails it.
    Walker(KeyWalkContext& ctx, const StyleParam& p)
        : m_ctx(ctx), m_p(p), m_nKey(p.nId), m_nDefault(static_cast<int>(p.optDefault.value_or(0)))
    {
    }

    // Runs the steps in a fixed order. Two kinds of end are kept apart: a false from walkValue
    // ends the list of values, while m_bStopped also skips the later steps, because the key cannot
    // be set or saved as they need.
    Row run()
    {
        m_row.nKey = m_nKey;
        m_row.strLabel = m_p.strLabel;
        m_pInfo = sensorKeyInfo(m_nKey);
        if (m_pInfo) m_row.strName = m_pInfo->szName;
        m_optBudget = irBudgetOf(rig().detail(), m_nKey);
        route();
        // Nothing has been set on the controller up to here, so leaving early needs no way back to
        // the factory values.
        if (!checkDefault()) return m_row;
        std::vector<int> vecValues = allowedValues(m_p);
        if (vecValues.empty()) {
            m_row.pass("values", "no allowed values declared (type " + (m_p.strType.empty() ? "none" : m_p.strType) +
                                     "): only the default is checked");
            return m_row;
        }
        // Must come before findLightType, which ends up with the last value of the list and needs
        // that to differ from the factory value.
        orderValues(vecValues);
        if (secondLightMember()) findLightType(vecValues);
        for (int v : vecValues)
            if (!walkValue(v)) break;
        // outsideTheValues puts the saved value back live and on flash, which revert then returns
        // to; restore and the switch work on that value in turn. expectRoute comes last because it
        // judges the traffic gathered over all steps.
        if (!m_bStopped) {
            outsideTheValues();
            revert(vecValues);
            restore();
            switchAwayAndBack();
            expectRoute();
        }
        // Runs after a stopped walk too, since earlier values, the light type or the partner may
        // already have been changed.
        backToFactory();
        return m_row;
    }

private:
    ISensorController& c() { return m_ctx.rig.controller(); }
    CheckRig& rig() { return m_ctx.rig; }
    // False for a key outside the catalogue, so a caller that tests a flag first may read m_pInfo
    // after it without a null check of its own.
    bool flag(u32 p_nFlag) const { return m_pInfo && 0 != (m_pInfo->nFlags & p_nFlag); }

    // What the key catalogue says of the key's way, reported before the walk.
    void route()
    {
        // The first matching case is reported. A key with a map row and a command or a video route
        // gets no finding here; expectRoute judges it once values have been sent.
        if (!m_pInfo) {
            m_row.warn("catalogue",
                       "not a key of the catalogue: the controller sends it to the ISP with its number "
                       "as the command");
        } else if (!flag(SENSOR_KEY_FLAG_MAP_ROW)) {
            m_row.warn("map row",
                       flag(SENSOR_KEY_FLAG_LIGHT_PAIR)
                           ? "no map row of its own: applied through its light-pair partner's row"
                           : "no map row: the controller sends it to the ISP with its number as the command");
        } else if (flag(SENSOR_KEY_FLAG_STORED_ONLY)) {
            m_row.pass("route", "stored only: kept in the scheme, sent nowhere");
        } else if (0 == m_pInfo->nIspCmd && !flag(SENSOR_KEY_FLAG_TO_VIDEO) && !flag(SENSOR_KEY_FLAG_LIGHT_PAIR)) {
            // The light-pair test keeps out the member that has no command of its own but still
            // reaches the ISP through its partner's row.
            m_row.pass("route", "no ISP command: kept in the scheme, read by the controller itself");
        }
    }

    // The light setting's member for the second light type: it has no command of its own.
    bool secondLightMember() const { return flag(SENSOR_KEY_FLAG_LIGHT_PAIR) && 0 == m_pInfo->nIspCmd; }

    // The light type under which the controller takes the key: tried from the style's light types, kept (and
    // saved) for the walk, and put back at the end.
    void findLightType(const std::vector<int>& p_vecValues)
    {
        // Without a light type in the style there is nothing to try, and the key is walked as it
        // stands.
        const StyleParam* pLight = m_ctx.style.param(KEY_LIGHT_TYPE);
        if (!pLight) return;
        // Ends as the last value of the list. With the factory value 50 in front, {50,0,100} gives
        // 100; if 50 were last, t would be the factory value and the probe would prove nothing.
        int t = static_cast<int>(m_ctx.nFactory);
        for (int v : p_vecValues)
            if (v != t) t = v;
        if (t == static_cast<int>(m_ctx.nFactory)) return;
        for (const StyleItem& it : pLight->vecItems) {
            // The style's default light type is skipped: it is the one put back when no other type
            // takes the key.
            if (it.nIndex == pLight->optDefault.value_or(0)) continue;
            if (0 != c().setParameter(static_cast<int>(KEY_LIGHT_TYPE), it.nIndex, true)) continue;
            // Sets the probe value, reads it and sets the factory value again before judging, so
            // the key is set back whether or not this light type took it.
            c().setParameter(static_cast<int>(m_nKey), t, true);
            int nGot = 0;
            c().getParameter(static_cast<int>(m_nKey), nGot);
            c().setParameter(static_cast<int>(m_nKey), static_cast<int>(m_ctx.nFactory), true);
            // The probe differs from the factory value, so reading it back shows that the set had
            // an effect; an answer of 0 alone does not show that.
            if (nGot != t) continue;
            // Saved at once, because walkValue restarts the channel after each saved value and a
            // light type that was only live would be lost.
            c().flush();
            m_bLightType = true;
            m_nLightTypeDefault = static_cast<int>(pLight->optDefault.value_or(0));
            m_row.pass("light type",
                       "taken only with light type " + str(it.nIndex) + " (" + it.strLabel + "): walked with it");
            return;
        }
        // No light type took the key: the default one is set again, and m_bLightType stays false
        // so that backToFactory leaves the light type alone.
        c().setParameter(static_cast<int>(KEY_LIGHT_TYPE), static_cast<int>(pLight->optDefault.value_or(0)), true);
    }

    // The way the values went, against the catalogue.
    void expectRoute()
    {
        // Nothing is judged unless a value other than the factory one was taken.
        if (!m_pInfo || !m_bChanged) return;
        if (flag(SENSOR_KEY_FLAG_STORED_ONLY) && m_bTraffic)
            m_row.fail("route",
                       "the catalogue marks it stored only, but its values reached the ISP or the video module");
        if (flag(SENSOR_KEY_FLAG_TO_VIDEO) && !m_bVideo)
            m_row.fail("video", "the catalogue routes it to the video module, which was never told of it");
        if ((m_pInfo->nIspCmd || flag(SENSOR_KEY_FLAG_TO_VIDEO)) && !flag(SENSOR_KEY_FLAG_STORED_ONLY) && !m_bTraffic)
            m_row.fail("route", "no value reached the ISP or the video module");
        const int nCmd = static_cast<int>(m_pInfo->nIspCmd);
        // One match is enough: if the catalogue's command is among those that carried a value,
        // further commands beside it are not reported.
        if (nCmd && !m_setCmds.empty() && !m_setCmds.count(nCmd) && !secondLightMember()) {
            std::string strCmds;
            for (int cmd : m_setCmds) strCmds += (strCmds.empty() ? "" : ",") + str(cmd);
            m_row.fail("isp", "the values went to ISP command " + strCmds + ", the catalogue names " + str(nCmd) +
                                  " (" + m_pInfo->szIspCmdName + ")");
        }
    }

    // Judges the declaration before anything is set; a false ends the whole walk. The empty list
    // and the reversed range come first, because no default could be allowed in them and their own
    // reason says more.
    bool checkDefault()
    {
        if (isList(m_p) && m_p.vecItems.empty()) {
            m_row.fail("default", "no item left: the ISP offers none of the style's items for " + str(m_p.nId) +
                                      " (give the combo an item the ISP lists, or drop the parameter)");
            return false;
        }
        if (m_p.optMin && m_p.optMax && *m_p.optMin > *m_p.optMax) {
            m_row.fail("default", "min " + str(*m_p.optMin) + " is above max " + str(*m_p.optMax));
            return false;
        }
        // A missing default fails here as well, and its message then shows 0.
        if (!m_p.optDefault || !m_p.allows(*m_p.optDefault)) {
            m_row.fail("default", "default " + str(m_nDefault) + " is not " +
                                      (isList(m_p) ? "one of the items " + listOf(allowedValues(m_p))
                                                   : "within " + m_p.allowedText()) +
                                      " (set the value attribute to an allowed one)");
            return false;
        }
        // Compared as u32, the form of the factory row, so a default of -1 matches the same bits
        // stored unsigned.
        if (static_cast<u32>(m_nDefault) != m_ctx.nFactory) {
            m_row.fail("default", "the factory row holds " + str(static_cast<int>(m_ctx.nFactory)) +
                                      ", the adjusted style says " + str(m_nDefault));
            return false;
        }
        m_row.pass("default", "default " + str(m_nDefault) + " is allowed");
        return true;
    }

    // The factory value first when it is one of them, so that the last value set, the one revert, restore and
    // the scheme switch work with, differs from the other schemes' value.
    void orderValues(std::vector<int>& p_vec)
    {
        // The rotation moves only the factory value and keeps the order of the rest: {0,50,100}
        // with factory 50 becomes {50,0,100}, so 100 is saved last. A factory value of 30 in
        // 0..100 is not among the values tried, and the list stays as it is.
        auto it = std::find(p_vec.begin(), p_vec.end(), static_cast<int>(m_ctx.nFactory));
        if (it != p_vec.end()) std::rotate(p_vec.begin(), it, it + 1);
    }

    // What the ISP and the video module got since the last clear, against the value v.
    void checkTraffic(int v, const std::string& p_strWhen)
    {
        // Looks at set calls only. Every one must go to the channel's own ISP channel, but just
        // one has to carry v, since a set may drive further commands with other content.
        const std::vector<sim::IspCall> vecSets = rig().ispSets();
        for (const sim::IspCall& call : vecSets) {
            // Only commands that carried the value are remembered; checkIspHolds and expectRoute
            // later take them as the key's commands.
            if (callCarries(call, v)) m_setCmds.insert(call.cmd);
            if (call.channel != rig().ispChannel())
                m_row.fail("isp", p_strWhen + ": command " + str(call.cmd) + " went to ISP channel " +
                                      str(call.channel) + ", the channel's first boot used " + str(rig().ispChannel()));
        }
        // No set call is not a failure by itself: the key may be stored only or go to the video
        // module, which expectRoute sorts out.
        if (!vecSets.empty()) {
            m_bTraffic = true;
            bool bCarried = false;
            for (const sim::IspCall& call : vecSets) bCarried = bCarried || callCarries(call, v);
            if (bCarried)
                m_row.pass("isp", p_strWhen + ": the ISP got " + str(v));
            else
                m_row.fail("isp", p_strWhen + ": no ISP command carried " + str(v) + " (command " +
                                      str(vecSets.back().cmd) + " got " + str(vecSets.back().value()) + ")");
        }
        // Notices of other keys are skipped. A wrong value is reported before a wrong channel, so
        // each notice gives exactly one finding.
        bool bNotice = false;
        for (const sim::VideoModule::Notice& n : rig().notices()) {
            if (static_cast<u32>(n.key) != m_nKey) continue;
            bNotice = m_bTraffic = m_bVideo = true;
            if (n.value != v)
                m_row.fail("video", p_strWhen + ": the video module was told " + str(n.value) + ", not " + str(v));
            else if (n.channel != rig().hostChannel())
                m_row.fail("video", p_strWhen + ": the video module was told channel " + str(n.channel) +
                                        ", the host brought this channel up as " + str(rig().hostChannel()));
            else
                m_row.pass("video", p_strWhen + ": the video module got " + str(v) + " on channel " + str(n.channel));
        }
        // Once the video module has been told of the key, later silence counts as a failure unless
        // the ISP was sent something instead. Before the first notice, silence is left to
        // expectRoute.
        if (m_bVideo && !bNotice && vecSets.empty())
            m_row.fail("video", p_strWhen + ": the video module was not told " + str(v));
    }

    // After an operation (a bring-up, a revert, a switch back), with the traffic cleared before it: one of the
    // ISP commands that carried this key's values holds v. An operation that did not send the command at all is
    // reported, not failed, when a bring-up did not send it either: the key is sent only when set directly.
    void checkIspHolds(int v, const std::string& p_strWhen, const std::string& p_strOperation)
    {
        // No command has carried a value of this key so far, so there is none to look up.
        if (m_setCmds.empty()) return;
        // Narrowed to the catalogue's command if that one was seen. With commands 5 and 9 seen and
        // 9 in the catalogue, only 9 is checked; otherwise any of the seen ones may hold v.
        std::set<int> setCmds = m_setCmds;
        if (m_pInfo && setCmds.count(static_cast<int>(m_pInfo->nIspCmd)))
            setCmds = {static_cast<int>(m_pInfo->nIspCmd)};
        std::string strHeld;
        bool bSent = false;
        for (int cmd : setCmds) {
            for (const sim::IspCall& call : rig().ispSets()) {
                if (call.cmd != cmd) continue;
                bSent = true;
                if (callCarries(call, v)) return;
            }
            // No call carried v, but the simulated ISP may hold it already; that is as good as
            // sending it again.
            const int nHeld = sim::ispValue(rig().ispChannel(), cmd);
            if (nHeld == v) return;
            strHeld += (strHeld.empty() ? "" : ", ") + str(cmd) + " holds " + str(nHeld);
        }
        // The operation's text selects the case here, so the caller in walkValue must pass exactly
        // "the bring-up".
        const bool bBringUp = "the bring-up" == p_strOperation;
        // A command sent with another value fails in any case. One not sent at all is only a
        // warning at a bring-up, and at a later revert or switch only if a bring-up had left it
        // out before.
        if (bSent || !(bBringUp || m_bUnsentAtBringUp)) {
            m_row.fail("isp", p_strWhen + ": ISP command " + strHeld + ", not " + str(v));
            return;
        }
        if (bBringUp) m_bUnsentAtBringUp = true;
        m_row.warn("isp", p_strWhen + ": " + p_strOperation + " did not send " + str(v) + " to the ISP (" + strHeld +
                              (bBringUp ? "): the channel drops this key's command while it initialises"
                                        : "), as the bring-up did not"));
    }

    // One notice with the key and the value is enough, whatever else was told in between; the
    // channel is judged in checkTraffic.
    void checkVideoTold(int v, const std::string& p_strWhen)
    {
        for (const sim::VideoModule::Notice& n : rig().notices())
            if (static_cast<u32>(n.key) == m_nKey && n.value == v) return;
        m_row.fail("video", p_strWhen + ": the video module was not told " + str(v));
    }

    // p_strCheck names the finding, so that set, revert and switch can share this test. Mind the
    // opposite conventions: getParameter answers zero for a failure, while setParameter answers 0
    // for success.
    bool readBack(int v, const std::string& p_strWhen, const std::string& p_strCheck)
    {
        int nGot = 0;
        if (!c().getParameter(static_cast<int>(m_nKey), nGot)) {
            m_row.fail(p_strCheck, p_strWhen + ": the key cannot be read back");
            return false;
        }
        if (nGot != v) {
            m_row.fail(p_strCheck, p_strWhen + ": read back " + str(nGot) + ", not " + str(v));
            return false;
        }
        return true;
    }

    // A set the controller refused: the ISP's refusal is the ISP's, anything else is a failure.
    void refused(int v, int p_nRet)
    {
        // Stops the walk, then looks for failed ISP calls since the last clear to tell the two
        // causes apart: with one the row gets a warning, without one a failure.
        m_bStopped = true;
        const std::vector<sim::IspCall> vecFailed = rig().ispFailures();
        if (!vecFailed.empty())
            m_row.warn("isp", "the ISP refused command " + str(vecFailed.front().cmd) + " (result " +
                                  str(vecFailed.front().result) + ") when " + str(v) +
                                  " was set: the key cannot be set on this ISP");
        else
            m_row.fail("set", "setting " + str(v) + " was refused with " + str(p_nRet));
    }

    // A value the infrared power budget refuses beside the partner's value: the refusal is the module's rule, so
    // it must come, and the value must be reachable once the partner leaves room for it.
    bool makeBudgetRoom(int v)
    {
        // An empty refusal text means that v fits beside the partner's present value, and the walk
        // goes on without a change.
        if (!m_optBudget || irBudgetRefusal(*m_optBudget, c(), v).empty()) return true;
        int nPartner = 0;
        c().getParameter(static_cast<int>(m_optBudget->nPartner), nPartner);
        const std::string strPair = str(v) + " beside " + keyNameOf(m_optBudget->nPartner) + "=" + str(nPartner);
        // The set is expected to fail here; if it is taken, the budget rule was not applied and
        // the walk of this key ends.
        if (0 == c().setParameter(static_cast<int>(m_nKey), v, true)) {
            m_row.fail("budget",
                       strPair + " was taken: it is past the infrared power budget of " + str(m_optBudget->nBudget));
            m_bStopped = true;
            return false;
        }
        // The partner gets exactly what v leaves. With a budget of 100, v 80 and the partner at
        // 40, it is lowered to 20; a v of 120 leaves -20, which no partner value can make good.
        const int nRoom = static_cast<int>(m_optBudget->nBudget) - v;
        // Only the first move records the old value. If the partner goes from 40 to 20 and later
        // to 0, backToFactory must still find 40.
        if (!m_bPartnerMoved) m_nPartnerBefore = nPartner;
        if (nRoom < 0 || 0 != c().setParameter(static_cast<int>(m_optBudget->nPartner), nRoom, true)) {
            m_row.fail("budget", strPair + " was refused as past the budget, and " + keyNameOf(m_optBudget->nPartner) +
                                     " cannot make room for it");
            m_bStopped = true;
            return false;
        }
        m_bPartnerMoved = true;
        m_row.pass("budget", strPair + " refused by the infrared power budget of " + str(m_optBudget->nBudget) +
                                 ", as the module's rule says; walked beside " + keyNameOf(m_optBudget->nPartner) +
                                 "=" + str(nRoom));
        return true;
    }

    // Falls back to the number for a key without a catalogue name, so a reason always names its
    // key.
    static std::string keyNameOf(u32 p_nKey)
    {
        const SensorKeyInfo* pInfo = sensorKeyInfo(p_nKey);
        return pInfo && pInfo->szName ? pInfo->szName : str(p_nKey);
    }

    // Takes one value through set, flush, scheme file and restart. True lets the next value
    // follow, even after a flush refused for an invalid window; false ends the list.
    bool walkValue(int v)
    {
        ownScheme();
        if (!makeBudgetRoom(v)) return false;
        // Cleared only after the budget step, whose refused try and partner change would otherwise
        // count as traffic of this value.
        rig().clearTraffic();
        const int nRet = c().setParameter(static_cast<int>(m_nKey), v, true);
        if (0 != nRet) return refused(v, nRet), false;
        int nGot = 0;
        c().getParameter(static_cast<int>(m_nKey), nGot);
        // Answered 0, but the old value still stands and nothing was sent. This must be caught
        // before readBack, which would report the same state as a failure.
        if (nGot != v && rig().ispSets().empty() && rig().notices().empty()) {
            m_bStopped = true;
            m_row.warn("set", "setting " + str(v) + " was taken without effect (read back " + str(nGot) +
                                  ", nothing sent): the controller applies this key only under another key's "
                                  "setting");
            return false;
        }
        if (!readBack(v, "set " + str(v), "read back")) return false;
        checkTraffic(v, "set " + str(v));
        if (v != static_cast<int>(m_ctx.nFactory)) m_bChanged = true;
        m_row.pass("set", "set " + str(v) + ", read back " + str(v));

        // The window check is asked before the flush, so that its code can be compared with the
        // flush's answer: for a window key the same code means that the window was the reason.
        const int nWindow = c().paramCheck();
        const int nFlush = c().flush();
        if (0 != nFlush) {
            if (m_ctx.bWindowKey && nFlush == nWindow) {
                m_row.pass("flush", str(v) + " makes the window invalid: flush refused it with " + str(nFlush));
                return true;
            }
            m_row.fail("flush", "flush of " + str(v) + " answered " + str(nFlush) + ": scheme " + str(m_ctx.nScheme) +
                                    "'s window fails the window check");
            m_bStopped = true;
            return false;
        }
        bool bFound = false;
        // Reads the file itself, not the controller, so a value that is only live does not pass.
        const long nFile = fileValue(rig().schemeFile(m_ctx.nScheme), m_nKey, bFound);
        if (!bFound || nFile != v) {
            m_row.fail("file", "after the flush of " + str(v) + " the scheme file " +
                                   (bFound ? "holds " + str(nFile) : std::string("lacks the key")));
            return false;
        }
        m_row.pass("file", "the scheme file holds " + str(v));
        // Set only once the file is known to hold v. Later steps return to this value, so it must
        // be what the flash has.
        m_nSaved = v;
        m_bSaved = true;

        // The ISP and the video module start empty, so what they hold afterwards came from the
        // bring-up and is not left over from the set.
        rig().restart();
        u32 nRow = 0;
        // Reads the walked scheme from the cache by number, because the bring-up may have made
        // another scheme current and getParameter would then answer for that one.
        if (c().getKeyValFromCache(m_ctx.nScheme, m_nKey, nRow) < 0 || static_cast<int>(nRow) != v) {
            m_row.fail("bring-up", "after a new bring-up scheme " + str(m_ctx.nScheme) + " holds " +
                                       str(static_cast<int>(nRow)) + ", not " + str(v));
            return false;
        }
        int nCur = -1;
        c().getParamScheme(nCur);
        // Only the current scheme's values are expected at the ISP and the video module; with
        // another one current, the cached value alone is judged.
        if (static_cast<u32>(nCur) == m_ctx.nScheme) {
            checkIspHolds(v, "after a new bring-up", "the bring-up");
            if (m_bVideo) checkVideoTold(v, "after a new bring-up");
        }
        m_row.pass("bring-up", "a new bring-up reads " + str(v) + " back");
        return true;
    }

    // The scheme under walk current again after a bring-up that chose another one.
    void ownScheme()
    {
        // If the current scheme cannot be read, -1 turns into a u32 that matches no scheme, and
        // the switch is made. If it already is the walked one, no switch is made.
        int nCur = -1;
        c().getParamScheme(nCur);
        if (static_cast<u32>(nCur) != m_ctx.nScheme) c().setParamScheme(static_cast<int>(m_ctx.nScheme));
    }

    void outsideTheValues()
    {
        // Records what happens without judging it: the result goes to strOutOfRange and never adds
        // a finding.
        int v = 0;
        if (!outsideValue(m_p, v)) return;
        ownScheme();
        rig().clearTraffic();
        // Asked before the set, while the live values are still those the refusal is measured
        // against.
        const bool bOverBudget = m_optBudget && !irBudgetRefusal(*m_optBudget, c(), v).empty();
        const int nRet = c().setParameter(static_cast<int>(m_nKey), v, true);
        if (0 != nRet) {
            m_row.strOutOfRange = bOverBudget ? "refused by the infrared power budget" : "refused (" + str(nRet) + ")";
        } else {
            const int nFlush = c().flush();
            if (0 != nFlush) {
                m_row.strOutOfRange = "accepted, flush refused (" + str(nFlush) + ")";
            } else {
                // The restart shows whether the stored value survives a bring-up: with a maximum
                // of 100, the text may become "101: corrected to 100 at next bring-up".
                rig().restart();
                u32 nRow = 0;
                c().getKeyValFromCache(m_ctx.nScheme, m_nKey, nRow);
                m_row.strOutOfRange = static_cast<int>(nRow) == v
                                          ? "accepted"
                                          : "corrected to " + str(static_cast<int>(nRow)) + " at next bring-up";
                // The listing of the whole scheme lets the ISP correct the live row first.
                int nListed = 0;
                if (listedValue(nListed) && nListed != static_cast<int>(nRow))
                    m_row.strOutOfRange += ", listed as " + str(nListed) + " (the ISP's correction)";
            }
        }
        m_row.strOutOfRange = str(v) + ": " + m_row.strOutOfRange;
        // Back to the saved value, on flash too.
        ownScheme();
        // Without this flush the outside value could stay on flash, and revert would not come back
        // to m_nSaved.
        if (m_bSaved) {
            c().setParameter(static_cast<int>(m_nKey), m_nSaved, true);
            c().flush();
        }
    }

    // The key's value in getAllParameters' text of the current scheme.
    bool listedValue(int& p_nValue)
    {
        // The text is parsed into a buffer of fixed size, whose capacity is passed along as the
        // limit; false means that the listing has no record of the key.
        std::string strAll;
        c().getAllParameters(strAll);
        std::vector<KeyVal> vecRecords(kListCapacity);
        u32 nCount = 0;
        keyval_str2st(strAll, vecRecords.data(), &nCount, kListCapacity);
        for (u32 i = 0; i < nCount; ++i)
            if (vecRecords[i].key == m_nKey) return p_nValue = static_cast<int>(vecRecords[i].value), true;
        return false;
    }

    void revert(const std::vector<int>& p_vecValues)
    {
        // A revert needs a saved state to return to; without one the step is left out.
        if (!m_bSaved) return;
        // Picks the last value that differs from the saved one: {50,0,100} with 100 saved gives 0.
        // With a single value there is nothing to revert from, and the step ends.
        int w = m_nSaved;
        for (int v : p_vecValues)
            if (v != m_nSaved) w = v;
        if (w == m_nSaved) return;
        ownScheme();
        if (0 != c().setParameter(static_cast<int>(m_nKey), w, true)) return refused(w, -1);
        // Cleared after the set, not before it, so that checkIspHolds sees only what the revert
        // itself sent.
        rig().clearTraffic();
        if (!c().resetToLastParameters()) {
            m_row.fail("revert", "revert after setting " + str(w) + " answered false");
            return;
        }
        if (!readBack(m_nSaved, "revert after " + str(w), "revert")) return;
        checkIspHolds(m_nSaved, "revert after " + str(w), "the revert");
        m_row.pass("revert", "set " + str(w) + ", revert brought back " + str(m_nSaved));
    }

    void restore()
    {
        // The live value must be the saved one here, as revert leaves it, since the traffic of the
        // restore is compared with m_nSaved.
        if (!m_bSaved) return;
        rig().clearTraffic();
        const int nRet = c().restore(static_cast<int>(m_nKey));
        if (0 != nRet) {
            // Failed ISP calls make this a warning through refused; any other answer than 0 is the
            // controller's own failure.
            if (!rig().ispFailures().empty()) return refused(m_nSaved, nRet);
            m_row.fail("restore", "restore answered " + str(nRet));
            return;
        }
        // Silence is wrong only for a key whose values reached the ISP or the video module earlier
        // in the walk; a stored-only key has nothing to send again.
        if (m_bTraffic && rig().ispSets().empty() && rig().notices().empty()) {
            m_row.fail("restore",
                       "restore sent nothing: " + str(m_nSaved) + " did not reach the ISP or the video module");
            return;
        }
        checkTraffic(m_nSaved, "restore");
        m_row.pass("restore",
                   m_bTraffic ? "restore re-sent " + str(m_nSaved) : "restore: stored only, nothing to send");
    }

    void switchAwayAndBack()
    {
        // Needs a second scheme. Scheme 0 is the other one, or scheme 1 when 0 itself is under
        // walk.
        if (!m_bSaved || rig().schemeCount() < 2) return;
        const u32 nOther = 0 == m_ctx.nScheme ? 1 : 0;
        if (!c().setParamScheme(static_cast<int>(nOther))) {
            m_row.fail("switch", "switching to scheme " + str(nOther) + " answered false");
            return;
        }
        u32 nOtherValue = 0;
        // The cached value of the other scheme is what the controller must read after the switch;
        // it shows that the walked value did not leak into that scheme.
        c().getKeyValFromCache(nOther, m_nKey, nOtherValue);
        if (!readBack(static_cast<int>(nOtherValue), "on scheme " + str(nOther), "switch")) return;
        // Leaves only the switch back in the traffic. orderValues made the saved value differ from
        // the factory one where possible, so a switch that sends nothing can be noticed.
        rig().clearTraffic();
        c().setParamScheme(static_cast<int>(m_ctx.nScheme));
        if (!readBack(m_nSaved, "back on scheme " + str(m_ctx.nScheme), "switch")) return;
        checkIspHolds(m_nSaved, "back on scheme " + str(m_ctx.nScheme), "the switch back");
        m_row.pass("switch", "scheme " + str(nOther) + " and back brought " + str(m_nSaved) + " back");
    }

    void backToFactory()
    {
        // The order counts: the walked scheme first, then the key, then what was moved for its
        // sake. With a budget of 100 and the key at 80, a partner set back to 40 first would be
        // over it; with the key at its factory 50 it fits.
        ownScheme();
        c().setParameter(static_cast<int>(m_nKey), static_cast<int>(m_ctx.nFactory), true);
        // The partner's factory value after the key's: the pair summed within the budget at the factory.
        if (m_bPartnerMoved) c().setParameter(static_cast<int>(m_optBudget->nPartner), m_nPartnerBefore, true);
        // After the key, because the key is taken only while the light type found for it is on.
        if (m_bLightType) c().setParameter(static_cast<int>(KEY_LIGHT_TYPE), m_nLightTypeDefault, true);
        // Puts the factory values on flash as well, so that a later bring-up does not read walked
        // ones.
        c().flush();
    }

    KeyWalkContext& m_ctx;
    const StyleParam& m_p;
    u32 m_nKey;
    int m_nDefault;
    Row m_row;
    // Filled by checkTraffic alone, and only with commands whose argument held the value set.
    std::set<int> m_setCmds;  // ISP commands this key's sets drove
    bool m_bTraffic = false;  // something reached the ISP or the video module
    // Stays true from the first notice of this key on; from then on the video module is expected
    // to be told.
    bool m_bVideo = false;
    // The key cannot be set or saved any further: run skips the later steps but still goes back to
    // the factory values.
    bool m_bStopped = false;
    bool m_bChanged = false;          // a value other than the factory one was taken
    bool m_bUnsentAtBringUp = false;  // a bring-up did not send the key's command
    // Null for a key outside the catalogue.
    const SensorKeyInfo* m_pInfo = nullptr;
    bool m_bLightType = false;
    int m_nLightTypeDefault = 0;
    bool m_bSaved = false;
    // Means something only while m_bSaved is true; 0 is a valid saved value too.
    int m_nSaved = 0;
    std::optional<IrBudget> m_optBudget;  // the infrared power budget the key shares on this module
    bool m_bPartnerMoved = false;         // the walk lowered the partner to make room
    int m_nPartnerBefore = 0;             // and its value before
};

}  // namespace

// A combo without items is still a list, so that checkDefault can report it as empty; a parameter
// of another type counts as one as soon as it has items.
bool isList(const StyleParam& p_objParam)
{
    return "combo" == p_objParam.strType || !p_objParam.vecItems.empty();
}

// Lists give every item, ranges three samples, and a switch without a full range 0 and 1. Anything
// else, such as a lone bound, gives an empty list, and run then checks only the default.
std::vector<int> allowedValues(const StyleParam& p_objParam)
{
    std::vector<int> vec;
    if (isList(p_objParam)) {
        for (const StyleItem& it : p_objParam.vecItems) vec.push_back(it.nIndex);
    } else if (p_objParam.optMin && p_objParam.optMax) {
        const int nMin = static_cast<int>(*p_objParam.optMin), nMax = static_cast<int>(*p_objParam.optMax);
        // Lowest, middle and highest, each once: 0..255 gives 0, 127, 255, while 0..1 gives 0 and
        // 1, as its middle falls on 0.
        for (int v : {nMin, nMin + (nMax - nMin) / 2, nMax})
            if (std::find(vec.begin(), vec.end(), v) == vec.end()) vec.push_back(v);
    } else if ("switch" == p_objParam.strType) {
        vec = {0, 1};
    }
    return vec;
}

// A new Walker for each call, so no flag or command carries over from one key to the next; what
// two walks share is the rig with its controller and flash.
Row walkKey(KeyWalkContext& p_objCtx, const StyleParam& p_objParam)
{
    return Walker(p_objCtx, p_objParam).run();
}

}  // namespace check
}  // namespace sensorctl
