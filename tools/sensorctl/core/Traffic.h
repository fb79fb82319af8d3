// What the simulated camera saw: ISP calls and video-module notices, as text lines and JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim/Sim.h"

namespace sensorctl {

// "set", "get", "range", "correct", "status" for the ISP call's option; "optN" beyond them.
std::string ispOptionName(int p_nOpt);
// "34 (KEY_BRIGHTNESS)": the command and the constant that sends it, when a key does.
std::string ispCommandText(int p_nCmd);

// "ch1 set 34 KEY_BRIGHTNESS = 70 -> 0": 1-based channel, option, command and the constant of the key catalogue
// that sends it (when one does), the first 32-bit word of the argument, the result
std::string ispCallText(const sim::IspCall& p_stCall);
nlohmann::json ispCallJson(const sim::IspCall& p_stCall);  // {channel, cmd, name, opt, value, result}
std::string noticeText(const sim::VideoModule::Notice& p_stNotice);
nlohmann::json noticeJson(const sim::VideoModule::Notice& p_stNotice);  // {channel, key, name, value}

// The calls since the last clear, and clears them.
std::vector<sim::IspCall> takeIspCalls();

}  // namespace sensorctl
