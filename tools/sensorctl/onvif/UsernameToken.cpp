// Checking a UsernameToken: the user, the digest, the freshness of Created and exact replays.
#include "UsernameToken.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>

#include "Digest.h"
#include "Namespaces.h"
#include "core/BoundedFile.h"
#include "core/VisibleText.h"

namespace sensorctl::onvif {

// Loads the passwords from a users file and decides whether a request's UsernameToken is accepted.
// TokenChecker::check runs the cheap tests first (header, fields, digest type, Created, Nonce),
// then the limit on wrong passwords, then the digest, and last the replay check, so only tokens
// with a right password are remembered. Created is measured against the camera's clock, while the
// repeat and guessing windows use a steady clock that clock changes cannot shift. Both maps share
// one mutex, which the helpers lock themselves; check must not hold it when calling them.
std::optional<Users> readUsers(const std::string& p_strPath, std::string& p_strError)
{
    // Never blocks on a FIFO or a device, and never reads more than a users file holds. The rights are those of
    // the file that was read, not of whatever the path names after a swap.
    std::string strText;
    struct stat stInfo {};
    const std::string strProblem = readBoundedFile(p_strPath, kMaxUsersFileBytes, strText, &stInfo);
    // Fills p_strError and yields the nullopt to return. The text passed in follows the path
    // directly, so it brings its own ": " or " line N: ".
    const auto refuse = [&](const std::string& p_strWhat) {
        p_strError = "users file " + p_strPath + p_strWhat;
        return std::nullopt;
    };
    if (!strProblem.empty()) return refuse(": " + strProblem);
    if (0 != (stInfo.st_mode & (S_IRGRP | S_IROTH)))
        return refuse(
            ": readable by group or others; it holds passwords, so make it readable by its owner only "
            "(chmod 600)");
    if (0 != (stInfo.st_mode & (S_IWGRP | S_IWOTH)))
        return refuse(
            ": writable by group or others, who could add a user of their own; make it its owner's only "
            "(chmod 600)");
    // A file owned by root is accepted too, whichever user runs the program.
    if (stInfo.st_uid != geteuid() && 0 != stInfo.st_uid)
        return refuse(": owned by another user (uid " + std::to_string(stInfo.st_uid) +
                      "), who could add a user of their own; it must be yours");
    std::istringstream objIn(strText);
    Users objUsers;
    std::string strLine;
    int nLine = 0;
    while (std::getline(objIn, strLine)) {
        ++nLine;
        // Files with CRLF line ends would otherwise give every password a trailing '\r', and no
        // digest would match.
        if (!strLine.empty() && '\r' == strLine.back()) strLine.pop_back();
        if (strLine.empty() || '#' == strLine[0]) continue;
        const std::string strAt = " line " + std::to_string(nLine) + ": ";
        // The first colon splits the line, so "ann:a:b" is user ann with password "a:b"; a name
        // cannot contain a colon. Spaces are kept as part of the name or password.
        const std::size_t nColon = strLine.find(':');
        if (std::string::npos == nColon || 0 == nColon) return refuse(strAt + "not NAME:PASSWORD");
        const std::string strName = strLine.substr(0, nColon);
        if (nColon + 1 == strLine.size())
            return refuse(strAt + "user " + shownLine(strName) + " has an empty password, which anyone could give");
        // emplace() leaves an existing entry alone and reports false, which is how a duplicate
        // name is noticed.
        if (!objUsers.mapPasswords.emplace(strName, strLine.substr(nColon + 1)).second)
            return refuse(strAt + "user " + shownLine(strName) + " is named a second time; which password holds?");
    }
    // An empty Users makes TokenChecker::enabled() false, so a file of nothing but comments must
    // be an error here.
    if (objUsers.empty()) return refuse(": names no user");
    return objUsers;
}

std::optional<double> parseXsdDateTime(const std::string& p_strText)
{
    int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nSecond = 0, nUsed = 0;
    // %n stores how many characters were consumed and is not counted among the six conversions;
    // parsing of the fraction and zone goes on from there.
    if (6 != sscanf(p_strText.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &nYear, &nMonth, &nDay, &nHour, &nMinute, &nSecond,
                    &nUsed))
        return std::nullopt;
    // Second 60 is let through for leap seconds; timegm() carries it into the next minute.
    if (nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour > 23 || nMinute > 59 || nSecond > 60)
        return std::nullopt;
    std::size_t i = static_cast<std::size_t>(nUsed);
    double fFraction = 0;
    if (i < p_strText.size() && '.' == p_strText[i]) {
        double fScale = 0.1;
        // Each digit weighs a tenth of the one before: ".655" adds 0.6, 0.05 and 0.005.
        for (++i; i < p_strText.size() && isdigit(static_cast<unsigned char>(p_strText[i])); ++i, fScale /= 10)
            fFraction += (p_strText[i] - '0') * fScale;
    }
    int nOffset = 0;
    const std::string strZone = p_strText.substr(i);
    // A time without a zone is taken as UTC.
    if ("Z" == strZone || strZone.empty()) {
        nOffset = 0;
    } else {
        int nZoneHour = 0, nZoneMinute = 0;
        char cSign = 0;
        // The length check rejects anything after the minutes, since a zone like "+02:00" is
        // exactly six characters.
        if (3 != sscanf(strZone.c_str(), "%c%2d:%2d", &cSign, &nZoneHour, &nZoneMinute) || 6 != strZone.size() ||
            ('+' != cSign && '-' != cSign))
            return std::nullopt;
        nOffset = ('+' == cSign ? 1 : -1) * (nZoneHour * 3600 + nZoneMinute * 60);
    }
    struct tm stTime {};
    stTime.tm_year = nYear - 1900;
    stTime.tm_mon = nMonth - 1;
    stTime.tm_mday = nDay;
    stTime.tm_hour = nHour;
    stTime.tm_min = nMinute;
    stTime.tm_sec = nSecond;
    // timegm() reads the fields as UTC whatever the local time zone, then the offset is taken off:
    // 02:00:00+02:00 gives 02:00 minus 7200 s, which is 00:00 UTC.
    return static_cast<double>(timegm(&stTime)) - nOffset + fFraction;
}

std::string passwordDigest(const std::string& p_strNonceBytes, const std::string& p_strCreated,
                           const std::string& p_strPassword)
{
    // The nonce goes in as decoded bytes but Created as the very text received; reformatting it
    // would change the hash.
    const auto aDigest = sha1(p_strNonceBytes + p_strCreated + p_strPassword);
    return base64Encode(std::string(aDigest.begin(), aDigest.end()));
}

namespace {
// Every byte compared whatever the first difference, so the time of a refusal tells nothing of the digest.
bool sameInConstantTime(const std::string& p_strA, const std::string& p_strB)
{
    // A SHA-1 digest in Base64 is always 28 characters, so leaving early on the length reveals
    // nothing about its content.
    if (p_strA.size() != p_strB.size()) return false;
    unsigned char cDiffer = 0;
    for (std::size_t i = 0; i < p_strA.size(); ++i) cDiffer |= static_cast<unsigned char>(p_strA[i] ^ p_strB[i]);
    return 0 == cDiffer;
}
}  // namespace

TokenChecker::TokenChecker(Users p_objUsers, std::function<double()> p_fnSteadyNow)
    : m_objUsers(std::move(p_objUsers)), m_fnSteadyNow(std::move(p_fnSteadyNow))
{
    // Calling an empty std::function throws, so a missing clock is replaced once here.
    if (!m_fnSteadyNow)
        m_fnSteadyNow = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
}

// Called last by check, when the digest has already matched. It drops stale entries, then looks
// for the token, then applies the size limit, so a permitted repeat is still taken when the map is
// full.
std::string TokenChecker::takeOnce(const std::string& p_strToken, double p_fCreated, double p_fCameraNow)
{
    const double fNow = m_fnSteadyNow();
    std::lock_guard<std::mutex> objLock(m_objSeenGuard);
    // A token no longer fresh is refused by its Created anyway: it need not be remembered.
    for (auto it = m_mapSeen.begin(); it != m_mapSeen.end();)
        it = std::fabs(it->second.fCreated - p_fCameraNow) > kTokenFreshSeconds ? m_mapSeen.erase(it) : std::next(it);
    const auto itSeen = m_mapSeen.find(p_strToken);
    if (itSeen != m_mapSeen.end()) {
        // fFirst is not renewed by a repeat, so the window cannot be stretched: first taken at
        // 10.0, a copy at 10.8 passes and one at 11.2 is refused.
        if (fNow - itSeen->second.fFirst <= kTokenRepeatSeconds) return "";
        return "the UsernameToken was taken before (the same Nonce and Created): a request sent again is refused; "
               "each request needs a Nonce or Created of its own";
    }
    // The message says twice kTokenFreshSeconds because Created may lie that far on either side of
    // the camera's clock, a span of 10 s.
    if (m_mapSeen.size() >= kMaxFreshTokens)
        return "more than " + std::to_string(kMaxFreshTokens) + " requests within " +
               std::to_string(static_cast<int>(2 * kTokenFreshSeconds)) + " s; try again in a few seconds";
    m_mapSeen.emplace(p_strToken, Seen{p_fCreated, fNow});
    return "";
}

std::string TokenChecker::guessingRefusal(const std::string& p_strClient, double p_fNow)
{
    std::lock_guard<std::mutex> objLock(m_objSeenGuard);
    const auto it = m_mapGuesses.find(p_strClient);
    if (it == m_mapGuesses.end()) return "";
    // The window is fixed from the first wrong password and does not slide: started at 100, it has
    // 30 s left at 130 and is dropped at 160, which gives the client a new count.
    const double fLeft = it->second.fWindowStart + kWrongPasswordWindowSeconds - p_fNow;
    if (fLeft <= 0) {
        m_mapGuesses.erase(it);
        return "";
    }
    if (it->second.nWrong < kMaxWrongPasswords) return "";
    return "more than " + std::to_string(kMaxWrongPasswords) + " wrong passwords from " +
           (p_strClient.empty() ? std::string("this client") : p_strClient) + " within " +
           std::to_string(static_cast<int>(kWrongPasswordWindowSeconds)) + " s; try again in " +
           std::to_string(static_cast<int>(std::ceil(fLeft))) + " s";
}

// check calls guessingRefusal first with the same time, which drops this client's ended window, so
// the count goes to a current one. A correct password does not reset it.
void TokenChecker::countWrongPassword(const std::string& p_strClient, double p_fNow)
{
    std::lock_guard<std::mutex> objLock(m_objSeenGuard);
    auto it = m_mapGuesses.find(p_strClient);
    if (it == m_mapGuesses.end()) {
        // Bounded however many addresses guess: ended windows go first, then the oldest.
        for (auto itOld = m_mapGuesses.begin(); itOld != m_mapGuesses.end();)
            itOld = itOld->second.fWindowStart + kWrongPasswordWindowSeconds <= p_fNow ? m_mapGuesses.erase(itOld)
                                                                                       : std::next(itOld);
        // Evicting one entry before the insert keeps the map at kMaxGuessingClients or fewer; the
        // evicted client starts again from zero.
        if (m_mapGuesses.size() >= kMaxGuessingClients)
            m_mapGuesses.erase(std::min_element(
                m_mapGuesses.begin(), m_mapGuesses.end(),
                [](const auto& a, const auto& b) { return a.second.fWindowStart < b.second.fWindowStart; }));
        // Starts at zero because the increment below counts this first wrong password as well.
        it = m_mapGuesses.emplace(p_strClient, Guesses{p_fNow, 0}).first;
    }
    ++it->second.nWrong;
}

std::string TokenChecker::check(const std::vector<SoapElement>& p_vecHeaders, double p_fCameraNow,
                                const std::string& p_strClient)
{
    const SoapElement* pSecurity = nullptr;
    for (const SoapElement& objBlock : p_vecHeaders)
        if ("Security" == objBlock.strName && ns::kSecurity == objBlock.strNs) pSecurity = &objBlock;
    if (!pSecurity) return "the request carries no WS-Security header; this camera needs a UsernameToken";
    const SoapElement* pToken = pSecurity->child(ns::kSecurity, "UsernameToken");
    if (!pToken) return "the WS-Security header carries no UsernameToken";
    const SoapElement* pUser = pToken->child(ns::kSecurity, "Username");
    const SoapElement* pPassword = pToken->child(ns::kSecurity, "Password");
    const SoapElement* pNonce = pToken->child(ns::kSecurity, "Nonce");
    const SoapElement* pCreated = pToken->child(ns::kSecurityUtility, "Created");
    // All four are dereferenced below, so this must come before any use of them.
    if (!pUser || !pPassword || !pNonce || !pCreated)
        return "the UsernameToken lacks its Username, Password, Nonce or Created";
    const std::string* pType = pPassword->attribute("Type");
    if (!pType || ns::kPasswordDigest != *pType)
        return "the UsernameToken's password is not a PasswordDigest; this camera takes no password in the clear";
    const auto optCreated = parseXsdDateTime(pCreated->strText);
    if (!optCreated) return "the UsernameToken's Created '" + pCreated->strText + "' is not a date and time";
    // Tested before the password, so a client whose clock is off learns the cause, and its stale
    // tokens neither cost a hash nor count as wrong passwords.
    if (std::fabs(*optCreated - p_fCameraNow) > kTokenFreshSeconds)
        return "the UsernameToken's Created " + pCreated->strText + " is more than " +
               std::to_string(static_cast<int>(kTokenFreshSeconds)) +
               " s from the camera's clock (read it with GetSystemDateAndTime)";
    const auto optNonce = base64Decode(pNonce->strText);
    if (!optNonce || optNonce->empty()) return "the UsernameToken's Nonce is not Base64";
    // One reading serves both the limit and the count, so they agree on which window applies.
    const double fSteadyNow = m_fnSteadyNow();
    const std::string strGuessing = guessingRefusal(p_strClient, fSteadyNow);
    // Returning before the digest is computed is what spares the hash; even a correct password is
    // refused until the window ends.
    if (!strGuessing.empty()) return strGuessing;
    const auto itUser = m_objUsers.mapPasswords.find(pUser->strText);
    // One answer, after the same work, for an unknown user and a wrong password, so that names cannot be probed.
    const bool bKnown = itUser != m_objUsers.mapPasswords.end();
    const std::string strExpected = passwordDigest(*optNonce, pCreated->strText, bKnown ? itUser->second : "");
    // The !bKnown test is needed: an unknown name is hashed with an empty password, so a client
    // that did the same would match. It stands second so that the comparison runs in both cases.
    if (!sameInConstantTime(strExpected, pPassword->strText) || !bKnown) {
        countWrongPassword(p_strClient, fSteadyNow);
        return "the user name or password is wrong";
    }
    // The key uses the decoded nonce, the same bytes the digest covers. Created is passed as a
    // number too, for dropping the entry once it is stale.
    return takeOnce(pUser->strText + '\n' + *optNonce + '\n' + pCreated->strText, *optCreated, p_fCameraNow);
}

}  // namespace sensorctl::onvif
