// The ISP model: per-channel values and records, dynamic lists, corrections, injected failures and a call log.
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <tuple>

#include "SimState.h"
#include "ia_ioctrl.h"
#include "SimState.h"
#include "sim/Sim.h"

namespace {

// Record sizes of the commands that do not carry one 32-bit value.
struct RecordSize {
    int nFirstCmd;
    // Inclusive, so a single command has the same number in both fields.
    int nLastCmd;
    size_t nBytes;
};
const RecordSize g_astRecordSizes[] = {
    {145, 146, sizeof(dn_thr_st)},
    {154, 154, sizeof(dn_thr_st)},
    {149, 152, sizeof(dn_time_st)},
    {2816, 2816, sizeof(sensor_check_st)},
    {2496, 2496, sizeof(ia_camera_version_st)},
    {IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, sizeof(ia_dynamic_cmd_list_st)},
};

// The option is tested before the command, because range, correction and status calls use their
// own record whatever the command is. Commands missing from the table carry one int.
size_t recordSize(int cmd, int opt)
{
    if (IA_CMD_OPT_GET_PARAM_RNAGE == opt) return sizeof(ia_dynamic_params_attr_st);
    if (IA_CMD_OPT_CORRECT_PARAM == opt || IA_CMD_OPT_GET_EXEC_STATUS == opt) return sizeof(int);
    for (const RecordSize& r : g_astRecordSizes)
        if (cmd >= r.nFirstCmd && cmd <= r.nLastCmd) return r.nBytes;
    return sizeof(int);
}

struct Dynamic {
    int nDefault = 0;
    int nParamType = 0;
    std::vector<int> vecItems;
};

typedef std::pair<int, int> ChanCmd;

struct IspModel {
    std::mutex lock;
    // Holds the last record set per channel and command; its length may be less than the record
    // size after ispSetRawText.
    std::map<ChanCmd, std::vector<unsigned char>> mapStored;
    std::map<ChanCmd, Dynamic> mapDynamic;
    std::map<int, std::vector<int>> mapDynamicOrder;  // per channel, in the order given
    std::map<int, unsigned int> mapDynamicCount;      // reported cmd_cnt when it differs from the list
    std::map<ChanCmd, int> mapItemsCount;             // reported items_cnt when it differs from the list
    std::map<std::tuple<int, int, int>, int> mapFailures;
    // The call log is a ring: a long run keeps its last calls, never all of them.
    std::deque<sim::IspCall> deqCalls;
    // A setting rather than state: ispReset empties the log but leaves this as it is.
    size_t nCallCapacity = sim::kDefaultLogCapacity;
    unsigned long long nCallsDropped = 0;
};

IspModel& model()
{
    static IspModel s_objModel;
    return s_objModel;
}

// Fewer bytes than an int read as 0, which covers the empty argument of a call logged with a null
// pointer.
int firstWord(const std::vector<unsigned char>& bytes)
{
    int v = 0;
    if (bytes.size() >= sizeof(v)) memcpy(&v, bytes.data(), sizeof(v));
    return v;
}

// The value goes into the first word and the rest of a longer record stays zero.
std::vector<unsigned char> wordRecord(int cmd, int value)
{
    std::vector<unsigned char> bytes(recordSize(cmd, IA_CMD_OPT_SET), 0);
    memcpy(bytes.data(), &value, sizeof(value));
    return bytes;
}

// Nearest listed item; the lower one when two are equally near.
int nearestItem(const std::vector<int>& items, int value)
{
    // The list must not be empty; the caller checks that. For items 10, 20, 30 and value 25, both
    // 20 and 30 are 5 away and 20 wins, in whatever order they are listed.
    int nBest = items[0];
    long long nBestGap = -1;
    for (int item : items) {
        // Widened before subtracting, since the gap between two extreme ints does not fit in an
        // int.
        long long gap = static_cast<long long>(item) - value;
        if (gap < 0) gap = -gap;
        if (nBestGap < 0 || gap < nBestGap || (gap == nBestGap && item < nBest)) {
            nBest = item;
            nBestGap = gap;
        }
    }
    return nBest;
}

// A stored record wins over the dynamic default, and a command with neither reads as zeros. The
// caller holds the model's lock.
int answerGet(IspModel& m, int channel, int cmd, unsigned char* arg, size_t size)
{
    if (IA_CMD_DYNAMIC_PARAMS_CMDS_GET == cmd) {
        ia_dynamic_cmd_list_st stList;
        memset(&stList, 0, sizeof(stList));
        const std::vector<int>& order = m.mapDynamicOrder[channel];
        size_t n = order.size() < size_t(IA_DYNAMIC_CMD_MAX) ? order.size() : size_t(IA_DYNAMIC_CMD_MAX);
        for (size_t i = 0; i < n; ++i) stList.cmd_list[i] = static_cast<u32>(order[i]);
        auto it = m.mapDynamicCount.find(channel);
        // The count is that of the full list even when the copied entries were cut at the maximum,
        // unless ispSetDynamicCount gave another.
        stList.cmd_cnt = it != m.mapDynamicCount.end() ? it->second : static_cast<u32>(order.size());
        memcpy(arg, &stList, sizeof(stList));
        return 0;
    }
    auto stored = m.mapStored.find(ChanCmd(channel, cmd));
    if (stored != m.mapStored.end()) {
        // Raw texts may be shorter than the record: only their own bytes are written.
        if (!stored->second.empty())
            memcpy(arg, stored->second.data(), stored->second.size() < size ? stored->second.size() : size);
        return 0;
    }
    memset(arg, 0, size);
    auto dyn = m.mapDynamic.find(ChanCmd(channel, cmd));
    // The default is one int, so it is given only for commands whose record is exactly that size.
    if (dyn != m.mapDynamic.end() && sizeof(int) == size) memcpy(arg, &dyn->second.nDefault, sizeof(int));
    return 0;
}

void answerRange(IspModel& m, int channel, int cmd, unsigned char* arg)
{
    ia_dynamic_params_attr_st stAttr;
    memset(&stAttr, 0, sizeof(stAttr));
    auto dyn = m.mapDynamic.find(ChanCmd(channel, cmd));
    if (dyn != m.mapDynamic.end()) {
        const Dynamic& d = dyn->second;
        stAttr.param_type = d.nParamType;
        stAttr.default_value = d.nDefault;
        if (!d.vecItems.empty()) {
            // Minimum and maximum are the first and last items as given, so they are the true
            // limits only for an ascending list.
            stAttr.min_value = d.vecItems.front();
            stAttr.max_value = d.vecItems.back();
        }
        size_t n = d.vecItems.size() < size_t(IA_DYNAMIC_ITEM_MAX) ? d.vecItems.size() : size_t(IA_DYNAMIC_ITEM_MAX);
        for (size_t i = 0; i < n; ++i) stAttr.item[i] = d.vecItems[i];
        stAttr.items_cnt = static_cast<int>(d.vecItems.size());
    }
    auto count = m.mapItemsCount.find(ChanCmd(channel, cmd));
    // Applied even without a dynamic entry, so a count can be reported over an otherwise zero
    // record.
    if (count != m.mapItemsCount.end()) stAttr.items_cnt = count->second;
    memcpy(arg, &stAttr, sizeof(stAttr));
}

int answer(IspModel& m, int channel, int cmd, int opt, unsigned char* arg, size_t size)
{
    // Nothing to read from or write to: the call is refused rather than faulting.
    if (nullptr == arg) return -1;
    switch (opt) {
        case IA_CMD_OPT_SET:
            m.mapStored[ChanCmd(channel, cmd)].assign(arg, arg + size);
            // The focus and light models take their own locks while this model's lock is held.
            // They must not call back into this model, or the thread would block on itself.
            sim::detail::focusSet(channel, cmd, firstWord(m.mapStored[ChanCmd(channel, cmd)]));
            sim::detail::lightOnSet(channel, cmd, arg, size);
            return 0;
        case IA_CMD_OPT_GET: {
            int nPosition = 0;
            // The live motor position goes ahead of the stored record, which holds only the last
            // value asked for.
            if (sizeof(int) == size && sim::detail::focusGet(channel, cmd, nPosition)) {
                memcpy(arg, &nPosition, sizeof(nPosition));
                return 0;
            }
            if (sim::detail::lightAnswersGet(channel, cmd, arg, size)) return 0;
            return answerGet(m, channel, cmd, arg, size);
        }
        case IA_CMD_OPT_GET_PARAM_RNAGE:
            answerRange(m, channel, cmd, arg);
            return 0;
        case IA_CMD_OPT_CORRECT_PARAM: {
            auto dyn = m.mapDynamic.find(ChanCmd(channel, cmd));
            // Without a list to correct against, the caller's value is left unchanged and the call
            // still succeeds.
            if (dyn != m.mapDynamic.end() && !dyn->second.vecItems.empty()) {
                int v;
                memcpy(&v, arg, sizeof(v));
                v = nearestItem(dyn->second.vecItems, v);
                memcpy(arg, &v, sizeof(v));
            }
            return 0;
        }
        case IA_CMD_OPT_GET_EXEC_STATUS:
            memset(arg, 0, sizeof(int));
            return 0;
        default:
            return -1;
    }
}

}  // namespace

// A non-null arg must point to at least recordSize bytes, even for reads, because the log copies
// that many before the call is answered.
int ia_ioctrl_v2(int channel, ia_cmd_e cmd, int opt, void* arg)
{
    int nCmd = static_cast<int>(cmd);
    size_t size = recordSize(nCmd, opt);
    unsigned char* pArg = static_cast<unsigned char*>(arg);
    sim::IspCall call{channel, nCmd, opt, {}, 0};
    // Copied before answering, so the log shows what the caller passed in and not what a read
    // wrote back.
    if (pArg) call.arg.assign(pArg, pArg + size);

    IspModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    auto failure = m.mapFailures.find(std::make_tuple(channel, nCmd, opt));
    // An injected result replaces the whole answer: nothing is stored, the focus and light models
    // hear nothing and the caller's buffer is untouched. The call is logged all the same.
    call.result = failure != m.mapFailures.end() ? failure->second : answer(m, channel, nCmd, opt, pArg, size);
    const int nResult = call.result;
    // With no room for any call the log stays empty, but the call still counts in ispCallsMade.
    if (0 == m.nCallCapacity) {
        ++m.nCallsDropped;
        return nResult;
    }
    if (m.deqCalls.size() >= m.nCallCapacity) {
        m.deqCalls.pop_front();
        ++m.nCallsDropped;
    }
    m.deqCalls.push_back(std::move(call));
    return nResult;
}

namespace sim {

int IspCall::value() const
{
    return firstWord(arg);
}

// Returns a copy, oldest call first, so later calls do not change it.
std::vector<IspCall> ispCalls()
{
    IspModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    return std::vector<IspCall>(m.deqCalls.begin(), m.deqCalls.end());
}

void clearIspCalls()
{
    IspModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    // Swapped out rather than cleared: the memory goes back too.
    std::deque<IspCall>().swap(m.deqCalls);
    m.nCallsDropped = 0;
    // Clearing the log also forgets the focus motions, so each channel's motor is back at its near
    // limit.
    detail::focusReset();
}

void setIspCallCapacity(size_t calls)
{
    IspModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    m.nCallCapacity = calls;
    // The oldest calls go first and count as dropped: with 5 held and a capacity of 2, three are
    // dropped and ispCallsMade still gives 5.
    while (m.deqCalls.size() > calls) {
        m.deqCalls.pop_front();
        ++m.nCallsDropped;
    }
}

size_t ispCallCapacity()
{
    IspModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.nCallCapacity;
}

unsigned long long ispCallsDropped()
{
    IspModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.nCallsDropped;
}

unsigned long long ispCallsMade()
{
    IspModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.nCallsDropped + m.deqCalls.size();
}

// Values, dynamic lists, count overrides, failures and the log go together, and the focus and
// light models are reset under the same lock.
void ispReset()
{
    IspModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    m.mapStored.clear();
    m.mapDynamic.clear();
    m.mapDynamicOrder.clear();
    m.mapDynamicCount.clear();
    m.mapItemsCount.clear();
    m.mapFailures.clear();
    std::deque<IspCall>().swap(m.deqCalls);
    m.nCallsDropped = 0;
    detail::focusReset();
    detail::lightOnIspReset();
}

// Has the effect of a set through ia_ioctrl_v2, but is not logged and ignores injected failures.
void ispSetValue(int channel, int cmd, int value)
{
    IspModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    m.mapStored[ChanCmd(channel, cmd)] = wordRecord(cmd, value);
    detail::focusSet(channel, cmd, value);
    const std::vector<unsigned char>& bytes = m.mapStored[ChanCmd(channel, cmd)];
    detail::lightOnSet(channel, cmd, bytes.data(), bytes.size());
}

// Reads the stored record only, so for the focus position it gives the last value set and not
// where the motor is; 0 when nothing was stored.
int ispValue(int channel, int cmd)
{
    IspModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    auto it = m.mapStored.find(ChanCmd(channel, cmd));
    return it != m.mapStored.end() ? firstWord(it->second) : 0;
}

void ispSetDynamic(int channel, int cmd, int defaultValue, const std::vector<int>& items, int paramType)
{
    IspModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    auto it = m.mapDynamic.find(ChanCmd(channel, cmd));
    if (it == m.mapDynamic.end()) {
        // Only a command new to the channel is added to the order. Setting it again replaces its
        // values and keeps its place, so the reported list has no duplicates.
        m.mapDynamicOrder[channel].push_back(cmd);
        it = m.mapDynamic.emplace(ChanCmd(channel, cmd), Dynamic()).first;
    }
    it->second.nDefault = defaultValue;
    it->second.nParamType = paramType;
    it->second.vecItems = items;
}

// Stays in force for every matching call until ispClearFail or ispReset. A result of 0 also
// counts: the call then reports success without doing anything.
void ispFail(int channel, int cmd, int opt, int result)
{
    IspModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    m.mapFailures[std::make_tuple(channel, cmd, opt)] = result;
}

void ispClearFail(int channel, int cmd, int opt)
{
    IspModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    m.mapFailures.erase(std::make_tuple(channel, cmd, opt));
}

void ispSetText(int channel, int cmd, const std::string& text)
{
    // Zero-filled, so the text is terminated and the rest of the record is blank.
    std::vector<unsigned char> bytes(recordSize(cmd, IA_CMD_OPT_GET), 0);
    // Cut to leave room for the terminator.
    size_t n = text.size() < bytes.size() - 1 ? text.size() : bytes.size() - 1;
    memcpy(bytes.data(), text.data(), n);
    IspModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    m.mapStored[ChanCmd(channel, cmd)] = bytes;
}

// Lets the reported count disagree with the list, and holds until ispReset even if the list grows
// later.
void ispSetDynamicCount(int channel, unsigned int cmdCnt)
{
    IspModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    m.mapDynamicCount[channel] = cmdCnt;
}

void ispSetItemsCount(int channel, int cmd, int itemsCnt)
{
    IspModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    m.mapItemsCount[ChanCmd(channel, cmd)] = itemsCnt;
}

void ispSetRawText(int channel, int cmd, const std::vector<unsigned char>& bytes)
{
    size_t size = recordSize(cmd, IA_CMD_OPT_GET);
    IspModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    // Longer input is cut to the record size; shorter input is kept unpadded, so a read leaves the
    // rest of the caller's buffer as it was.
    m.mapStored[ChanCmd(channel, cmd)].assign(bytes.begin(), bytes.size() < size ? bytes.end() : bytes.begin() + size);
}

}  // namespace sim
