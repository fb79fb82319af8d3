/*
 * Makes text fit to print on a terminal by escaping control characters and malformed UTF-8.
 * utf8SequenceLength classifies the bytes at one position, visibleText walks the text by those
 * lengths, and shownLine shortens long words in visibleText's result. Escaping comes before
 * cutting, so lengths are measured on what is displayed.
 */
#include "core/VisibleText.h"

#include <cstdio>

namespace sensorctl {

size_t utf8SequenceLength(const std::string& p_strText, size_t p_nAt)
{
    // p_nAt must not lie beyond the end of the text.
    const unsigned char c = static_cast<unsigned char>(p_strText[p_nAt]);
    size_t nLength = 0;
    // The range allowed for the second byte. Some lead bytes narrow it: E0 needs at least A0,
    // since E0 80 80 would be an overlong form, and ED stops at 9F to keep out the surrogates.
    unsigned char cLow = 0x80, cHigh = 0xbf;
    if (c < 0x80) return 1;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xc2 && c <= 0xdf) nLength = 2;
    else if (0xe0 == c) nLength = 3, cLow = 0xa0;
    else if (0xed == c) nLength = 3, cHigh = 0x9f;
    else if (c >= 0xe1 && c <= 0xef) nLength = 3;
    else if (0xf0 == c) nLength = 4, cLow = 0x90;
    else if (c >= 0xf1 && c <= 0xf3) nLength = 4;
    else if (0xf4 == c) nLength = 4, cHigh = 0x8f;
    else return 0;
    // Checked before the loop below, which would otherwise read past the end of a cut sequence.
    if (p_nAt + nLength > p_strText.size()) return 0;
    for (size_t n = 1; n < nLength; ++n) {
        const unsigned char cNext = static_cast<unsigned char>(p_strText[p_nAt + n]);
        if (1 == n ? cNext < cLow || cNext > cHigh : (cNext & 0xc0) != 0x80) return 0;
    }
    return nLength;
}

namespace {

void appendEscape(std::string& p_strOut, const char* p_szFormat, unsigned p_nValue)
{
    char szEscape[8];
    snprintf(szEscape, sizeof(szEscape), p_szFormat, p_nValue);
    p_strOut += szEscape;
}

}  // namespace

std::string visibleText(const std::string& p_strText)
{
    std::string strOut;
    strOut.reserve(p_strText.size());
    for (size_t i = 0; i < p_strText.size();) {
        const unsigned char c = static_cast<unsigned char>(p_strText[i]);
        const size_t nLength = utf8SequenceLength(p_strText, i);
        if (0 == nLength) {
            // Only one byte is consumed, so decoding resumes at the very next byte and a valid
            // character after a stray one survives.
            appendEscape(strOut, "\\x%02x", c);
            ++i;
        } else if (1 == nLength && ((c < 0x20 && '\n' != c && '\t' != c) || 0x7f == c)) {
            appendEscape(strOut, "\\u%04x", c);
            ++i;
        } else if (2 == nLength && 0xc2 == c && static_cast<unsigned char>(p_strText[i + 1]) < 0xa0) {
            // U+0080..U+009F: the C1 controls, CSI among them.
            appendEscape(strOut, "\\u%04x", static_cast<unsigned char>(p_strText[i + 1]));
            i += 2;
        } else {
            strOut.append(p_strText, i, nLength);
            i += nLength;
        }
    }
    return strOut;
}

std::string shownLine(const std::string& p_strLine)
{
    const std::string strVisible = visibleText(p_strLine);
    std::string strOut;
    size_t i = 0;
    while (i < strVisible.size()) {
        if (' ' == strVisible[i] || '\n' == strVisible[i] || '\t' == strVisible[i]) {
            strOut += strVisible[i++];
            continue;
        }
        const size_t nEnd = strVisible.find_first_of(" \n\t", i);
        const size_t nWord = (std::string::npos == nEnd ? strVisible.size() : nEnd) - i;
        // Length counts escaped bytes, so one ESC character adds six.
        if (nWord <= kMaxShownWord) {
            strOut.append(strVisible, i, nWord);
        } else {
            // The quotes and punctuation around a value are kept and not counted.
            const size_t nLead = '\'' == strVisible[i] || '"' == strVisible[i] ? 1 : 0;
            size_t nTrail = 0;
            // At most three closing marks are taken. The word is longer than kMaxShownWord here,
            // so the index cannot run below its start.
            while (nTrail < 3 && std::string::npos != std::string("'\",:;)").find(strVisible[i + nWord - 1 - nTrail]))
                ++nTrail;
            // Cut on a character's first byte, so that what is shown stays UTF-8.
            size_t nKeep = kMaxShownWord / 2;
            while (nKeep > nLead && (static_cast<unsigned char>(strVisible[i + nKeep]) & 0xc0) == 0x80) --nKeep;
            // A quoted value of 100 letters is 102 bytes: the opening quote and 39 letters are
            // kept, then "...[100 bytes]" and the closing quote follow.
            strOut.append(strVisible, i, nKeep);
            strOut += "...[" + std::to_string(nWord - nLead - nTrail) + " bytes]";
            strOut.append(strVisible, i + nWord - nTrail, nTrail);
        }
        i += nWord;
    }
    return strOut;
}

}  // namespace sensorctl
