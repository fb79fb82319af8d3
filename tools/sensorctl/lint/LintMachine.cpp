// Machine information and module configuration: readable, a known device type, a module for the machine.
#include <sstream>
#include <string>
#include <vector>

#include "MachineInfo.h"
#include "ModuleConfigure.h"
#include "core/FlashPaths.h"
#include "core/Profile.h"
#include "core/BoundedFile.h"
#include "lint/LintRules.h"

namespace sensorctl {

namespace {

// The line of the first "name=" in a name=value text; 1 when absent.
int lineOf(const std::string& p_strText, const std::string& p_strName)
{
    std::istringstream objIn(p_strText);
    std::string strLine;
    for (int nLine = 1; std::getline(objIn, strLine); ++nLine) {
        const size_t nStart = strLine.find_first_not_of(" \t");
        // The compared piece includes the equals sign, so "deviceTypeX=1" does not match the name
        // "deviceType". Blanks before the name are skipped, but none may stand between it and the
        // sign.
        if (std::string::npos != nStart && 0 == strLine.compare(nStart, p_strName.size() + 1, p_strName + "="))
            return nLine;
    }
    return 1;
}

// Machine information is a few lines; the simulated host reads no more than this either.
constexpr size_t kMaxMachineFileSize = 1 << 20;

// The names of the "(name=value)" fields of a module detail text.
void addDetailFields(const std::string& p_strDetail, std::set<std::string>& p_setFields)
{
    // From "(a=1)(b=2)" the names a and b are taken; the search goes on from each closing
    // parenthesis.
    size_t nOpen = 0;
    while (std::string::npos != (nOpen = p_strDetail.find('(', nOpen))) {
        const size_t nEquals = p_strDetail.find('=', nOpen);
        const size_t nClose = p_strDetail.find(')', nOpen);
        // Without an equals sign before the next closing parenthesis the scan ends, and names
        // found so far are kept. From "(a=1)(b)" only a is taken.
        if (std::string::npos == nEquals || std::string::npos == nClose || nEquals > nClose) break;
        p_setFields.insert(p_strDetail.substr(nOpen + 1, nEquals - nOpen - 1));
        nOpen = nClose;
    }
}

}  // namespace

// bMachine tells whether objMachine was filled. Checks that need the machine's data wait for it,
// while the module file is read either way, so one run reports problems of both.
void lintMachine(const std::string& p_strDir, std::set<std::string>& p_setDetailFields, LintReport& p_objReport)
{
    const std::string strMachine = p_strDir + kMachineInfoPath;
    const std::string strModules = p_strDir + kModuleConfigPath;
    MachineInfo objMachine;
    bool bMachine = false;
    std::string strMachineText;
    const std::string strProblem = readBoundedFile(strMachine, kMaxMachineFileSize, strMachineText);
    // The missing file is recognised by the exact words readBoundedFile returns. If they change
    // there, this case falls through to the general message below.
    if ("does not exist" == strProblem) {
        p_objReport.error(strMachine, 1, 1,
                          "missing: the controller cannot tell the device type, and every check at start-up "
                          "that needs it fails");
    } else if (!strProblem.empty()) {
        p_objReport.error(strMachine, 1, 1, strProblem);
    } else {
        // The text read above serves only to find the line of a message; the values come from the
        // library's own parser, which is given the path.
        bMachine = SystemInfoParser::parseMachineInfo(Profile::unrooted(strMachine), objMachine);
        if (!bMachine)
            p_objReport.error(strMachine, 1, 1, "no deviceType=N line: the machine information does not parse");
    }
    if (bMachine && nullptr == deviceTypeName(objMachine.getDeviceType()))
        p_objReport.error(strMachine, lineOf(strMachineText, "deviceType"), 1,
                          "unknown device type " + std::to_string(objMachine.getDeviceType()) +
                              ": the controller chooses no style for it");

    LintFile objModules;
    // parseLintFile has already reported the reason. The detail fields then stay empty.
    if (!parseLintFile(strModules, objModules, p_objReport)) return;
    const TiXmlElement* pRoot = objModules.objDoc.RootElement();
    // Collects from every module, not only those for this machine, and before the return on
    // bMachine, so the variant checks have their fields even when the machine information is
    // unusable.
    for (const TiXmlElement* pModule = pRoot->FirstChildElement("module"); nullptr != pModule;
         pModule = pModule->NextSiblingElement("module"))
        if (const char* szDetail = pModule->Attribute("detail")) addDetailFields(szDetail, p_setDetailFields);
    if (!bMachine) return;
    // A second pass, now through the library's parser, which selects by hardware model and code.
    // An empty result concerns no single module, so the message points at the root element.
    std::vector<ModuleConfigure> vecModules;
    ModuleConfigureParser::parse(Profile::unrooted(strModules), objMachine.getHardwareModel(),
                                 objMachine.getHardwareCode(), vecModules);
    if (vecModules.empty())
        p_objReport.error(strModules, pRoot->Row(), pRoot->Column(),
                          "no module for hardware " + objMachine.getHardwareModel() + " / " +
                              objMachine.getHardwareCode() + " of the machine information: no channel comes up");
}

}  // namespace sensorctl
