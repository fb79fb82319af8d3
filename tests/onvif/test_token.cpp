// UsernameToken checks: every token the real clients sent verifies, with one client's reused nonces; stale,
// future, wrong and replayed tokens are refused; the users file is read only when private.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "OnvifFixture.h"
#include "core/TempRoot.h"
#include "onvif/Namespaces.h"
#include "onvif/SoapTree.h"
#include "onvif/UsernameToken.h"

using namespace sensorctl::onvif;
using onvif_test::captures;

namespace {

// The only account the tests' checkers know: a token for another name, such as root, must fail as
// an unknown user even with this password.
Users admin()
{
    Users objUsers;
    objUsers.mapPasswords["admin"] = "secret";
    return objUsers;
}

// The Created text of a request's token, "" when it carries none with a user name.
std::string createdOf(const SoapRequest& p_stRequest)
{
    // A request may carry header blocks that are not WS-Security, so the search goes on past them.
    // The first token with a non-empty user name and a Created element decides. An empty Created
    // gives the same "" as no token, and the callers skip both.
    for (const SoapElement& objBlock : p_stRequest.vecHeaders) {
        const SoapElement* pToken = objBlock.child(ns::kSecurity, "UsernameToken");
        if (!pToken) continue;
        const SoapElement* pUser = pToken->child(ns::kSecurity, "Username");
        const SoapElement* pCreated = pToken->child(ns::kSecurityUtility, "Created");
        if (pUser && !pUser->strText.empty() && pCreated) return pCreated->strText;
    }
    return "";
}

}  // namespace

TEST(TokenTest, EveryCapturedClientTokenVerifiesInOrder)
{
    for (const char* szRun : {"agsh-auth", "libonvif-auth", "onvif-util", "zeep-auth", "node-onvif-auth"}) {
        // A new checker for each client run starts with an empty replay memory, so one client's
        // tokens are not held against another's. Within a run the same checker sees the requests
        // in captured order, which is what puts reused nonces to the test.
        TokenChecker objChecker(admin());
        int nChecked = 0;
        for (const auto& stCapture : captures(szRun)) {
            const SoapRequest stRequest = readSoap(stCapture.strBody);
            const std::string strCreated = createdOf(stRequest);
            // Clients also send requests without a token; those have no Created to set the clock
            // by.
            if (strCreated.empty()) continue;
            ++nChecked;
            // The camera's clock as the client saw it: half a second after Created.
            EXPECT_EQ("", objChecker.check(stRequest.vecHeaders, *parseXsdDateTime(strCreated) + 0.5))
                << stCapture.strFile;
        }
        // Without this count a run whose captures held no token would pass with nothing verified.
        EXPECT_GT(nChecked, 0) << szRun;
    }
}

TEST(TokenTest, AWrongPasswordFromARealClientIsRefused)
{
    TokenChecker objChecker(admin());
    for (const auto& stCapture : captures("agsh-badpass")) {
        const SoapRequest stRequest = readSoap(stCapture.strBody);
        const std::string strCreated = createdOf(stRequest);
        if (strCreated.empty()) continue;
        // The clock is set to Created itself, an age of 0 s, so staleness cannot be the reason for
        // the refusal. The whole text is compared, which leaves the password as the one cause
        // accepted here.
        EXPECT_EQ("the user name or password is wrong",
                  objChecker.check(stRequest.vecHeaders, *parseXsdDateTime(strCreated)))
            << stCapture.strFile;
    }
}

TEST(TokenTest, FreshnessUserPasswordTypeAndReplay)
{
    // The token's third argument shifts its Created in seconds against the camera's clock fNow.
    // The table brackets the limit from both sides: -4 is accepted, while -6 and 6 are refused.
    onvif_test::OnvifCamera objCamera("plain", "admin:secret");
    const auto headersOf = [](const std::string& p_strHeader) {
        return readSoap(onvif_test::OnvifCamera::envelope("<x/>", p_strHeader)).vecHeaders;
    };
    // Each refusal is matched by a part of its text, so a case passes only when it is refused for
    // its own reason and not by an earlier check.
    const struct {
        const char* szCase;
        std::string strHeader;
        const char* szRefusal;  // a part of the refusal; "" = accepted
    } aCases[] = {
        {"fresh", objCamera.token("admin", "secret"), ""},
        {"a little behind", objCamera.token("admin", "secret", -4), ""},
        {"stale", objCamera.token("admin", "secret", -6), "from the camera's clock"},
        {"from the future", objCamera.token("admin", "secret", 6), "from the camera's clock"},
        {"wrong password", objCamera.token("admin", "guess"), "user name or password is wrong"},
        {"unknown user", objCamera.token("root", "secret"), "user name or password is wrong"},
        {"no header", "", "carries no WS-Security header"},
        {"password in the clear",
         "<wsse:Security "
         "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\" "
         "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">"
         "<wsse:UsernameToken><wsse:Username>admin</wsse:Username><wsse:Password>secret</wsse:Password>"
         "<wsse:Nonce>bm9uY2U=</wsse:Nonce><wsu:Created>2027-01-01T00:00:00Z</wsu:Created></wsse:UsernameToken>"
         "</wsse:Security>",
         "not a PasswordDigest"},
    };
    // The checker gets two clocks: fNow, passed with each call, is compared with Created, while
    // this steady one measures the time between uses of a token. The lambda holds a reference, so
    // the test moves time by changing the variable.
    double fSteady = 0;
    TokenChecker objChecker(admin(), [&fSteady] { return fSteady; });
    for (const auto& stCase : aCases) {
        const std::string strRefusal = objChecker.check(headersOf(stCase.strHeader), objCamera.fNow);
        // A first character of 0 means the expected text is empty, which stands for acceptance.
        if (0 == *stCase.szRefusal)
            EXPECT_EQ("", strRefusal) << stCase.szCase;
        else
            EXPECT_NE(std::string::npos, strRefusal.find(stCase.szRefusal)) << stCase.szCase << ": " << strRefusal;
    }

    // libonvif sends the same token for its requests within a millisecond, a few milliseconds apart; a copy sent
    // later is a replay, refused while fresh and then for its Created. Its one nonce with a new Created is a new
    // token.
    const std::string strToken = objCamera.token("admin", "secret", 0, "same-nonce");
    // The first use puts the token into the checker's memory; the four checks after it depend on
    // this one and on their order.
    EXPECT_EQ("", objChecker.check(headersOf(strToken), objCamera.fNow));
    fSteady += 0.005;
    EXPECT_EQ("", objChecker.check(headersOf(strToken), objCamera.fNow));
    // Counted from the first use, kTokenRepeatSeconds + 0.005 s have now passed, so the time for
    // repeats is over. The camera's clock below moves by 1 s only, which keeps the token fresh and
    // leaves the replay check as the one that refuses it.
    fSteady += kTokenRepeatSeconds;
    EXPECT_NE(std::string::npos,
              objChecker.check(headersOf(strToken), objCamera.fNow + 1).find("a request sent again is refused"));
    // Created lies 1 s ahead of the clock here, still within the limit. Refusing by nonce alone
    // would fail this line and lock out a client that keeps one nonce.
    EXPECT_EQ("", objChecker.check(headersOf(objCamera.token("admin", "secret", 1, "same-nonce")), objCamera.fNow));
    // At fNow + 6 the token's Created is 6 s old, so the refusal now names the clock and no longer
    // the repeated request.
    EXPECT_NE(std::string::npos,
              objChecker.check(headersOf(strToken), objCamera.fNow + 6).find("from the camera's clock"));
}

TEST(TokenTest, TheTokensRememberedAgainstReplayAreBounded)
{
    onvif_test::OnvifCamera objCamera("plain");
    TokenChecker objChecker(admin());
    // Builds a correctly signed token for the nonce and checks it at the camera's present time, so
    // a refusal in this test comes from the memory limit and not from the password.
    const auto check = [&](const std::string& p_strNonce, double p_fSkew) {
        const std::string strHeader = objCamera.token("admin", "secret", p_fSkew, p_strNonce);
        return objChecker.check(readSoap(onvif_test::OnvifCamera::envelope("<x/>", strHeader)).vecHeaders,
                                objCamera.fNow);
    };
    // All these tokens share one Created and differ by nonce, n0, n1 and so on, so each takes a
    // place of its own. ASSERT stops at the first refusal, because the next check means something
    // only when the memory is exactly full.
    for (std::size_t i = 0; i < kMaxFreshTokens; ++i) ASSERT_EQ("", check("n" + std::to_string(i), 0)) << i;
    EXPECT_NE(std::string::npos, check("one more", 0).find("try again in a few seconds"));
    // Once they are stale they are forgotten, and new ones are taken.
    objCamera.fNow += 6;
    EXPECT_EQ("", check("one more", 0));
    // The nonce n0 was used before, but the token is made at the new time and so has another
    // Created; it counts as new.
    EXPECT_EQ("", check("n0", 0));
}

TEST(TokenTest, WrongPasswordsFromOneAddressAreThrottledThere)
{
    onvif_test::OnvifCamera objCamera("plain");
    // Throttling runs on the steady clock, moved by hand here, while the camera's clock stands
    // still and keeps every token fresh.
    double fSteady = 100;
    TokenChecker objChecker(admin(), [&fSteady] { return fSteady; });
    const auto check = [&](const std::string& p_strPassword, const std::string& p_strClient) {
        const std::string strHeader = objCamera.token("admin", p_strPassword);
        return objChecker.check(readSoap(onvif_test::OnvifCamera::envelope("<x/>", strHeader)).vecHeaders,
                                objCamera.fNow, p_strClient);
    };
    // The guesses fall at steady times 100, 101 and so on up to 109. Each one, the last included,
    // still gets the ordinary refusal; the throttle answers only the token after them.
    for (int i = 0; i < kMaxWrongPasswords; ++i) {
        EXPECT_EQ("the user name or password is wrong", check("guess" + std::to_string(i), "192.0.2.7")) << i;
        fSteady += 1;
    }
    // The guesser's next token is not checked, the right password included; the user still logs in elsewhere.
    EXPECT_EQ("more than 10 wrong passwords from 192.0.2.7 within 60 s; try again in 50 s",
              check("secret", "192.0.2.7"));
    EXPECT_EQ("", check("secret", "192.0.2.8"));
    // At 159 one second is left. The refused attempt at 110 has not lengthened the wait.
    fSteady += 49;
    EXPECT_NE(std::string::npos, check("secret", "192.0.2.7").find("try again in 1 s"));
    // At 160 the oldest guess has left the window, fewer than the limit remain, and passwords from
    // this client are checked again.
    fSteady += 1;
    EXPECT_EQ("", check("secret", "192.0.2.7"));
    // A wrong password right after the wait gets the ordinary refusal, so a single new mistake
    // does not bring the throttle back.
    EXPECT_EQ("the user name or password is wrong", check("guess", "192.0.2.7"));
}

TEST(TokenTest, CreatedTimesInEveryFormClientsSend)
{
    // 1798761600 is midnight UTC at the start of 2027. 01:00 at +01:00 is that same instant, and a
    // time without a zone is read as UTC. A month of 13 and an offset cut short to +1 are refused,
    // not guessed at.
    const struct {
        const char* szText;
        double fExpected;  // seconds since the epoch; < 0 = refused
    } aCases[] = {
        {"2027-01-01T00:00:00Z", 1798761600},
        {"2026-12-31T22:43:11.655Z", 1798756991.655},
        {"2026-12-31T22:44:24+00:00", 1798757064},
        {"2027-01-01T01:00:00+01:00", 1798761600},
        {"2027-01-01T00:00:00", 1798761600},
        {"2027-13-01T00:00:00Z", -1},
        {"yesterday", -1},
        {"2027-01-01T00:00:00+1", -1},
    };
    for (const auto& stCase : aCases) {
        const auto optTime = parseXsdDateTime(stCase.szText);
        if (stCase.fExpected < 0) {
            EXPECT_FALSE(optTime.has_value()) << stCase.szText;
        } else {
            // ASSERT, not EXPECT: the next line reads the value, which must not happen on an empty
            // optional.
            ASSERT_TRUE(optTime.has_value()) << stCase.szText;
            // A double of this size resolves about 2.4e-7 s, so .655 cannot be compared exactly;
            // the tolerance still fails a parser that drops the fraction.
            EXPECT_NEAR(stCase.fExpected, *optTime, 1e-3) << stCase.szText;
        }
    }
}

TEST(UsersFileTest, OnlyAPrivateWellFormedFileIsRead)
{
    sensorctl::TempRoot objDir;
    const std::string strPath = objDir.dir() + "/users";
    // The accepted cases hold the same two users, as the checks below look up both. viewer:a:b is
    // split at its first colon, giving the password a:b. Line numbers in the errors count from 1.
    const struct {
        const char* szCase;
        std::string strText;
        mode_t nMode;
        const char* szError;  // "" = read
    } aCases[] = {
        {"private", "# operators\nadmin:secret\n\nviewer:a:b\n", 0600, ""},
        {"readable by others", "admin:secret\n", 0644, "readable by group or others"},
        {"readable by the group", "admin:secret\n", 0640, "readable by group or others"},
        {"no colon", "admin\n", 0600, "line 1: not NAME:PASSWORD"},
        {"no user", "# none\n", 0600, "names no user"},
        {"writable by others", "admin:secret\n", 0602, "writable by group or others"},
        {"writable by the group", "admin:secret\n", 0620, "writable by group or others"},
        {"beyond the size bound", "admin:" + std::string(kMaxUsersFileBytes, 'x') + "\n", 0600, "longer than"},
        {"users after 20,000 blank lines", std::string(20000, '\n') + "admin:secret\nviewer:a:b\n", 0600, ""},
        {"an empty password", "admin:secret\nguest:\n", 0600, "line 2: user guest has an empty password"},
        {"a user named twice", "admin:secret\nadmin:other\n", 0600, "line 2: user admin is named a second time"},
    };
    for (const auto& stCase : aCases) {
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before readUsers opens it.
        std::ofstream(strPath, std::ios::trunc) << stCase.strText;
        // The mode is set outright because the umask shapes a new file's mode and a rewritten file
        // keeps the one from the case before. Every mode in the table leaves the owner write
        // access, so the next case can rewrite the file.
        ASSERT_EQ(0, chmod(strPath.c_str(), stCase.nMode));
        std::string strError;
        const auto optUsers = readUsers(strPath, strError);
        if (0 == *stCase.szError) {
            ASSERT_TRUE(optUsers.has_value()) << stCase.szCase << ": " << strError;
            EXPECT_EQ("secret", optUsers->mapPasswords.at("admin"));
            EXPECT_EQ("a:b", optUsers->mapPasswords.at("viewer"));
        } else {
            EXPECT_FALSE(optUsers.has_value()) << stCase.szCase;
            EXPECT_NE(std::string::npos, strError.find(stCase.szError)) << stCase.szCase << ": " << strError;
        }
    }
}

TEST(UsersFileTest, AFileOfAnotherUserIsRefused)
{
    if (0 != geteuid())
        GTEST_SKIP() << "NOT JUDGED: only root can give a file to another user here; run the suite as root";
    sensorctl::TempRoot objDir;
    const std::string strPath = objDir.dir() + "/users";
    std::ofstream(strPath) << "admin:secret\n";
    // A private mode rules out the permission check, so ownership is the only ground left for
    // refusal.
    ASSERT_EQ(0, chmod(strPath.c_str(), 0600));
    std::string strError;
    ASSERT_EQ(0, chown(strPath.c_str(), 65534, 65534));
    EXPECT_FALSE(readUsers(strPath, strError).has_value());
    EXPECT_NE(std::string::npos, strError.find("owned by another user (uid 65534)")) << strError;
    // Root's own file is taken: root could change any file anyway.
    ASSERT_EQ(0, chown(strPath.c_str(), 0, 0));
    EXPECT_TRUE(readUsers(strPath, strError).has_value()) << strError;
}

TEST(UsersFileTest, AFifoOrADirectoryIsRefusedWithoutWaiting)
{
    sensorctl::TempRoot objDir;
    const std::string strFifo = objDir.dir() + "/fifo", strDir = objDir.dir() + "/dir";
    ASSERT_EQ(0, mkfifo(strFifo.c_str(), 0600));  // no writer: a blocking open would wait for ever
    // Both modes are private and both entries belong to the caller, so only the kind of file can
    // be the reason for refusal.
    ASSERT_EQ(0, mkdir(strDir.c_str(), 0700));
    for (const auto& [strPath, szKind] : {std::pair{strFifo, "is a FIFO"}, std::pair{strDir, "is a directory"}}) {
        std::string strError;
        EXPECT_FALSE(readUsers(strPath, strError).has_value()) << strPath;
        EXPECT_NE(std::string::npos, strError.find(szKind)) << strError;
    }
}
