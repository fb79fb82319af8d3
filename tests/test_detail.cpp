// Module detail fields "(name=value)": search rules, conversion, and the bounds of the output buffers.
#include <cstring>

#include "SensorFile.h"
#include "SensorTestSupport.h"

namespace {

TEST(DetailField, NumberOfAField)
{
    struct Case {
        const char* detail;
        const char* name;
        int ret;
        u32 value;  // 99 when untouched
    };
    const Case cases[] = {
        {"(lensId=12)(max_scheme=6)", "max_scheme", 0, 6},
        {"(lensId=12)(max_scheme=6)", "lensId", 0, 12},
        {"(lensId=12)(max_scheme=6)", "isInfrared", -1, 99},
        {"(max_scheme=)", "max_scheme", 0, 0},
        {"(max_scheme=abc)", "max_scheme", 0, 0},
        {"(max_scheme= -5x)", "max_scheme", 0, static_cast<u32>(-5)},
        // The first "=" after the name counts, wherever it stands.
        {"(max_scheme)(lensId=3)", "max_scheme", 0, 3},
        {"(max_scheme=4", "max_scheme", -1, 99},
        {"(max_scheme)", "max_scheme", -1, 99},
        // Plain substring search: the name may sit inside a longer one.
        {"(oldlensId=7)(lensId=2)", "lensId", 0, 7},
        // Longer than the 10-byte conversion buffer: its first 9 characters count.
        {"(max_scheme=12345678901234567890)", "max_scheme", 0, 123456789},
        {"", "max_scheme", -1, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.detail) + " / " + c.name);
        u32 v = 99;
        EXPECT_EQ(c.ret, getDetailFieldTou32(c.detail, c.name, &v));
        EXPECT_EQ(c.value, v);
    }
    u32 v = 99;
    EXPECT_EQ(-1, getDetailFieldTou32(nullptr, "lensId", &v));
    EXPECT_EQ(99u, v);
}

TEST(DetailField, TextOfAField)
{
    char buf[8];
    memset(buf, 'X', sizeof(buf));
    EXPECT_EQ(0, getDetailFieldToStr("(lensId=3)(sensor=ab12)", "sensor", buf));
    // Exactly the four characters, no terminator.
    EXPECT_EQ(0, memcmp(buf, "ab12XXXX", 8));

    memset(buf, 'X', sizeof(buf));
    EXPECT_EQ(-1, getDetailFieldToStr("(lensId=3)", "sensor", buf));
    EXPECT_EQ(0, memcmp(buf, "XXXXXXXX", 8));
}

TEST(DetailField, BoundedTextIsCutAndTerminated)
{
    struct Case {
        const char* detail;
        unsigned size;
        const char* expect;
    };
    const Case cases[] = {
        {"(lensId=5)", 10, "5"},
        {"(lensId=123456789)", 10, "123456789"},
        {"(lensId=1234567890ABCDEF)", 10, "123456789"},
        {"(lensId=77)", 2, "7"},
        {"(lensId=77)", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        char buf[16];
        memset(buf, 'X', sizeof(buf));
        EXPECT_EQ(0, getDetailFieldToStr(c.detail, "lensId", buf, c.size));
        EXPECT_STREQ(c.expect, buf);
        // Nothing beyond the given size is touched.
        for (unsigned i = c.size; i < sizeof(buf); ++i) EXPECT_EQ('X', buf[i]) << i;
    }
    char buf[4] = {'X', 'X', 'X', 'X'};
    EXPECT_EQ(-1, getDetailFieldToStr("(isInfrared=1)", "lensId", buf, sizeof(buf)));
    EXPECT_EQ('X', buf[0]);
}

}  // namespace
