// Writing answers and faults.
#include "SoapWriter.h"

#include <cmath>
#include <cstdio>

#include "Namespaces.h"
#include "core/XmlEscape.h"

namespace sensorctl::onvif {

// Builds the XML of SOAP answers and faults by appending to one string, while a stack of open
// element names supplies each end tag. A start tag stays unfinished after open() so that
// attributes can still be added; the next child, text, raw piece or close ends it, which is what
// the flag shared by the writer's methods tracks. The fault builders fix the code and subcodes,
// and faultEnvelope turns the resulting Fault into a whole message.
void XmlOut::endStartTag()
{
    if (m_bInStartTag) m_strOut += '>';
    m_bInStartTag = false;
}

XmlOut& XmlOut::open(const std::string& p_strName)
{
    endStartTag();
    m_strOut += '<' + p_strName;
    m_vecOpen.push_back(p_strName);
    m_bInStartTag = true;
    return *this;
}

XmlOut& XmlOut::attr(const std::string& p_strName, const std::string& p_strValue)
{
    // Once text or a child has ended the start tag, an attribute has no place left and is dropped
    // silently, so attr() must directly follow open() or another attr().
    if (m_bInStartTag) m_strOut += ' ' + p_strName + "=\"" + xmlEscape(p_strValue) + '"';
    return *this;
}

XmlOut& XmlOut::text(const std::string& p_strText)
{
    endStartTag();
    m_strOut += xmlEscape(p_strText);
    return *this;
}

XmlOut& XmlOut::close()
{
    // A surplus close() does nothing.
    if (m_vecOpen.empty()) return *this;
    if (m_bInStartTag) {
        // Nothing was written since open(), so the element becomes <a/>. leaf() with an empty text
        // gives <a></a> instead, because text() has already ended the start tag.
        m_strOut += "/>";
        m_bInStartTag = false;
    } else {
        m_strOut += "</" + m_vecOpen.back() + '>';
    }
    m_vecOpen.pop_back();
    return *this;
}

XmlOut& XmlOut::leaf(const std::string& p_strName, const std::string& p_strText)
{
    return open(p_strName).text(p_strText).close();
}

XmlOut& XmlOut::raw(const std::string& p_strXml)
{
    endStartTag();
    // Goes in unescaped, so the caller must pass well-formed XML whose prefixes are declared
    // further out.
    m_strOut += p_strXml;
    return *this;
}

std::string XmlOut::str()
{
    while (!m_vecOpen.empty()) close();
    return m_strOut;
}

std::string decimal(double p_fValue)
{
    // Infinity and NaN would print as words, which are not decimal numbers.
    if (!std::isfinite(p_fValue)) return "0";
    char szBuf[64];
    snprintf(szBuf, sizeof(szBuf), "%.6f", p_fValue);
    std::string strOut = szBuf;
    while (!strOut.empty() && '0' == strOut.back()) strOut.pop_back();
    // The zeros are stripped only as far as the point, so 100 goes "100.000000", "100.", "100" and
    // keeps its own zeros, while 0.5 ends as "0.5".
    if (!strOut.empty() && '.' == strOut.back()) strOut.pop_back();
    // A tiny negative such as -0.0000001 rounds to "-0.000000" and is stripped to "-0".
    if ("-0" == strOut) strOut = "0";
    return strOut;
}

std::string answerEnvelope(const std::string& p_strBodyContent)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<env:Envelope xmlns:env=\"") + ns::kSoapEnv +
           "\" xmlns:tt=\"" + ns::kSchema + "\" xmlns:tds=\"" + ns::kDevice + "\" xmlns:trt=\"" + ns::kMedia +
           "\" xmlns:timg=\"" + ns::kImaging + "\"><env:Body>" + p_strBodyContent + "</env:Body></env:Envelope>\n";
}

int Fault::httpStatus() const
{
    // Version mismatch and mustUnderstand faults also get 500, as only env:Sender maps to 400.
    return "env:Sender" == strCode ? 400 : 500;
}

std::string faultEnvelope(const Fault& p_stFault)
{
    XmlOut objOut;
    objOut.open("env:Fault").attr("xmlns:ter", ns::kError);
    objOut.open("env:Code").leaf("env:Value", p_stFault.strCode);
    // Each Subcode is left open, so the next one nests inside it: ter:InvalidArgVal encloses
    // ter:NoSource. The loop below closes as many as were opened here.
    for (const std::string& strSub : p_stFault.vecSubcodes) objOut.open("env:Subcode").leaf("env:Value", strSub);
    for (std::size_t i = 0; i < p_stFault.vecSubcodes.size(); ++i) objOut.close();
    objOut.close();
    objOut.open("env:Reason").open("env:Text").attr("xml:lang", "en").text(p_stFault.strReason).close().close();
    objOut.close();
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<env:Envelope xmlns:env=\"") + ns::kSoapEnv +
           "\"><env:Body>" + objOut.str() + "</env:Body></env:Envelope>\n";
}

namespace {
Fault fault(const char* p_szCode, std::vector<std::string> p_vecSubcodes, const std::string& p_strReason)
{
    return Fault{p_szCode, std::move(p_vecSubcodes), p_strReason};
}
}  // namespace

Fault wellFormedFault(const std::string& r)
{
    return fault("env:Sender", {"ter:WellFormed"}, r);
}
Fault versionMismatchFault(const std::string& r)
{
    return fault("env:VersionMismatch", {}, r);
}
Fault mustUnderstandFault(const std::string& r)
{
    return fault("env:MustUnderstand", {}, r);
}
Fault notAuthorizedFault(const std::string& r)
{
    return fault("env:Sender", {"ter:NotAuthorized"}, r);
}
Fault unknownActionFault(const std::string& r)
{
    return fault("env:Receiver", {"ter:ActionNotSupported"}, r);
}
Fault invalidArgsFault(const std::string& r)
{
    return fault("env:Sender", {"ter:InvalidArgs"}, r);
}
Fault invalidArgValFault(const std::string& r)
{
    return fault("env:Sender", {"ter:InvalidArgVal"}, r);
}
Fault noSourceFault(const std::string& r)
{
    // The order matters: the general subcode comes first because faultEnvelope nests each later
    // one inside it.
    return fault("env:Sender", {"ter:InvalidArgVal", "ter:NoSource"}, r);
}
Fault noProfileFault(const std::string& r)
{
    return fault("env:Sender", {"ter:InvalidArgVal", "ter:NoProfile"}, r);
}
Fault settingsInvalidFault(const std::string& r)
{
    return fault("env:Sender", {"ter:InvalidArgVal", "ter:SettingsInvalid"}, r);
}
Fault noImagingForSourceFault(const std::string& r)
{
    return fault("env:Receiver", {"ter:ActionNotSupported", "ter:NoImagingForSource"}, r);
}
Fault actionFailedFault(const std::string& r)
{
    return fault("env:Receiver", {"ter:Action"}, r);
}
Fault operationProhibitedFault(const std::string& r)
{
    return fault("env:Sender", {"ter:OperationProhibited"}, r);
}

}  // namespace sensorctl::onvif
