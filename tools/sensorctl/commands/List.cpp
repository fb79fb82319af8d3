// list [--all]: every key of the current scheme with its style facts, the way v4l2-ctl -L lists controls.
#include "core/Command.h"
#include "core/Console.h"
#include "core/ExitCodes.h"
#include "core/Params.h"

namespace sensorctl {
namespace {

// Prints one entry of listParameters. Key, name, value and flags must be present; label and type
// fall back to "-", and range, default and items are printed only if the entry has them.
void printEntry(const nlohmann::json& p_jEntry)
{
    std::string strRange;
    // Either bound may be missing: 0 and 100 give "0..100", a minimum alone gives "0..", a maximum
    // alone "..100".
    if (p_jEntry.contains("min") || p_jEntry.contains("max"))
        strRange = (p_jEntry.contains("min") ? std::to_string(p_jEntry["min"].get<long>()) : "") + ".." +
                   (p_jEntry.contains("max") ? std::to_string(p_jEntry["max"].get<long>()) : "");
    std::string strFlags;
    for (const auto& jFlag : p_jEntry["flags"]) strFlags += (strFlags.empty() ? "" : ",") + jFlag.get<std::string>();
    // No newline yet: range, default and flags follow on the same line, and the newline is printed
    // after them.
    say("%6u %-30s %-22s %-7s value=%-6d", p_jEntry["key"].get<unsigned>(), p_jEntry["name"].get<std::string>().c_str(),
        p_jEntry.value("label", std::string("-")).c_str(), p_jEntry.value("type", std::string("-")).c_str(),
        p_jEntry["value"].get<int>());
    if (!strRange.empty()) say(" %s", strRange.c_str());
    if (p_jEntry.contains("default")) say(" default=%ld", p_jEntry["default"].get<long>());
    if (!strFlags.empty()) say(" flags=%s", strFlags.c_str());
    say("\n");
    // The 38 blanks are the width of the columns before the label (6 for the key, 30 for the name
    // and a space after each), so the items line up under the label.
    if (p_jEntry.contains("items"))
        for (const auto& jItem : p_jEntry["items"])
            say("%38s%d: %s\n", "", jItem["index"].get<int>(), jItem["label"].get<std::string>().c_str());
}

CommandRun setup(CLI::App& p_objSub)
{
    auto pAll = std::make_shared<bool>(false);
    p_objSub.add_flag("--all", *pAll, "also the hidden elements");
    // pAll is read when the command runs, after parsing has set it; it stays false without --all.
    return [pAll](Context& p_objContext) {
        const nlohmann::json jList = listParameters(p_objContext.controller(), p_objContext.adjustedStyle(), *pAll);
        if (p_objContext.json()) {
            p_objContext.printJson(jList);
        } else {
            // Text and JSON come from the same list, so --all affects both in the same way.
            for (const auto& jEntry : jList) printEntry(jEntry);
        }
        return kExitOk;
    };
}

}  // namespace

SENSORCTL_COMMAND({"list",
                   "every key of the current scheme: number, name, label, type, value, range or items, "
                   "default, flags",
                   setup});

}  // namespace sensorctl
