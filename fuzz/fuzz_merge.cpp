// Fuzzes the style merge and what is drawn from its result: any base text, variant text and detail text
// merge without a fault, the result file holds the new style text, and the factory set stays in its array.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SensorFile.h"
#include "sim/Sim.h"

namespace {

// A flash root of our own with /tmp, and the debug file that silences every report.
const std::string& flashRoot()
{
    static std::string strRoot = [] {
        char szTemplate[] = "/tmp/fuzzmerge-XXXXXX";
        std::string strDir = mkdtemp(szTemplate);
        mkdir((strDir + "/tmp").c_str(), 0755);
        std::ofstream(strDir + "/tmp/Debug.sign") << "-1\n";
        sim::setRoot(strDir);
        return strDir;
    }();
    return strRoot;
}

std::string part(const std::string& p_strText, size_t& p_nFrom)
{
    size_t nEnd = p_strText.find('\0', p_nFrom);
    if (std::string::npos == nEnd) nEnd = p_strText.size();
    std::string strPart = p_strText.substr(p_nFrom, nEnd - p_nFrom);
    p_nFrom = nEnd < p_strText.size() ? nEnd + 1 : nEnd;
    return strPart;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& strRoot = flashRoot();
    // NUL-separated: detail text, base style, variant text.
    std::string strInput(reinterpret_cast<const char*>(data), size);
    size_t nFrom = 0;
    std::string strDetail = part(strInput, nFrom);
    std::string strBase = part(strInput, nFrom);
    std::string strDiv = part(strInput, nFrom);

    ModuleConfig stModule;
    memset(&stModule, 0, sizeof(stModule));
    strncpy(stModule.szDetail, strDetail.c_str(), sizeof(stModule.szDetail) - 1);
    char* szStyle = strdup(strBase.c_str());
    std::vector<char> vecDiv(strDiv.begin(), strDiv.end());
    vecDiv.push_back('\0');
    mergeStyle(1, &stModule, &szStyle, vecDiv.data());
    if (nullptr == szStyle) __builtin_trap();

    std::ifstream in(strRoot + "/tmp/merge_style_ch1.xml", std::ios::binary);
    std::ostringstream objFile;
    objFile << in.rdbuf();
    if (objFile.str() != szStyle) __builtin_trap();

    // Exactly 170 records on the heap, as init gives them.
    std::vector<KeyVal> vecKeyVal(170);
    u32 nKeyVal = 0;
    getFctData(1, szStyle, vecKeyVal.data(), &nKeyVal, false, false, 170);
    if (nKeyVal > 170) __builtin_trap();
    free(szStyle);
    return 0;
}
