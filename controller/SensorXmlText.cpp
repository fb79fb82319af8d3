// Safe texts for TinyXML: a padded copy, no UTF-8 sequence cut by the end, a bounded nesting depth.
#include "SensorXmlText.h"

#include <cstring>
#include <vector>

#include "SensorDiag.h"

namespace {

// Longest UTF-8 sequence TinyXML steps over at once, less its lead byte; the copy carries more NULs than that.
const size_t kLongestUtf8Tail = 3;
const size_t kPadding = 8;

// The length test comes first, so memcmp never reads past the p_nLeft bytes that remain, even when
// the text ends partway through the prefix.
bool startsWith(const char* p_szText, size_t p_nLeft, const char* p_szPrefix)
{
    const size_t nPrefix = strlen(p_szPrefix);
    return p_nLeft >= nPrefix && 0 == memcmp(p_szText, p_szPrefix, nPrefix);
}

// Index just past the first p_szEnd at or after p_nFrom, or p_nLen when there is none.
size_t skipPast(const char* p_szText, size_t p_nLen, size_t p_nFrom, const char* p_szEnd)
{
    const size_t nEnd = strlen(p_szEnd);
    // The end marker must fit whole: with p_nLen 10 and "-->" the last index tried is 7. A marker
    // cut off by the end of the text counts as not found.
    for (size_t i = p_nFrom; i + nEnd <= p_nLen; ++i)
        if (0 == memcmp(p_szText + i, p_szEnd, nEnd)) return i + nEnd;
    return p_nLen;
}

// Index of the '>' closing the tag opened at p_nFrom, quoted values skipped; p_nLen when it is not closed.
size_t tagEnd(const char* p_szText, size_t p_nLen, size_t p_nFrom)
{
    char cQuote = 0;
    for (size_t i = p_nFrom; i < p_nLen; ++i) {
        const char c = p_szText[i];
        if (0 != cQuote) {
            // Only the quote character that opened the value closes it, so the apostrophe and the
            // '>' in "it's > 1" both stay part of the value.
            if (c == cQuote) cQuote = 0;
        } else if ('"' == c || '\'' == c) {
            cQuote = c;
        } else if ('>' == c) {
            return i;
        }
    }
    return p_nLen;
}

}  // namespace

// A single pass without recursion, so measuring a very deep text costs no stack. For
// <a><b/><c></c></a> the depth goes 1 at a, stays 1 at the self-closing b, rises to 2 at c and
// falls back to 0; the result is 2.
unsigned xmlNestingDepth(const char* p_szText, size_t p_nLen, unsigned p_nStopAbove)
{
    unsigned nDepth = 0;
    unsigned nDeepest = 0;
    size_t i = 0;
    // With p_nStopAbove 64 the scan ends as soon as 65 is reached, so a result above the limit
    // says only that it was passed, not by how much.
    while (i < p_nLen && nDeepest <= p_nStopAbove) {
        if ('<' != p_szText[i]) {
            ++i;
            continue;
        }
        const char* p = p_szText + i;
        const size_t nLeft = p_nLen - i;
        // Comments and CDATA must be tested before the plain "<!" case, which would match them too
        // and stop at the first '>' inside their content.
        if (startsWith(p, nLeft, "<!--")) {
            i = skipPast(p_szText, p_nLen, i + 4, "-->");
        } else if (startsWith(p, nLeft, "<![CDATA[")) {
            i = skipPast(p_szText, p_nLen, i + 9, "]]>");
        } else if (startsWith(p, nLeft, "<?") || startsWith(p, nLeft, "<!")) {
            i = skipPast(p_szText, p_nLen, i + 2, ">");
        } else if (startsWith(p, nLeft, "</")) {
            // A closing tag without an opening one leaves the depth at 0; the unsigned counter
            // would otherwise wrap to a huge value.
            if (nDepth > 0) --nDepth;
            // For an unclosed tag tagEnd gives p_nLen, so i becomes p_nLen + 1 and the loop
            // condition ends the scan.
            i = tagEnd(p_szText, p_nLen, i + 2) + 1;
        } else {
            const size_t nEnd = tagEnd(p_szText, p_nLen, i + 1);
            // The search started at i + 1, so nEnd - 1 is at least i and the look back for '/'
            // stays inside the text.
            const bool bEmpty = nEnd < p_nLen && '/' == p_szText[nEnd - 1];
            if (!bEmpty && ++nDepth > nDeepest) nDeepest = nDepth;
            i = nEnd + 1;
        }
    }
    return nDeepest;
}

// With a two-byte lead as the last byte of a 2-byte text, i is 1 and 1 + 2 exceeds 2, so the
// result is true. Only the last three bytes need a look: a sequence of up to four bytes starting
// earlier fits.
bool utf8CutAtEnd(const char* p_szText, size_t p_nLen)
{
    // A text of three bytes or fewer is checked from index 0, because the unsigned subtraction
    // would wrap.
    const size_t nFrom = p_nLen > kLongestUtf8Tail ? p_nLen - kLongestUtf8Tail : 0;
    for (size_t i = nFrom; i < p_nLen; ++i) {
        // The cast keeps bytes from 0x80 up from becoming negative indexes where plain char is
        // signed.
        const int nSequence = TiXmlBase::utf8ByteTable[static_cast<unsigned char>(p_szText[i])];
        if (i + static_cast<size_t>(nSequence) > p_nLen) return true;
    }
    return false;
}

bool parseXmlText(TiXmlDocument& p_objDoc, const char* p_szText, const char* p_szSource)
{
    const char* szSource = nullptr != p_szSource ? p_szSource : "";
    // Clearing comes before the checks, so a refused text leaves an empty document and not the
    // content of an earlier parse.
    p_objDoc.Clear();
    if (!SENSOR_CHECK(nullptr != p_szText, "file(%s) no text\n", szSource)) return false;
    const size_t nLen = strlen(p_szText);
    if (!SENSOR_CHECK(!utf8CutAtEnd(p_szText, nLen), "file(%s) ends inside a UTF-8 sequence\n", szSource)) return false;
    const unsigned nDepth = xmlNestingDepth(p_szText, nLen, kMaxXmlDepth);
    if (!SENSOR_CHECK(nDepth <= kMaxXmlDepth, "file(%s) nests deeper than %u levels\n", szSource, kMaxXmlDepth))
        return false;

    std::vector<char> vecCopy(nLen + kPadding, '\0');
    memcpy(vecCopy.data(), p_szText, nLen);
    // TinyXML keeps names and values in strings of its own, so the copy may go when this function
    // returns.
    p_objDoc.Parse(vecCopy.data(), nullptr, TIXML_ENCODING_UTF8);
    return SENSOR_CHECK_TEXT(!p_objDoc.Error(), "p_objDoc.Parse(p_szText, nullptr, TIXML_ENCODING_UTF8)",
                             "file(%s) row(%d) col(%d) error(%s)\n", szSource, p_objDoc.ErrorRow(), p_objDoc.ErrorCol(),
                             p_objDoc.ErrorDesc());
}
