// Incoming SOAP as a tree of namespace-resolved elements. Requests reach TinyXML only through readSoap, which
// bounds their size and nesting and refuses what TinyXML cannot read safely, as the library does with its styles.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sensorctl::onvif {

// Largest request accepted: the biggest real request seen is a SetImagingSettings of about 3 KiB.
constexpr std::size_t kMaxSoapBytes = 64 * 1024;
// Deepest element nesting accepted: real requests nest seven levels.
constexpr unsigned kMaxSoapDepth = 24;
// Most elements in one request.
constexpr std::size_t kMaxSoapElements = 2000;

struct SoapAttribute {
    std::string strNs;  // "" for an unqualified attribute
    std::string strName;
    std::string strValue;
};

// The prefixes one element declares ("" the default namespace), linked to those of the element around it, so
// that a declaration costs its own entry however many elements below it declare more.
struct SoapScope {
    std::map<std::string, std::string> mapOwn;
    std::shared_ptr<const SoapScope> pOuter;
    // The namespace of a prefix, the nearest declaration first; nullptr when none declares it.
    const std::string* find(const std::string& p_strPrefix) const;
};

struct SoapElement {
    std::string strNs;    // the resolved namespace URI, "" when none
    std::string strName;  // local name
    std::string strText;  // concatenated text content, as given
    std::vector<SoapAttribute> vecAttributes;
    std::vector<SoapElement> vecChildren;
    // The prefixes in scope ("" the default namespace), shared by elements that declare none of their own: a
    // QName in text, as a discovery Probe's Types, resolves against them.
    std::shared_ptr<const SoapScope> pScope;

    // The first child with that namespace and local name; nullptr when none.
    const SoapElement* child(const std::string& p_strNs, const std::string& p_strName) const;
    // The first child with that local name in the element's own namespace.
    const SoapElement* child(const std::string& p_strName) const;
    std::vector<const SoapElement*> children(const std::string& p_strName) const;
    // The attribute's value by local name (any namespace); nullptr when absent.
    const std::string* attribute(const std::string& p_strName) const;
    // The namespace of a prefix in scope; nullptr when it is not declared.
    const std::string* namespaceOf(const std::string& p_strPrefix) const;
};

enum class SoapProblem {
    kNone,
    kTooLarge,       // over kMaxSoapBytes
    kTooDeep,        // over kMaxSoapDepth, or more than kMaxSoapElements
    kNotWellFormed,  // TinyXML's refusal, bad UTF-8, a DTD, an undeclared prefix
    kNotSoap12,      // the root is not a SOAP 1.2 Envelope
};

struct SoapRequest {
    SoapProblem eProblem = SoapProblem::kNone;
    std::string strError;                 // what is wrong, with row and column where known
    std::vector<SoapElement> vecHeaders;  // the Header's blocks
    SoapElement objBody;                  // the Body's first element
    bool bHasBody = false;
};

// Reads a request text into its header blocks and its Body's first element.
SoapRequest readSoap(const std::string& p_strText);

// Whether a header block carries mustUnderstand="1" or "true" in the envelope's namespace.
bool mustUnderstand(const SoapElement& p_objBlock);

}  // namespace sensorctl::onvif
