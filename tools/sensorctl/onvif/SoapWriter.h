// Outgoing SOAP: a small writer that escapes every text, the answer envelope with the prefixes answers use,
// and faults carrying their code, subcodes and a readable reason.
#pragma once

#include <string>
#include <vector>

namespace sensorctl::onvif {

class XmlOut {
public:
    // Opens <p_strName>; attributes follow with attr() until the next element, text or close.
    XmlOut& open(const std::string& p_strName);
    XmlOut& attr(const std::string& p_strName, const std::string& p_strValue);
    XmlOut& text(const std::string& p_strText);
    XmlOut& close();
    // <p_strName>p_strText</p_strName>
    XmlOut& leaf(const std::string& p_strName, const std::string& p_strText);
    // An element written elsewhere, taken as it is.
    XmlOut& raw(const std::string& p_strXml);
    std::string str();  // closes whatever is open

private:
    void endStartTag();
    std::string m_strOut;
    std::vector<std::string> m_vecOpen;
    bool m_bInStartTag = false;
};

// A number as plain decimal, without exponent and trailing zeros (one client reads only such numbers).
std::string decimal(double p_fValue);

// An answer envelope around the Body's content. Declares env, tt, tds, trt and timg on the Envelope.
std::string answerEnvelope(const std::string& p_strBodyContent);

struct Fault {
    std::string strCode;                   // "env:Sender", "env:Receiver", "env:MustUnderstand", ...
    std::vector<std::string> vecSubcodes;  // "ter:InvalidArgVal", "ter:NoSource", outermost first
    std::string strReason;
    int httpStatus() const;  // 400 for a sender's fault, 500 otherwise
};

// The fault's envelope. The ter prefix is declared on the Fault element itself.
std::string faultEnvelope(const Fault& p_stFault);

// The faults the services answer, each with its codes in one place.
Fault wellFormedFault(const std::string& p_strReason);
Fault versionMismatchFault(const std::string& p_strReason);
Fault mustUnderstandFault(const std::string& p_strReason);
Fault notAuthorizedFault(const std::string& p_strReason);
Fault unknownActionFault(const std::string& p_strReason);    // env:Receiver / ter:ActionNotSupported
Fault invalidArgsFault(const std::string& p_strReason);      // env:Sender / ter:InvalidArgs
Fault invalidArgValFault(const std::string& p_strReason);    // env:Sender / ter:InvalidArgVal
Fault noSourceFault(const std::string& p_strReason);         // ... / ter:NoSource
Fault noProfileFault(const std::string& p_strReason);        // ... / ter:NoProfile
Fault settingsInvalidFault(const std::string& p_strReason);  // ... / ter:SettingsInvalid
Fault noImagingForSourceFault(
    const std::string& p_strReason);  // env:Receiver / ter:ActionNotSupported / ter:NoImagingForSource
Fault actionFailedFault(const std::string& p_strReason);         // env:Receiver / ter:Action
Fault operationProhibitedFault(const std::string& p_strReason);  // env:Sender / ter:OperationProhibited

}  // namespace sensorctl::onvif
