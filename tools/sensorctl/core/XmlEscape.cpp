/*
 * Escapes a text for use in XML content or attribute values. It advances one UTF-8 sequence at a
 * time, using utf8SequenceLength, and puts U+FFFD in place of whatever is malformed or not allowed
 * in XML.
 */
#include "core/XmlEscape.h"

#include "core/VisibleText.h"

namespace sensorctl {

namespace {
const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Expects a non-zero length from utf8SequenceLength, which guarantees that the bytes read here
// exist.
bool isXmlChar(const std::string& p_strText, size_t p_nAt, size_t p_nLength)
{
    const unsigned char c = static_cast<unsigned char>(p_strText[p_nAt]);
    if (1 == p_nLength) return c >= 0x20 || '\t' == c || '\n' == c || '\r' == c;
    // U+FFFE and U+FFFF: EF BF BE, EF BF BF.
    return !(3 == p_nLength && 0xef == c && 0xbf == static_cast<unsigned char>(p_strText[p_nAt + 1]) &&
             static_cast<unsigned char>(p_strText[p_nAt + 2]) >= 0xbe);
}
}  // namespace

std::string xmlEscape(const std::string& p_strText)
{
    std::string strOut;
    strOut.reserve(p_strText.size());
    for (size_t i = 0; i < p_strText.size();) {
        const size_t nLength = utf8SequenceLength(p_strText, i);
        // The zero test must come first, as isXmlChar assumes a valid sequence.
        if (0 == nLength || !isXmlChar(p_strText, i, nLength)) {
            strOut += kReplacement;
            // A malformed byte is skipped singly, a forbidden character as a whole, so U+FFFE
            // yields one replacement, not three.
            i += 0 == nLength ? 1 : nLength;
            continue;
        }
        switch (p_strText[i]) {
            case '&':
                strOut += "&amp;";
                break;
            case '<':
                strOut += "&lt;";
                break;
            case '>':
                strOut += "&gt;";
                break;
            case '"':
                strOut += "&quot;";
                break;
            case '\'':
                strOut += "&apos;";
                break;
            default:
                strOut.append(p_strText, i, nLength);
        }
        i += nLength;
    }
    return strOut;
}

}  // namespace sensorctl
