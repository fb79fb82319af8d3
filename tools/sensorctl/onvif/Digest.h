// SHA-1 and Base64, which the password digest of a UsernameToken is made of.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace sensorctl::onvif {

std::array<unsigned char, 20> sha1(const std::string& p_strBytes);
std::string base64Encode(const std::string& p_strBytes);
// nullopt when the text is not Base64 (whitespace is skipped; padding optional).
std::optional<std::string> base64Decode(const std::string& p_strText);

}  // namespace sensorctl::onvif
