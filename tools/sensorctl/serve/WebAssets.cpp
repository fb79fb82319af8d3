// Lookup of the embedded page files and their content types.
#include "WebAssets.h"

#include <cstring>

namespace sensorctl::serve {

namespace {
struct ContentType {
    const char* extension;
    const char* type;
};

const ContentType kContentTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
};

bool endsWith(const std::string& p_strText, const char* p_szEnd)
{
    const std::size_t nLen = std::strlen(p_szEnd);
    // The length test comes first: for a shorter text the subtraction would wrap and compare would
    // throw.
    return p_strText.size() >= nLen && 0 == p_strText.compare(p_strText.size() - nLen, nLen, p_szEnd);
}
}  // namespace

// Matches the whole path exactly, including case, against the embedded list only. Null means no
// such asset, which the host's route turns into a 404.
const WebAsset* findWebAsset(const std::string& p_strPath)
{
    const std::string strPath = p_strPath == "/" ? "/index.html" : p_strPath;
    for (const WebAsset& stAsset : webAssets())
        if (strPath == stAsset.path) return &stAsset;
    return nullptr;
}

const char* webContentType(const std::string& p_strPath)
{
    // The comparison is case-sensitive and includes the dot, so "/a.js" is JavaScript, while
    // "/a.JS" and "/a.json" fall through to the generic binary type.
    for (const ContentType& stType : kContentTypes)
        if (endsWith(p_strPath, stType.extension)) return stType.type;
    return "application/octet-stream";
}

}  // namespace sensorctl::serve
