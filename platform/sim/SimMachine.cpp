// Machine information over an INI file, device types, and the module configuration over an XML file.
#include <tinyxml.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "MachineInfo.h"
#include "ModuleConfigure.h"
#include "sim/Sim.h"

namespace {
std::string trim(const std::string& text)
{
    const char* szBlank = " \t\r\n";
    size_t first = text.find_first_not_of(szBlank);
    if (std::string::npos == first) return std::string();
    size_t last = text.find_last_not_of(szBlank);
    return text.substr(first, last - first + 1);
}

// A whole decimal number within int, nothing else.
bool parseDecimal(const std::string& text, int& value)
{
    if (text.empty()) return false;
    errno = 0;
    char* szEnd = nullptr;
    long n = strtol(text.c_str(), &szEnd, 10);
    if (0 != errno || '\0' != *szEnd || n < -2147483647L - 1 || n > 2147483647L) return false;
    value = static_cast<int>(n);
    return true;
}

// Host files are small; a longer one is not ours.
const size_t kMaxHostFileSize = 1 << 20;
// The module configuration nests two levels; TinyXML recurses once per level.
const unsigned kMaxModuleConfigDepth = 16;

// The whole of a regular file within the bound, opened without blocking (a FIFO or a device is refused).
bool readHostFile(const std::string& path, std::string& text)
{
    text.clear();
    int fd = open(sim::resolve(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool bOk = 0 == fstat(fd, &st) && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= kMaxHostFileSize;
    if (bOk) {
        text.resize(static_cast<size_t>(st.st_size));
        ssize_t nRead = text.empty() ? 0 : read(fd, &text[0], text.size());
        bOk = nRead >= 0;
        text.resize(bOk ? static_cast<size_t>(nRead) : 0);
    }
    close(fd);
    return bOk;
}

// Element nesting of a text: opening tags less closing ones, empty elements, declarations and comments aside.
unsigned nestingDepth(const std::string& text)
{
    unsigned nDepth = 0;
    unsigned nDeepest = 0;
    for (size_t i = text.find('<'); std::string::npos != i; i = text.find('<', i + 1)) {
        const char cNext = i + 1 < text.size() ? text[i + 1] : '\0';
        const size_t nEnd = text.find('>', i);
        if ('/' == cNext) {
            if (nDepth > 0) --nDepth;
        } else if ('?' != cNext && '!' != cNext && !(std::string::npos != nEnd && '/' == text[nEnd - 1])) {
            nDeepest = std::max(nDeepest, ++nDepth);
        }
    }
    return nDeepest;
}

std::string attribute(const TiXmlElement* element, const char* name)
{
    const char* szValue = element->Attribute(name);
    return szValue ? szValue : "";
}
}  // namespace

MachineInfo::MachineInfo() {}
MachineInfo::~MachineInfo() {}

DeviceType::DeviceType() {}
DeviceType::~DeviceType() {}

ModuleConfigure::ModuleConfigure() {}
ModuleConfigure::~ModuleConfigure() {}

bool SystemInfoParser::parseMachineInfo(const std::string& path, MachineInfo& p_objInfo)
{
    std::string strText;
    if (!readHostFile(path, strText)) return false;
    std::istringstream in(strText);
    MachineInfo objRead;
    bool bHaveType = false;
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || '#' == line[0] || ';' == line[0] || '[' == line[0]) continue;
        size_t eq = line.find('=');
        if (std::string::npos == eq) continue;
        std::string name = trim(line.substr(0, eq));
        std::string value = trim(line.substr(eq + 1));
        if ("deviceType" == name) {
            int nType = 0;
            // An unreadable type is as good as none.
            bHaveType = parseDecimal(value, nType);
            objRead.setDeviceType(nType);
        } else if ("hardwareModel" == name) {
            objRead.setHardwareModel(value);
        } else if ("hardwareCode" == name) {
            objRead.setHardwareCode(value);
        }
    }
    if (!bHaveType) return false;
    p_objInfo = objRead;
    return true;
}

bool ModuleConfigureParser::parse(const std::string& path, const std::string& model, const std::string& code,
                                  std::vector<ModuleConfigure>& p_vecModules)
{
    std::string strText;
    if (!readHostFile(path, strText) || nestingDepth(strText) > kMaxModuleConfigDepth) return false;
    // TinyXML may step a few bytes past a UTF-8 lead byte at the end: the text carries NULs beyond it.
    strText.append(8, '\0');
    TiXmlDocument doc;
    doc.Parse(strText.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (doc.Error()) return false;
    const TiXmlElement* root = doc.RootElement();
    if (nullptr == root) return false;
    for (const TiXmlElement* module = root->FirstChildElement("module"); module;
         module = module->NextSiblingElement("module")) {
        if (attribute(module, "hardwareModel") != model || attribute(module, "hardwareCode") != code) continue;
        ModuleConfigure objModule;
        int nId = 0;
        parseDecimal(attribute(module, "id"), nId);
        objModule.setModuleId(nId);
        objModule.setDetail(attribute(module, "detail"));
        objModule.setParameters(attribute(module, "parameters"));
        p_vecModules.push_back(objModule);
    }
    return true;
}
