// The light model: a scene light level over the day and the day/night state the ISP decides from it with the
// keys the controller sent (mode, thresholds with their sensitivity, delay, timed window), and the lights
// that follow that state. The rules are the camera's own, written out in platform/sim/README.md.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include "IspRecords.h"
#include "SimState.h"
#include "sim/Sim.h"

namespace {

const int kSecondsPerDay = 86400;
// Past this many unseen seconds the model starts afresh at the present one instead of living them all.
const long long kLongestCatchUp = 2LL * kSecondsPerDay;

// The ISP commands the model listens to (the controller sends most of them under the key's own number).
enum IspCommand : int {
    kCmdDnMode = 144,
    kCmdDayToNight = 145,
    kCmdNightToDay = 146,
    kCmdDelay = 147,
    kCmdNightFromHour = 149,
    kCmdNightFromMinute = 150,
    kCmdDayFromHour = 151,
    kCmdDayFromMinute = 152,
    kCmdDnState = 153,
    kCmdSensitivity = 154,
    kCmdIrSwitch = 160,
    kCmdIrMode = 161,
    kCmdWhiteSwitch = 168,
    kCmdWhiteMode = 169,
};

enum DnMode { kModeAuto = 0, kModeColour = 1, kModeBlackWhite = 2, kModeTimed = 3 };
enum LightMode { kLightAuto = 0, kLightManual = 1 };

struct Keys {
    int nMode = kModeAuto;
    bool bThresholds = false;  // a threshold record arrived since power-up
    int nDayToNight = 0;
    int nNightToDay = 0;
    int nSensitivity = 2;
    int nDelay = 0;
    int nNightFrom = 0;  // minutes of the day
    int nDayFrom = 0;
    int nIrSwitch = 0;
    int nIrMode = kLightAuto;
    int nWhiteSwitch = 0;
    int nWhiteMode = kLightAuto;
};

struct Channel {
    std::vector<sim::LightRow> vecRows;  // sorted by second
    Keys stKeys;
    bool bStarted = false;  // the model has lived a second
    long long nLast = 0;    // the last second it lived
    bool bDecided = false;  // the state has been taken from the level since power-up
    bool bForced = false;   // a set of the state holds until the mode is set again
    int nNight = 0;
    long long nSince = -1;  // first second of the opposite condition, -1 when it does not hold
    int nLevel = 0;
    int nMeasured = 0;
    std::string strReason = "start";
};

struct LightModel {
    std::mutex lock;
    std::map<int, Channel> mapChannels;
};

LightModel& model()
{
    static LightModel s_objModel;
    return s_objModel;
}

long long presentSecond()
{
    long long nStep = 0;
    if (sim::detail::stepNow(nStep)) return nStep;
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    return static_cast<long long>(now) + local.tm_gmtoff;
}

int levelAt(const Channel& ch, long long p_nSecond)
{
    const int nOfDay = static_cast<int>(((p_nSecond % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay);
    // Each row holds until the next; before the first row of the day the day's last row still holds.
    int nLevel = ch.vecRows.back().level;
    for (const sim::LightRow& row : ch.vecRows) {
        if (row.second > nOfDay) break;
        nLevel = row.level;
    }
    return nLevel;
}

std::string clockText(int p_nMinutes)
{
    char sz[8];
    snprintf(sz, sizeof(sz), "%02d:%02d", p_nMinutes / 60 % 100, p_nMinutes % 60);
    return sz;
}

void setState(Channel& ch, int p_nNight, const std::string& p_strReason)
{
    if (ch.nNight != p_nNight) ch.strReason = p_strReason;
    ch.nNight = p_nNight;
}

// One second of the camera's life at p_nSecond.
void live(Channel& ch, long long p_nSecond)
{
    const Keys& k = ch.stKeys;
    ch.nLevel = levelAt(ch, p_nSecond);
    const int nSens = k.nSensitivity >= 1 && k.nSensitivity <= 3 ? k.nSensitivity : 2;
    ch.nMeasured = std::min(100, ch.nLevel * (2 + nSens) / 4);
    if (ch.bForced) return;
    switch (k.nMode) {
        case kModeColour:
            ch.nSince = -1;
            setState(ch, 0, "colour mode");
            return;
        case kModeBlackWhite:
            ch.nSince = -1;
            setState(ch, 1, "black-and-white mode");
            return;
        case kModeTimed: {
            ch.nSince = -1;
            const int nMinute = static_cast<int>(((p_nSecond % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay / 60);
            bool bNight = false;
            if (k.nNightFrom < k.nDayFrom)
                bNight = nMinute >= k.nNightFrom && nMinute < k.nDayFrom;
            else if (k.nNightFrom > k.nDayFrom)
                bNight = nMinute >= k.nNightFrom || nMinute < k.nDayFrom;
            setState(ch, bNight ? 1 : 0,
                     bNight ? "timed window: night from " + clockText(k.nNightFrom)
                            : "timed window: day from " + clockText(k.nDayFrom));
            return;
        }
        default:
            break;
    }
    if (!k.bThresholds) return;  // nothing to decide with yet: the camera starts in day
    if (!ch.bDecided) {
        ch.bDecided = true;
        ch.nSince = -1;
        setState(ch, ch.nMeasured < k.nDayToNight ? 1 : 0,
                 "start: level " + std::to_string(ch.nMeasured) + " against " + std::to_string(k.nDayToNight));
        return;
    }
    const bool bOpposite = 0 == ch.nNight ? ch.nMeasured < k.nDayToNight : ch.nMeasured > k.nNightToDay;
    if (!bOpposite) {
        ch.nSince = -1;
        return;
    }
    if (ch.nSince < 0) ch.nSince = p_nSecond;
    if (p_nSecond - ch.nSince < k.nDelay) return;
    ch.nSince = -1;
    if (0 == ch.nNight)
        setState(ch, 1, "level below " + std::to_string(k.nDayToNight) + " for " + std::to_string(k.nDelay) + " s");
    else
        setState(ch, 0, "level above " + std::to_string(k.nNightToDay) + " for " + std::to_string(k.nDelay) + " s");
}

// Lives every second from the last one lived up to the present one.
void catchUp(Channel& ch)
{
    if (ch.vecRows.empty()) return;
    const long long nNow = presentSecond();
    if (!ch.bStarted || nNow - ch.nLast > kLongestCatchUp || nNow < ch.nLast) {
        ch.bStarted = true;
        ch.nLast = nNow;
        live(ch, nNow);
        return;
    }
    while (ch.nLast < nNow) live(ch, ++ch.nLast);
}

int word(const unsigned char* arg, size_t size, size_t index)
{
    u32 n = 0;
    if ((index + 1) * sizeof(u32) <= size) memcpy(&n, arg + index * sizeof(u32), sizeof(u32));
    return static_cast<int>(n);
}

// A time of day from an hour and a minute as the ISP record gives them: any 32-bit words may arrive, so each is
// held to its clock range before the product (which would overflow for a stray word).
int minuteOfDay(int p_nHour, int p_nMinute)
{
    return std::clamp(p_nHour, 0, 23) * 60 + std::clamp(p_nMinute, 0, 59);
}

bool lightsOn(int p_nSwitch, int p_nMode, int p_nNight)
{
    return 0 != p_nSwitch && (kLightManual == p_nMode || (kLightAuto == p_nMode && 0 != p_nNight));
}

}  // namespace

namespace sim {

void lightSetScene(int channel, const std::vector<LightRow>& rows)
{
    LightModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    Channel& ch = m.mapChannels[channel];
    std::vector<LightRow> vecRows;
    for (const LightRow& row : rows)
        if (row.second >= 0 && row.second < kSecondsPerDay)
            vecRows.push_back({row.second, std::max(0, std::min(100, row.level))});
    std::stable_sort(vecRows.begin(), vecRows.end(),
                     [](const LightRow& a, const LightRow& b) { return a.second < b.second; });
    ch.vecRows = vecRows;
    ch.bStarted = false;
    ch.bDecided = false;
    ch.bForced = false;
    ch.nSince = -1;
    ch.strReason = "start";
}

LightState lightState(int channel)
{
    LightModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    LightState st;
    auto it = m.mapChannels.find(channel);
    if (it == m.mapChannels.end() || it->second.vecRows.empty()) return st;
    Channel& ch = it->second;
    catchUp(ch);
    const Keys& k = ch.stKeys;
    st.bScene = true;
    st.nLevel = ch.nLevel;
    st.nMeasured = ch.nMeasured;
    st.nDayNight = ch.nNight;
    st.bIr = lightsOn(k.nIrSwitch, k.nIrMode, ch.nNight);
    st.bWhite = !st.bIr && lightsOn(k.nWhiteSwitch, k.nWhiteMode, ch.nNight);
    st.strReason = ch.strReason;
    return st;
}

namespace detail {

void lightOnSet(int channel, int cmd, const unsigned char* arg, size_t size)
{
    LightModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    Channel& ch = m.mapChannels[channel];
    // Keys take effect from the next second on; the seconds before are lived with the old ones.
    catchUp(ch);
    Keys& k = ch.stKeys;
    const int nValue = word(arg, size, 0);
    switch (cmd) {
        case kCmdDnMode:
            k.nMode = nValue;
            ch.bForced = false;
            break;
        case kCmdDayToNight:
        case kCmdNightToDay:
        case kCmdSensitivity:
            k.bThresholds = true;
            k.nDayToNight = word(arg, size, 0);
            k.nNightToDay = word(arg, size, 1);
            k.nSensitivity = word(arg, size, 2);
            break;
        case kCmdDelay:
            k.nDelay = std::max(0, nValue);
            break;
        case kCmdNightFromHour:
        case kCmdNightFromMinute:
        case kCmdDayFromHour:
        case kCmdDayFromMinute:
            k.nNightFrom = minuteOfDay(word(arg, size, 0), word(arg, size, 1));
            k.nDayFrom = minuteOfDay(word(arg, size, 2), word(arg, size, 3));
            break;
        case kCmdDnState:
            ch.bForced = true;
            ch.nSince = -1;
            ch.nNight = 0 != nValue ? 1 : 0;
            ch.strReason = "forced";
            break;
        case kCmdIrSwitch:
            k.nIrSwitch = nValue;
            break;
        case kCmdIrMode:
            k.nIrMode = nValue;
            break;
        case kCmdWhiteSwitch:
            k.nWhiteSwitch = nValue;
            break;
        case kCmdWhiteMode:
            k.nWhiteMode = nValue;
            break;
        default:
            break;
    }
}

bool lightAnswersGet(int channel, int cmd, unsigned char* arg, size_t size)
{
    if (kCmdDnState != cmd || size < sizeof(u32)) return false;
    LightModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    auto it = m.mapChannels.find(channel);
    if (it == m.mapChannels.end() || it->second.vecRows.empty()) return false;
    catchUp(it->second);
    const u32 nNight = static_cast<u32>(it->second.nNight);
    memset(arg, 0, size);
    memcpy(arg, &nNight, sizeof(nNight));
    return true;
}

void lightOnIspReset()
{
    LightModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    // A power-up: the ISP forgets its keys and state; the scene stays, it is the world outside.
    for (auto& entry : m.mapChannels) {
        Channel& ch = entry.second;
        ch.stKeys = Keys();
        ch.bStarted = false;
        ch.bDecided = false;
        ch.bForced = false;
        ch.nNight = 0;
        ch.nSince = -1;
        ch.strReason = "start";
    }
}

}  // namespace detail
}  // namespace sim
