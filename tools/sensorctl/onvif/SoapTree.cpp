// The gate for SOAP texts: size, bytes, nesting and element count are checked before and while TinyXML reads,
// then every element and attribute name is resolved against the xmlns declarations in scope.
#include "SoapTree.h"

#include <tinyxml.h>

#include <cstring>
#include <map>

#include "Namespaces.h"

namespace sensorctl::onvif {

namespace {

// Valid UTF-8 throughout: TinyXML steps over a whole announced sequence, so a cut or forged one could take it
// past the text's end. Also refuses NUL, which would end the text early.
bool validUtf8(const std::string& p_strText)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(p_strText.data());
    const std::size_t nLen = p_strText.size();
    for (std::size_t i = 0; i < nLen;) {
        const unsigned char c = p[i];
        std::size_t nMore = 0;
        if (0 == c) return false;
        if (c < 0x80)
            nMore = 0;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2)
            nMore = 1;
        else if ((c & 0xF0) == 0xE0)
            nMore = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
            nMore = 3;
        else
            return false;
        if (i + nMore >= nLen && nMore > 0) return false;
        for (std::size_t k = 1; k <= nMore; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += nMore + 1;
    }
    return true;
}

// Element nesting of the raw text, stopping once it passes p_nLimit. Comments, CDATA, declarations,
// processing instructions and quoted attribute values do not nest.
unsigned rawDepth(const std::string& p_strText, unsigned p_nLimit)
{
    unsigned nDepth = 0, nMax = 0;
    const std::size_t nLen = p_strText.size();
    for (std::size_t i = 0; i < nLen && nMax <= p_nLimit; ++i) {
        if ('<' != p_strText[i]) continue;
        const char cNext = i + 1 < nLen ? p_strText[i + 1] : '\0';
        if ('!' == cNext || '?' == cNext) {
            const char* szEnd = 0 == p_strText.compare(i, 4, "<!--")        ? "-->"
                                : 0 == p_strText.compare(i, 9, "<![CDATA[") ? "]]>"
                                : '?' == cNext                              ? "?>"
                                                                            : ">";
            const std::size_t nEnd = p_strText.find(szEnd, i + 2);
            if (std::string::npos == nEnd) return nMax;
            i = nEnd;
            continue;
        }
        const bool bClose = '/' == cNext;
        char cQuote = '\0';
        std::size_t j = i + 1;
        for (; j < nLen; ++j) {
            const char c = p_strText[j];
            if (cQuote) {
                if (c == cQuote) cQuote = '\0';
            } else if ('"' == c || '\'' == c) {
                cQuote = c;
            } else if ('>' == c) {
                break;
            }
        }
        const bool bEmpty = j < nLen && j > i + 1 && '/' == p_strText[j - 1];
        if (bClose) {
            if (nDepth > 0) --nDepth;
        } else if (!bEmpty) {
            ++nDepth;
            if (nDepth > nMax) nMax = nDepth;
        } else if (nDepth + 1 > nMax) {
            nMax = nDepth + 1;
        }
        i = j;
    }
    return nMax;
}

using Scope = std::shared_ptr<const SoapScope>;

void split(const std::string& p_strQName, std::string& p_strPrefix, std::string& p_strLocal)
{
    const std::size_t nColon = p_strQName.find(':');
    if (std::string::npos == nColon) {
        p_strPrefix.clear();
        p_strLocal = p_strQName;
    } else {
        p_strPrefix = p_strQName.substr(0, nColon);
        p_strLocal = p_strQName.substr(nColon + 1);
    }
}

class Resolver {
public:
    bool build(const TiXmlElement& p_objXml, const Scope& p_objOuter, unsigned p_nDepth, SoapElement& p_objOut)
    {
        if (p_nDepth > kMaxSoapDepth || ++m_nElements > kMaxSoapElements) {
            m_eProblem = SoapProblem::kTooDeep;
            m_strError = "the request nests deeper than " + std::to_string(kMaxSoapDepth) +
                         " levels or holds more than " + std::to_string(kMaxSoapElements) + " elements";
            return false;
        }
        Scope objScope = p_objOuter;
        std::shared_ptr<SoapScope> pOwn;
        for (const TiXmlAttribute* pAttr = p_objXml.FirstAttribute(); pAttr; pAttr = pAttr->Next()) {
            const std::string strName = pAttr->Name();
            if ("xmlns" != strName && 0 != strName.compare(0, 6, "xmlns:")) continue;
            if (!pOwn) pOwn = std::make_shared<SoapScope>(SoapScope{{}, p_objOuter});
            pOwn->mapOwn["xmlns" == strName ? std::string() : strName.substr(6)] = pAttr->Value();
        }
        if (pOwn) objScope = pOwn;
        p_objOut.pScope = objScope;
        std::string strPrefix;
        split(p_objXml.ValueStr(), strPrefix, p_objOut.strName);
        if (!lookup(objScope, strPrefix, true, p_objXml, p_objOut.strNs)) return false;
        for (const TiXmlAttribute* pAttr = p_objXml.FirstAttribute(); pAttr; pAttr = pAttr->Next()) {
            const std::string strName = pAttr->Name();
            if ("xmlns" == strName || 0 == strName.compare(0, 6, "xmlns:")) continue;
            SoapAttribute stAttr;
            split(strName, strPrefix, stAttr.strName);
            if (!strPrefix.empty() && !lookup(objScope, strPrefix, false, p_objXml, stAttr.strNs)) return false;
            stAttr.strValue = pAttr->Value();
            p_objOut.vecAttributes.push_back(std::move(stAttr));
        }
        for (const TiXmlNode* pNode = p_objXml.FirstChild(); pNode; pNode = pNode->NextSibling()) {
            if (const TiXmlText* pText = pNode->ToText()) {
                p_objOut.strText += pText->ValueStr();
            } else if (const TiXmlElement* pChild = pNode->ToElement()) {
                p_objOut.vecChildren.emplace_back();
                if (!build(*pChild, objScope, p_nDepth + 1, p_objOut.vecChildren.back())) return false;
            }
        }
        return true;
    }

    SoapProblem problem() const { return m_eProblem; }
    const std::string& error() const { return m_strError; }

private:
    bool lookup(const Scope& p_objScope, const std::string& p_strPrefix, bool p_bElement, const TiXmlElement& p_objXml,
                std::string& p_strNs)
    {
        if ("xml" == p_strPrefix) {
            p_strNs = "http://www.w3.org/XML/1998/namespace";
            return true;
        }
        if (const std::string* pNs = p_objScope ? p_objScope->find(p_strPrefix) : nullptr) {
            p_strNs = *pNs;
            return true;
        }
        if (p_strPrefix.empty() && p_bElement) {
            p_strNs.clear();
            return true;
        }
        m_eProblem = SoapProblem::kNotWellFormed;
        m_strError = "prefix '" + p_strPrefix + "' is not declared (line " + std::to_string(p_objXml.Row()) +
                     ", column " + std::to_string(p_objXml.Column()) + ")";
        return false;
    }

    std::size_t m_nElements = 0;
    SoapProblem m_eProblem = SoapProblem::kNone;
    std::string m_strError;
};

SoapRequest refused(SoapProblem p_eProblem, const std::string& p_strError)
{
    SoapRequest stRequest;
    stRequest.eProblem = p_eProblem;
    stRequest.strError = p_strError;
    return stRequest;
}

}  // namespace

const SoapElement* SoapElement::child(const std::string& p_strNs, const std::string& p_strName) const
{
    for (const SoapElement& objChild : vecChildren)
        if (objChild.strName == p_strName && objChild.strNs == p_strNs) return &objChild;
    return nullptr;
}

const SoapElement* SoapElement::child(const std::string& p_strName) const
{
    return child(strNs, p_strName);
}

std::vector<const SoapElement*> SoapElement::children(const std::string& p_strName) const
{
    std::vector<const SoapElement*> vecFound;
    for (const SoapElement& objChild : vecChildren)
        if (objChild.strName == p_strName) vecFound.push_back(&objChild);
    return vecFound;
}

const std::string* SoapElement::attribute(const std::string& p_strName) const
{
    for (const SoapAttribute& stAttr : vecAttributes)
        if (stAttr.strName == p_strName) return &stAttr.strValue;
    return nullptr;
}

const std::string* SoapScope::find(const std::string& p_strPrefix) const
{
    for (const SoapScope* pScope = this; pScope; pScope = pScope->pOuter.get()) {
        const auto it = pScope->mapOwn.find(p_strPrefix);
        if (it != pScope->mapOwn.end()) return &it->second;
    }
    return nullptr;
}

const std::string* SoapElement::namespaceOf(const std::string& p_strPrefix) const
{
    return pScope ? pScope->find(p_strPrefix) : nullptr;
}

bool mustUnderstand(const SoapElement& p_objBlock)
{
    for (const SoapAttribute& stAttr : p_objBlock.vecAttributes)
        if ("mustUnderstand" == stAttr.strName && ns::kSoapEnv == stAttr.strNs)
            return "1" == stAttr.strValue || "true" == stAttr.strValue;
    return false;
}

SoapRequest readSoap(const std::string& p_strText)
{
    if (p_strText.size() > kMaxSoapBytes)
        return refused(SoapProblem::kTooLarge, "the request has " + std::to_string(p_strText.size()) +
                                                   " bytes, more than the " + std::to_string(kMaxSoapBytes) +
                                                   " accepted");
    if (!validUtf8(p_strText)) return refused(SoapProblem::kNotWellFormed, "the request is not valid UTF-8 text");
    // A DTD could declare entities; no SOAP message may carry one.
    if (std::string::npos != p_strText.find("<!DOCTYPE") || std::string::npos != p_strText.find("<!ENTITY"))
        return refused(SoapProblem::kNotWellFormed, "the request carries a document type declaration");
    if (rawDepth(p_strText, kMaxSoapDepth) > kMaxSoapDepth)
        return refused(SoapProblem::kTooDeep,
                       "the request nests deeper than " + std::to_string(kMaxSoapDepth) + " levels");

    // TinyXML reads a copy followed by NULs, so that no step past a lead byte leaves the buffer.
    std::string strCopy = p_strText;
    strCopy.append(8, '\0');
    TiXmlDocument objDoc;
    objDoc.Parse(strCopy.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (objDoc.Error())
        return refused(SoapProblem::kNotWellFormed, std::string(objDoc.ErrorDesc()) + " (line " +
                                                        std::to_string(objDoc.ErrorRow()) + ", column " +
                                                        std::to_string(objDoc.ErrorCol()) + ")");
    const TiXmlElement* pRoot = objDoc.RootElement();
    if (!pRoot) return refused(SoapProblem::kNotWellFormed, "the request holds no element");

    Resolver objResolver;
    SoapElement objEnvelope;
    if (!objResolver.build(*pRoot, nullptr, 1, objEnvelope))
        return refused(objResolver.problem(), objResolver.error());
    if ("Envelope" != objEnvelope.strName || ns::kSoapEnv != objEnvelope.strNs)
        return refused(SoapProblem::kNotSoap12,
                       "the root element is not a SOAP 1.2 Envelope (" +
                           (objEnvelope.strNs.empty() ? std::string("no namespace") : objEnvelope.strNs) + ")");
    SoapRequest stRequest;
    if (const SoapElement* pHeader = objEnvelope.child(ns::kSoapEnv, "Header"))
        stRequest.vecHeaders = pHeader->vecChildren;
    const SoapElement* pBody = objEnvelope.child(ns::kSoapEnv, "Body");
    if (pBody && !pBody->vecChildren.empty()) {
        stRequest.objBody = pBody->vecChildren.front();
        stRequest.bHasBody = true;
    }
    return stRequest;
}

}  // namespace sensorctl::onvif
