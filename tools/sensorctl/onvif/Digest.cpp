// SHA-1 (FIPS 180-4) and Base64 (RFC 4648), written out because the tools carry no cryptography library.
#include "Digest.h"

#include <cstdint>

namespace sensorctl::onvif {

namespace {
uint32_t rotl(uint32_t v, int n)
{
    return (v << n) | (v >> (32 - n));
}

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int alphabetIndex(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if ('+' == c) return 62;
    if ('/' == c) return 63;
    return -1;
}
}  // namespace

std::array<unsigned char, 20> sha1(const std::string& p_strBytes)
{
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::string strMsg = p_strBytes;
    const uint64_t nBits = static_cast<uint64_t>(p_strBytes.size()) * 8;
    strMsg += static_cast<char>(0x80);
    while (strMsg.size() % 64 != 56) strMsg += '\0';
    for (int i = 7; i >= 0; --i) strMsg += static_cast<char>((nBits >> (i * 8)) & 0xFF);
    for (std::size_t nBlock = 0; nBlock < strMsg.size(); nBlock += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(strMsg.data() + nBlock + 4 * i);
            w[i] = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
        }
        for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20)
                f = (b & c) | (~b & d), k = 0x5A827999;
            else if (i < 40)
                f = b ^ c ^ d, k = 0x6ED9EBA1;
            else if (i < 60)
                f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
            else
                f = b ^ c ^ d, k = 0xCA62C1D6;
            const uint32_t t = rotl(a, 5) + f + e + k + w[i];
            e = d, d = c, c = rotl(b, 30), b = a, a = t;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    std::array<unsigned char, 20> aDigest{};
    for (int i = 0; i < 20; ++i) aDigest[i] = static_cast<unsigned char>((h[i / 4] >> (24 - 8 * (i % 4))) & 0xFF);
    return aDigest;
}

std::string base64Encode(const std::string& p_strBytes)
{
    std::string strOut;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(p_strBytes.data());
    const std::size_t n = p_strBytes.size();
    for (std::size_t i = 0; i < n; i += 3) {
        const uint32_t v =
            (uint32_t(p[i]) << 16) | (i + 1 < n ? uint32_t(p[i + 1]) << 8 : 0) | (i + 2 < n ? uint32_t(p[i + 2]) : 0);
        strOut += kAlphabet[(v >> 18) & 63];
        strOut += kAlphabet[(v >> 12) & 63];
        strOut += i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
        strOut += i + 2 < n ? kAlphabet[v & 63] : '=';
    }
    return strOut;
}

std::optional<std::string> base64Decode(const std::string& p_strText)
{
    std::string strOut;
    uint32_t nAcc = 0;
    int nBits = 0;
    bool bPadding = false;
    for (const char c : p_strText) {
        if (' ' == c || '\n' == c || '\r' == c || '\t' == c) continue;
        if ('=' == c) {
            bPadding = true;
            continue;
        }
        const int nIndex = alphabetIndex(c);
        if (nIndex < 0 || bPadding) return std::nullopt;
        nAcc = (nAcc << 6) | static_cast<uint32_t>(nIndex);
        nBits += 6;
        if (nBits >= 8) {
            nBits -= 8;
            strOut += static_cast<char>((nAcc >> nBits) & 0xFF);
        }
    }
    return strOut;
}

}  // namespace sensorctl::onvif
