// status: the channel's effective state and the scheme the sensor pass would choose now, with the reason.
#include "core/Command.h"
#include "core/Console.h"
#include "core/ExitCodes.h"
#include "core/Params.h"

namespace sensorctl {
namespace {

// Strings come out bare, where dump() would put them in quotes. Numbers, arrays and objects do go
// through dump(), so 34 prints as 34 and an object as compact JSON.
std::string text(const nlohmann::json& p_jValue)
{
    if (p_jValue.is_null()) return "-";
    if (p_jValue.is_string()) return p_jValue.get<std::string>();
    if (p_jValue.is_boolean()) return p_jValue.get<bool>() ? "yes" : "no";
    return p_jValue.dump();
}

// Each key read here has to be present: operator[] on a const json does not insert a missing one,
// and reading an absent key is undefined. The flags read with get<bool>() must also be real
// booleans, since a null there throws, while fields passed through text() may be null and print as
// "-".
void printStatus(const nlohmann::json& j)
{
    say("device        %s: type %s (%s), hardware %s / %s\n", text(j["device"]).c_str(), text(j["device_type"]).c_str(),
        text(j["device_type_name"]).c_str(), text(j["hardware_model"]).c_str(), text(j["hardware_code"]).c_str());
    // The library's own number is shown only where it differs: channel 1 with camera_id 0 adds "
    // (the library's channel 0)", while equal numbers add nothing.
    say("channel       %s of %s%s, module %s %s\n", text(j["channel"]).c_str(), text(j["channels"]).c_str(),
        j["camera_id"] == j["channel"] ? "" : (" (the library's channel " + text(j["camera_id"]) + ")").c_str(),
        text(j["module_id"]).c_str(), text(j["detail"]).c_str());
    say("thermal       %s   lens id %s   light type %s   zoom ratio %s\n", text(j["thermal"]).c_str(),
        text(j["lens_id"]).c_str(), text(j["light_type"]).c_str(), text(j["zoom_ratio"]).c_str());
    say("initialised   %s\n", text(j["initialised"]).c_str());
    say("scheme        %s of %s user schemes; scheme mode %s (%s); automatic switching %s\n", text(j["scheme"]).c_str(),
        text(j["schemes"]).c_str(), text(j["mode"]).c_str(), text(j["mode_value"]).c_str(),
        j["auto_switch"].get<bool>() ? "on" : "off");
    // A window that can never match is still listed, with its mark, and an empty list prints no
    // rows.
    for (const auto& jWindow : j["windows"])
        say("  window %s   %s-%s%s\n", text(jWindow["scheme"]).c_str(), text(jWindow["start"]).c_str(),
            text(jWindow["end"]).c_str(), jWindow["valid"].get<bool>() ? "" : " (never matches)");
    say("day/night     %s\n", text(j["day_night"]).c_str());
    say("would choose  scheme %s: %s%s\n", text(j["would_choose"]).c_str(), text(j["reason"]).c_str(),
        j["lpr_regime"].get<bool>() ? " [LPR regime]" : "");
    say("clock         %s (%s)\n", text(j["clock"]).c_str(), j["clock_fixed"].get<bool>() ? "simulated" : "real");
}

// The command has no options of its own, so the parser argument stays unused. The status is read
// once and then printed in one of the two forms.
CommandRun setup(CLI::App&)
{
    return [](Context& p_objContext) {
        const nlohmann::json jStatus = status(p_objContext.session(), p_objContext.channel());
        if (p_objContext.json())
            p_objContext.printJson(jStatus);
        else
            printStatus(jStatus);
        return kExitOk;
    };
}

}  // namespace

SENSORCTL_COMMAND({"status",
                   "the effective state: device, channel, scheme and mode, windows, day/night, the scheme "
                   "the sensor pass would choose now and why",
                   setup, CommandSpec::kEverywhere, CommandSpec::kReadsFlash});

}  // namespace sensorctl
