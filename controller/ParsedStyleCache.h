// A merged style parsed once: later adjustments of the same text copy the parsed tree instead of parsing again.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <tinyxml.h>

class ParsedStyleCache {
public:
    // The tree parsed from exactly this text, or null. Shared: it stays valid while the caller holds it.
    std::shared_ptr<const TiXmlDocument> find(const char* p_szText)
    {
        std::lock_guard<std::mutex> guard(m_objLock);
        if (nullptr == p_szText || !m_pDoc || m_strText != p_szText) return nullptr;
        return m_pDoc;
    }
    // Only a text that parsed cleanly is kept: a failing one is parsed, and reported, every time.
    void keep(const char* p_szText, const TiXmlDocument& p_objDoc)
    {
        if (nullptr == p_szText) return;
        std::shared_ptr<const TiXmlDocument> pDoc(new TiXmlDocument(p_objDoc));
        std::lock_guard<std::mutex> guard(m_objLock);
        m_strText = p_szText;
        m_pDoc = pDoc;
    }

private:
    std::mutex m_objLock;
    std::string m_strText;
    std::shared_ptr<const TiXmlDocument> m_pDoc;
};
