/*
 * Turns text into TinyXML documents and reports the first thing wrong with a text by line and
 * column. loadXmlFile reads a file up to a size limit and hands the text to parseXml; a problem
 * found there becomes a thrown failure of the form path:line:column: what. invalidUtf8 is a
 * separate check that leaves the parser out. Both checks turn byte offsets into positions through
 * problemAt.
 */
#include "core/XmlFile.h"

#include <algorithm>
#include <cstdio>

#include "SensorFile.h"
#include "core/ExitCodes.h"

namespace sensorctl {

namespace {

// Bytes of a UTF-8 sequence led by p_cLead (0 for a byte that leads none), and the least second byte and the
// greatest it may take, which rule out overlong forms, surrogates and code points above U+10FFFF.
struct Utf8Lead {
    int nLength;
    unsigned char cLow, cHigh;
};
// 0xed must be tested before the range 0xe1 to 0xef, which would let it take 0xa0 and so pass the
// surrogate U+D800 (ed a0 80).
Utf8Lead utf8Lead(unsigned char p_cLead)
{
    if (p_cLead < 0x80) return {1, 0, 0};
    if (p_cLead >= 0xc2 && p_cLead <= 0xdf) return {2, 0x80, 0xbf};
    if (0xe0 == p_cLead) return {3, 0xa0, 0xbf};
    if (0xed == p_cLead) return {3, 0x80, 0x9f};
    if (p_cLead >= 0xe1 && p_cLead <= 0xef) return {3, 0x80, 0xbf};
    if (0xf0 == p_cLead) return {4, 0x90, 0xbf};
    if (p_cLead >= 0xf1 && p_cLead <= 0xf3) return {4, 0x80, 0xbf};
    if (0xf4 == p_cLead) return {4, 0x80, 0x8f};
    return {0, 0, 0};
}

std::string hexByte(unsigned char p_cByte)
{
    char szText[8];
    snprintf(szText, sizeof(szText), "0x%02x", p_cByte);
    return szText;
}

}  // namespace

TextProblem problemAt(const std::string& p_strText, size_t p_nOffset, const std::string& p_strWhat)
{
    TextProblem stProblem;
    stProblem.strText = p_strWhat;
    for (size_t i = 0; i < p_nOffset && i < p_strText.size(); ++i) {
        if ('\n' == p_strText[i]) {
            ++stProblem.nLine;
            stProblem.nColumn = 1;
        } else {
            ++stProblem.nColumn;
        }
    }
    return stProblem;
}

std::optional<TextProblem> invalidUtf8(const std::string& p_strText)
{
    const size_t nLen = p_strText.size();
    size_t i = 0;
    while (i < nLen) {
        const unsigned char cLead = static_cast<unsigned char>(p_strText[i]);
        const Utf8Lead stLead = utf8Lead(cLead);
        // The length is checked before the following bytes are read, so a sequence cut by the end
        // of the text is refused without reading past it.
        bool bValid = stLead.nLength > 0 && i + static_cast<size_t>(stLead.nLength) <= nLen;
        for (int n = 1; bValid && n < stLead.nLength; ++n) {
            const unsigned char c = static_cast<unsigned char>(p_strText[i + static_cast<size_t>(n)]);
            bValid = 1 == n ? c >= stLead.cLow && c <= stLead.cHigh : (c & 0xc0) == 0x80;
        }
        if (!bValid) return problemAt(p_strText, i, "invalid UTF-8 (byte " + hexByte(cLead) + ")");
        i += static_cast<size_t>(stLead.nLength);
    }
    return std::nullopt;
}

std::optional<TextProblem> parseXml(TiXmlDocument& p_objDoc, const std::string& p_strText)
{
    // Cleared first, so that a refused text leaves no elements of an earlier document behind.
    p_objDoc.Clear();
    // The calls below take a C string and would see only the part before a NUL.
    const size_t nNul = p_strText.find('\0');
    if (std::string::npos != nNul) return problemAt(p_strText, nNul, "holds a NUL byte, which ends the text early");
    const std::string strRefusal = xmlTextRefusal(p_strText.c_str());
    if (!strRefusal.empty()) return TextProblem{1, 1, strRefusal};
    if (loadXmlText(p_objDoc, p_strText.c_str())) return std::nullopt;
    // TinyXML gives row and column 0 for an error without a place; the maximum keeps the position
    // 1-based.
    return TextProblem{std::max(1, p_objDoc.ErrorRow()), std::max(1, p_objDoc.ErrorCol()),
                       std::string("does not parse: ") + p_objDoc.ErrorDesc()};
}

void loadXmlFile(const std::string& p_strPath, TiXmlDocument& p_objDoc)
{
    std::string strText;
    const std::string strProblem = readBoundedFile(p_strPath, kMaxXmlFileSize, strText);
    if (!strProblem.empty()) throw failure(p_strPath + ": " + strProblem);
    if (const std::optional<TextProblem> optProblem = parseXml(p_objDoc, strText))
        throw failure(p_strPath + ":" + std::to_string(optProblem->nLine) + ":" + std::to_string(optProblem->nColumn) +
                      ": " + optProblem->strText);
}

}  // namespace sensorctl
