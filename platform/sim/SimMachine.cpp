// Machine information over an INI file, device types, and the module configuration over an XML file.
#include <tinyxml.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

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
    std::ifstream in(sim::resolve(path));
    if (!in) return false;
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
    TiXmlDocument doc;
    if (!doc.LoadFile(sim::resolve(path).c_str())) return false;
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
