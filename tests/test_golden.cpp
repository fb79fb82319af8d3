// The scripted session on every device profile makes the same ISP calls, video notices, answers and flash
// files as the recording in tests/data/golden/. A deliberate behaviour change re-records them with
// SENSOR_GOLDEN_REGENERATE=1 (see tests/data/golden/README.md); any other difference is a regression.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "GoldenRecorder.h"
#include "SensorTestSupport.h"

namespace {

bool regenerating()
{
    const char* szValue = getenv(golden::kRegenerateEnv);
    return szValue && *szValue && std::string("0") != szValue;
}

bool readLines(const std::string& p_strPath, std::vector<std::string>& p_vecLines)
{
    std::ifstream in(p_strPath);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) p_vecLines.push_back(line);
    return true;
}

bool writeLines(const std::string& p_strPath, const std::vector<std::string>& p_vecLines)
{
    std::ofstream out(p_strPath, std::ios::trunc);
    for (const std::string& line : p_vecLines) out << line << '\n';
    return static_cast<bool>(out.flush());
}

std::string clipped(const std::string& p_strLine)
{
    return p_strLine.size() > 240 ? p_strLine.substr(0, 240) + "..." : p_strLine;
}

// The first difference, placed by its step and line, instead of two dumps of thousands of lines.
std::string firstDifference(const std::vector<std::string>& p_vecWant, const std::vector<std::string>& p_vecGot)
{
    size_t i = 0;
    while (i < p_vecWant.size() && i < p_vecGot.size() && p_vecWant[i] == p_vecGot[i]) ++i;
    if (i == p_vecWant.size() && i == p_vecGot.size()) return "";
    std::string strStep = "(before the first step)";
    for (size_t j = 0; j < i; ++j)
        if (0 == p_vecWant[j].rfind("step ", 0)) strStep = p_vecWant[j];
    std::ostringstream s;
    s << "first difference at line " << i + 1 << ", in " << strStep
      << "\n  recorded: " << (i < p_vecWant.size() ? clipped(p_vecWant[i]) : "(end)")
      << "\n  now:      " << (i < p_vecGot.size() ? clipped(p_vecGot[i]) : "(end)") << "\n  (" << p_vecWant.size()
      << " lines recorded, " << p_vecGot.size() << " now)";
    return s.str();
}

class GoldenSessionTest : public testing::TestWithParam<std::string> {};

TEST_P(GoldenSessionTest, MakesTheRecordedIspTrafficNoticesAnswersAndFiles)
{
    const std::string strProfile = GetParam();
    const std::string strPath = golden::recordingPath(strProfile);
    const std::vector<std::string> vecNow = golden::record(strProfile);
    // A lost step would also shorten the recording: the session must have run to its files.
    ASSERT_FALSE(vecNow.empty());
    ASSERT_NE(vecNow.end(), std::find(vecNow.begin(), vecNow.end(), "step final files"));

    if (regenerating()) {
        ASSERT_TRUE(writeLines(strPath, vecNow)) << "cannot write " << strPath;
        std::cout << "recorded " << vecNow.size() << " lines into " << strPath << "\n";
        return;
    }
    std::vector<std::string> vecRecorded;
    ASSERT_TRUE(readLines(strPath, vecRecorded))
        << "no recording of profile '" << strProfile << "' at " << strPath << ": record it with "
        << golden::kRegenerateEnv << "=1 ctest -R GoldenSession, and commit the file";
    EXPECT_EQ("", firstDifference(vecRecorded, vecNow)) << "profile " << strProfile;
}

TEST_P(GoldenSessionTest, RecordsTheSameSessionTwice)
{
    // A recording that depended on timing or on a previous run would fail the comparison by chance.
    EXPECT_EQ("", firstDifference(golden::record(GetParam()), golden::record(GetParam())));
}

std::string testName(const testing::TestParamInfo<std::string>& p_stInfo)
{
    std::string out;
    for (char c : p_stInfo.param) out += isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, GoldenSessionTest, testing::ValuesIn(golden::profiles()), testName);

}  // namespace
