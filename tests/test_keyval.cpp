// The key-value text form: decoding, encoding and the bounded decoder.
#include "SensorTestSupport.h"
#include "SensorKeyVal.h"

using namespace sensortest;

namespace {

std::vector<std::pair<u32, u32>> pairsOf(const KeyVal* p, u32 n)
{
    std::vector<std::pair<u32, u32>> out;
    for (u32 i = 0; i < n; ++i) out.emplace_back(p[i].key, p[i].value);
    return out;
}

TEST(KeyValText, Decoding)
{
    struct Case {
        const char* text;
        std::vector<std::pair<u32, u32>> records;
    } cases[] = {
        {"(34,50)(2337,64)", {{34, 50}, {2337, 64}}},
        {"", {}},
        {"34,50", {}},
        {"(34,50)(", {{34, 50}}},
        {"(34,50)(2337,64", {{34, 50}}},
        {"(34,x)", {{34, 0}}},
        {"(1,2)(34,x)", {{1, 2}, {34, 2}}},
        {"(1,2)(x,9)", {{1, 2}, {1, 2}}},  // the key does not scan, so neither does the value
        {")(34,50)", {{34, 50}}},
        {"((1,2)", {{0, 0}}},
        {"(5,6)((1,2)", {{5, 6}, {5, 6}}},
        {"(34,-5)", {{34, 0xFFFFFFFBu}}},
        {"(1,4294967295)", {{1, 0xFFFFFFFFu}}},
        // The whole 32-bit range, signed and unsigned texts alike, and numbers past it, read the same on every
        // target whatever the width of long.
        {"(4294967295,2147483648)", {{0xFFFFFFFFu, 0x80000000u}}},
        {"(1,-2147483648)(2,2147483647)", {{1, 0x80000000u}, {2, 0x7FFFFFFFu}}},
        {"(1,4294967296)(2,-4294967297)", {{1, 0u}, {2, 0xFFFFFFFFu}}},
        {"(1,99999999999999999999)(2,-99999999999999999999)", {{1, 0xFFFFFFFFu}, {2, 0u}}},
        {"(-1,+7)", {{0xFFFFFFFFu, 7}}},
        {"( 34, 50)", {{34, 50}}},
        {"(34 ,50)", {{34, 0}}},
        {"ab(1,2)cd(3,4)ef", {{1, 2}, {3, 4}}},
        {"(1,2)()", {{1, 2}, {1, 2}}},
        {"(7,8) trailing (", {{7, 8}}},
    };
    for (const Case& k : cases) {
        KeyVal out[8];
        u32 n = 99;
        keyval_str2st(k.text, out, &n);
        EXPECT_EQ(k.records, pairsOf(out, n)) << "text " << k.text;
    }
}

TEST(KeyValText, Encoding)
{
    std::string s;
    KeyVal recs[] = {{34, 50}, {2337, 64}, {1, 0xFFFFFFFBu}, {0xFFFFFFFFu, 0x80000000u}};
    keyval_st2str(s, recs, 0);
    EXPECT_EQ("", s);
    s = "x";
    keyval_st2str(s, recs, 4);
    EXPECT_EQ("x(34,50)(2337,64)(1,-5)(-1,-2147483648)", s);

    // Decoding the encoded text gives the records back.
    KeyVal back[4];
    u32 n = 0;
    keyval_str2st(s, back, &n);
    EXPECT_EQ(pairsOf(recs, 4), pairsOf(back, n));
}

TEST(KeyValText, BoundedDecodingStopsAtTheCapacity)
{
    struct Case {
        const char* text;
        u32 capacity;
        u32 decoded, surplus;
    } cases[] = {
        {"(1,1)(2,2)(3,3)", 3, 3, 0},
        {"(1,1)(2,2)(3,3)", 2, 2, 1},
        {"(1,1)(2,2)(3,3)", 0, 0, 3},
        {"(1,1)(2,2)(3", 1, 1, 1},
        {"", 2, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.text << " / " << k.capacity);
        // Exactly the capacity on the heap: a write past it is caught by the address sanitizer.
        std::vector<KeyVal> out(k.capacity);
        u32 n = 99;
        EXPECT_EQ(k.surplus, keyval_str2st(k.text, out.data(), &n, k.capacity));
        EXPECT_EQ(k.decoded, n);
        for (u32 i = 0; i < n; ++i) EXPECT_EQ(i + 1, out[i].key);
    }
    u32 n = 99;
    EXPECT_EQ(2u, keyval_str2st("(1,1)(2,2)", nullptr, &n, 5));
    EXPECT_EQ(0u, n);
    n = 99;
    keyval_str2st("(1,1)", nullptr, &n);
    EXPECT_EQ(0u, n);
}

}  // namespace
