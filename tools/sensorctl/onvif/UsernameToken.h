// WS-Security UsernameToken with PasswordDigest, checked against the users file and the camera's clock.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "SoapTree.h"

namespace sensorctl::onvif {

// Seconds a token's Created may lie before or after the camera's clock. Clients that read the camera's time
// first are within a second of it.
constexpr double kTokenFreshSeconds = 5.0;
// Fresh tokens remembered to refuse their replay: only valid tokens are kept, so only a user can fill it, at
// hundreds of requests a second.
constexpr std::size_t kMaxFreshTokens = 4096;
// Seconds after its first use that a token is taken again: libonvif stamps Created to the millisecond and sends
// one nonce for every request of a second, so requests it makes within one millisecond carry the very same
// token, and they arrive a few milliseconds apart. A copy sent later is a replay.
constexpr double kTokenRepeatSeconds = 1.0;
// Wrong passwords one client address may send in a window before its tokens are refused unchecked until the
// window ends: a guess costs the server one hash, so unthrottled a client tried thousands a second. Counted per
// address, not per user, so that a guesser cannot lock a user out from elsewhere.
constexpr int kMaxWrongPasswords = 10;
constexpr double kWrongPasswordWindowSeconds = 60.0;
constexpr std::size_t kMaxGuessingClients = 1024;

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
    // p_fnSteadyNow: seconds on a clock that only goes forward, for the repeat window (steady_clock unless a test
    // gives its own).
    explicit TokenChecker(Users p_objUsers, std::function<double()> p_fnSteadyNow = {});
    bool enabled() const { return !m_objUsers.empty(); }

    // "" when the headers carry a valid, fresh token of a known user, new or first taken less than
    // kTokenRepeatSeconds ago; else why not. p_fCameraNow is the camera's clock in seconds since the epoch. A
    // token is its user, Nonce and Created together. p_strClient: the address the request came from, for the
    // count of its wrong passwords. Safe from several threads.
    std::string check(const std::vector<SoapElement>& p_vecHeaders, double p_fCameraNow,
                      const std::string& p_strClient = "");

private:
    // "" while the client may still guess, else why its token is not checked.
    std::string guessingRefusal(const std::string& p_strClient, double p_fNow);
    void countWrongPassword(const std::string& p_strClient, double p_fNow);

    // "" when the token is new (and now remembered), else why it is refused.
    std::string takeOnce(const std::string& p_strToken, double p_fCreated, double p_fCameraNow);

    struct Seen {
        double fCreated;  // camera clock
        double fFirst;    // steady clock
    };
    Users m_objUsers;
    std::function<double()> m_fnSteadyNow;
    std::mutex m_objSeenGuard;
    std::map<std::string, Seen> m_mapSeen;  // user, nonce and Created, while fresh
    struct Guesses {
        double fWindowStart;  // steady clock
        int nWrong;
    };
    std::map<std::string, Guesses> m_mapGuesses;  // client address -> its wrong passwords (m_objSeenGuard)
};

}  // namespace sensorctl::onvif
