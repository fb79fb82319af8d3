// WS-Security UsernameToken with PasswordDigest, checked against the users file and the camera's clock.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "SoapTree.h"

namespace sensorctl::onvif {

// Seconds a token's Created may lie before or after the camera's clock. Clients that read the camera's time
// first are within a second of it.
constexpr double kTokenFreshSeconds = 5.0;

// NAME:PASSWORD per line. The digest needs the password itself, so the file is refused unless only its owner
// can read and write it; only a regular file of at most kMaxUsersFileBytes is read. Blank lines and lines
// starting with '#' are skipped.
constexpr std::size_t kMaxUsersFileBytes = 64 * 1024;
struct Users {
    std::map<std::string, std::string> mapPasswords;
    bool empty() const { return mapPasswords.empty(); }
};
// Reads a users file; nullopt with the reason (the file, the line, what is wrong) in p_strError.
std::optional<Users> readUsers(const std::string& p_strPath, std::string& p_strError);

// "2026-12-31T22:43:11.655Z" or "...+00:00" as seconds since the epoch; nullopt when it is no such time.
std::optional<double> parseXsdDateTime(const std::string& p_strText);

// Password = Base64(SHA-1(nonce bytes + Created + password)).
std::string passwordDigest(const std::string& p_strNonceBytes, const std::string& p_strCreated,
                           const std::string& p_strPassword);

class TokenChecker {
public:
    explicit TokenChecker(Users p_objUsers) : m_objUsers(std::move(p_objUsers)) {}
    bool enabled() const { return !m_objUsers.empty(); }

    // "" when the headers carry a valid, fresh token of a known user; else why not. p_fCameraNow is the camera's
    // clock in seconds since the epoch. A token seen before is taken again while fresh: libonvif seeds its nonce
    // with the second and stamps Created to the millisecond, so requests it makes within one millisecond carry the
    // very same token; the freshness window is what bounds a replay.
    std::string check(const std::vector<SoapElement>& p_vecHeaders, double p_fCameraNow);

private:
    Users m_objUsers;
};

}  // namespace sensorctl::onvif
