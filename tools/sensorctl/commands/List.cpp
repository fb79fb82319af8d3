// list [--all]: every key of the current scheme with its style facts, the way v4l2-ctl -L lists controls, under
// the style's tabs in their order.
#include <algorithm>
#include <map>

#include "core/Command.h"
#include "core/Console.h"
#include "core/ExitCodes.h"
#include "core/Params.h"

namespace sensorctl {
namespace {

// A menu's value with its item's label: "1 (Horizontal)".
std::string valueText(const nlohmann::json& p_jEntry)
{
    const int nValue = p_jEntry["value"].get<int>();
    std::string strText = std::to_string(nValue);
    // The value is compared with each item's own index, not its position in the list. A value that
    // no item has stays a bare number, as does one of an entry without items.
    if (p_jEntry.contains("items"))
        for (const auto& jItem : p_jEntry["items"])
            if (jItem["index"].get<int>() == nValue) strText += " (" + jItem["label"].get<std::string>() + ")";
    return strText;
}

// Column widths in bytes, starting at 0 and only growing, so an empty list leaves them all at 0.
struct Columns {
    size_t nName = 0, nLabel = 0, nType = 0, nValue = 0;
};

// The widths the longest entry needs, so that a long name shifts no column.
Columns columnsFor(const nlohmann::json& p_jList)
{
    Columns st;
    for (const auto& jEntry : p_jList) {
        st.nName = std::max(st.nName, jEntry["name"].get<std::string>().size());
        // A missing label or type counts as "-", the same text that printEntry() puts in its
        // place.
        st.nLabel = std::max(st.nLabel, jEntry.value("label", std::string("-")).size());
        st.nType = std::max(st.nType, jEntry.value("type", std::string("-")).size());
        // Measures the text as printed, label included: "1 (Horizontal)" needs 14 places, not 1.
        st.nValue = std::max(st.nValue, valueText(jEntry).size());
    }
    return st;
}

void printEntry(const nlohmann::json& p_jEntry, const Columns& p_stColumns)
{
    std::string strRange;
    // Either bound may be missing: a minimum of 0 alone gives "0..", a maximum of 100 alone
    // "..100", both "0..100".
    if (p_jEntry.contains("min") || p_jEntry.contains("max"))
        strRange = (p_jEntry.contains("min") ? std::to_string(p_jEntry["min"].get<long>()) : "") + ".." +
                   (p_jEntry.contains("max") ? std::to_string(p_jEntry["max"].get<long>()) : "");
    std::string strFlags;
    // Every entry must carry "flags", if only as an empty array: operator[] on a const json object
    // does not create a missing key, and its behaviour is then undefined.
    for (const auto& jFlag : p_jEntry["flags"]) strFlags += (strFlags.empty() ? "" : ",") + jFlag.get<std::string>();
    // Puts items and rules under the type column: 6 places for the key, then name and label, each
    // column followed by a space. With a name width of 14 and a label width of 10 that is 33. It
    // has to follow the format string below.
    const int nIndent = static_cast<int>(6 + 1 + p_stColumns.nName + 1 + p_stColumns.nLabel + 1);
    // Each * takes its width from an int argument, hence the casts from size_t. The value is
    // padded too, so that the ranges after it line up.
    say("%6u %-*s %-*s %-*s value=%-*s", p_jEntry["key"].get<unsigned>(), static_cast<int>(p_stColumns.nName),
        p_jEntry["name"].get<std::string>().c_str(), static_cast<int>(p_stColumns.nLabel),
        p_jEntry.value("label", std::string("-")).c_str(), static_cast<int>(p_stColumns.nType),
        p_jEntry.value("type", std::string("-")).c_str(), static_cast<int>(p_stColumns.nValue),
        valueText(p_jEntry).c_str());
    if (!strRange.empty()) say(" %s", strRange.c_str());
    if (p_jEntry.contains("default")) say(" default=%ld", p_jEntry["default"].get<long>());
    if (!strFlags.empty()) say(" flags=%s", strFlags.c_str());
    say("\n");
    if (p_jEntry.contains("items"))
        for (const auto& jItem : p_jEntry["items"])
            say("%*s%d: %s\n", nIndent, "", jItem["index"].get<int>(), jItem["label"].get<std::string>().c_str());
    if (p_jEntry.contains("rule")) say("%*srule: %s\n", nIndent, "", p_jEntry["rule"].get<std::string>().c_str());
}

// The entries under their tabs, in the style's tab order; keys whose element the adjustment removed, and keys
// without one, last.
void printByTab(const nlohmann::json& p_jList, const Style& p_objStyle)
{
    // Measured over the whole list and not per tab, so the columns line up across all groups.
    const Columns stColumns = columnsFor(p_jList);
    std::vector<std::pair<std::string, std::string>> vecTabs;  // key, heading
    for (const StyleTab& stTab : p_objStyle.tabs()) vecTabs.emplace_back(stTab.strKey, stTab.strLabel);
    // The map sorts by tab key, so it serves only for lookup; the order of the output comes from
    // vecTabs.
    std::map<std::string, std::vector<const nlohmann::json*>> mapByTab;
    for (const auto& jEntry : p_jList) {
        const auto& jFlags = jEntry["flags"];
        const bool bRemoved = std::find(jFlags.begin(), jFlags.end(), "removed") != jFlags.end();
        // Tab keys are style names; the two groups without a tab use names no style key can have.
        const std::string strTab = jEntry.value("tab", std::string(bRemoved ? " removed" : " none"));
        // A group that the style does not declare is added once, at its first entry, and so comes
        // after all the style's own tabs.
        if (std::none_of(vecTabs.begin(), vecTabs.end(), [&](const auto& t) { return t.first == strTab; }))
            vecTabs.emplace_back(strTab, bRemoved ? "Removed by the adjusted style" : "Without a style element");
        // Points into p_jList, which must stay unchanged until the printing below is done.
        mapByTab[strTab].push_back(&jEntry);
    }
    bool bFirst = true;
    for (const auto& objTab : vecTabs) {
        const auto it = mapByTab.find(objTab.first);
        // A tab without entries gets no heading. bFirst changes only after a heading is printed,
        // so empty tabs at the start cause no blank line either.
        if (it == mapByTab.end()) continue;
        say("%s%s\n", bFirst ? "" : "\n", objTab.second.c_str());
        bFirst = false;
        for (const nlohmann::json* pEntry : it->second) printEntry(*pEntry, stColumns);
    }
}

CommandRun setup(CLI::App& p_objSub)
{
    // Shared with the lambda, since the flag is parsed after setup() has returned.
    auto pAll = std::make_shared<bool>(false);
    p_objSub.add_flag("--all", *pAll, "also the hidden elements");
    return [pAll](Context& p_objContext) {
        const Style& objStyle = p_objContext.adjustedStyle();
        // JSON prints this list as it comes, flat; only the text output groups it by tab.
        const nlohmann::json jList = listParameters(p_objContext.session(), p_objContext.channel(), objStyle, *pAll);
        if (p_objContext.json())
            p_objContext.printJson(jList);
        else
            printByTab(jList, objStyle);
        return kExitOk;
    };
}

}  // namespace

SENSORCTL_COMMAND({"list",
                   "every key of the current scheme under the style's tabs: number, name, label, type, value, "
                   "range or items, default, flags",
                   setup, CommandSpec::kEverywhere, CommandSpec::kReadsFlash});

}  // namespace sensorctl
