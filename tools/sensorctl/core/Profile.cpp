/*
 * Finds a device profile directory by name or path and reads it into a Profile. A name is looked
 * up through an ordered list of places, the environment variable first, and the first match wins.
 * readDir then checks and parses the machine information, the module configuration and the style
 * directories in that order, because the modules are chosen by the hardware model and code read
 * from the machine file. find combines both steps and turns any problem into a usage error, while
 * readDir alone reports the problem as text and returns what it has read so far.
 */
#include "core/Profile.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/Console.h"
#include "core/ExitCodes.h"
#include "core/FlashPaths.h"
#include "core/XmlFile.h"

namespace fs = std::filesystem;

namespace sensorctl {

namespace {

struct DeviceTypeName {
    int nType;
    const char* szName;
};
// Searched from the top by deviceTypeName, which returns a null pointer for a type without a row,
// so callers have to test the result before using it as text.
const DeviceTypeName kDeviceTypeNames[] = {
    {DeviceType::IPCAMERA, "IP camera"},
    {DeviceType::IPDOME, "IP dome"},
    {DeviceType::LPR, "LPR camera"},
    {DeviceType::IPP, "IPP"},
    {DeviceType::FACE_DETECT, "face detection"},
    {DeviceType::THERMAL_DEVICE, "thermal"},
    {DeviceType::THERMAL_DOUBLE_SENSOR_DEVICE, "two-sensor thermal"},
    {DeviceType::VEHICLE_DETECT, "vehicle detection"},
    {DeviceType::AIMULTI_OBJECT_DETECT, "multi-object detection"},
    {DeviceType::BINOCULAR_DEVICE, "binocular"},
    {DeviceType::FISHEYE, "fisheye"},
    {DeviceType::THERMAL_DOUBLE_SENSOR_DOME_DEVICE, "two-sensor thermal dome"},
    {DeviceType::DOMECORE, "dome core"},
    {DeviceType::HUMAN_TEMPERATURE, "body temperature"},
    {DeviceType::DOMECORE_THERMAL_DEVICE, "thermal dome core"},
    {DeviceType::THERMAL_IPDOME, "thermal IP dome"},
};

std::string executableDir()
{
    std::error_code ec;
    // On Linux this link names the running executable, whatever the working directory or the way
    // it was started. If it cannot be read, the result is empty and searchPlaces ends after the
    // environment variable.
    const fs::path objExe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : objExe.parent_path().string();
}

// "cam" is a name to look up, whereas "./cam", "cam/" and ".." are paths and bypass the search.
bool looksLikeDir(const std::string& p_strArg)
{
    return std::string::npos != p_strArg.find('/') || p_strArg == "." || p_strArg == "..";
}

bool isDir(const std::string& p_strPath)
{
    // With an error code the test gives false for a missing or unreadable path instead of
    // throwing.
    std::error_code ec;
    return fs::is_directory(p_strPath, ec);
}

}  // namespace

const char* deviceTypeName(int p_nDeviceType)
{
    for (const DeviceTypeName& row : kDeviceTypeNames)
        if (row.nType == p_nDeviceType) return row.szName;
    return nullptr;
}

// The order is the order of preference. Places that gave no directory are kept with an empty
// strDir so that locate can still say where it looked; searchDirs drops them.
std::vector<Profile::SearchDir> Profile::searchPlaces()
{
    std::vector<SearchDir> vecPlaces;
    const char* szEnv = getenv("SENSORCTL_DEVICES");
    if (nullptr != szEnv && *szEnv)
        vecPlaces.push_back({szEnv, std::string("$SENSORCTL_DEVICES (") + szEnv + ")"});
    else
        vecPlaces.push_back({"", "$SENSORCTL_DEVICES (not set)"});
    const std::string strExeDir = executableDir();
    if (strExeDir.empty()) return vecPlaces;
    // An executable in /opt/x/bin leads to /opt/x/share/sensorcontroller/devices. The path is not
    // tested for existence here.
    const std::string strInstalled =
        (fs::path(strExeDir) / ".." / "share" / "sensorcontroller" / "devices").lexically_normal().string();
    vecPlaces.push_back({strInstalled, strInstalled});
    // A build tree inside the source tree: the executable sits some levels below the source tree's top.
    std::string strAbove;
    for (fs::path p = strExeDir; !p.empty(); p = p.parent_path()) {
        const fs::path objDevices = p / "devices";
        // The README.md is required as well, so that an unrelated directory called devices higher
        // up is not mistaken for the profiles.
        if (isDir(objDevices.string()) && fs::exists(objDevices / "README.md")) {
            strAbove = objDevices.string();
            break;
        }
        // The parent of the root is the root itself, so without this stop the climb would never
        // end.
        if (p == p.root_path()) break;
    }
    vecPlaces.push_back({strAbove, strAbove.empty() ? "devices/ above " + strExeDir : strAbove});
#if defined(SENSORCTL_BUILD_DIR) && defined(SENSORCTL_SOURCE_DEVICES)
    // A build tree anywhere else (cmake -B /tmp/b) still belongs to its source tree; a copied or installed
    // executable does not, so it never reads the tree it was built from.
    const fs::path objBuild = fs::path(SENSORCTL_BUILD_DIR).lexically_normal();
    // Purely textual: with a build directory /tmp/b, an executable in /tmp/b/tools gives "tools"
    // and is inside it, while one in /usr/bin gives a path that begins with ".." and is not.
    const fs::path objRel = fs::path(strExeDir).lexically_normal().lexically_relative(objBuild);
    if (!objRel.empty() && *objRel.begin() != "..")
        vecPlaces.push_back({SENSORCTL_SOURCE_DEVICES, SENSORCTL_SOURCE_DEVICES});
#endif
    return vecPlaces;
}

std::vector<std::string> Profile::searchDirs()
{
    std::vector<std::string> vecDirs;
    for (const SearchDir& objPlace : searchPlaces())
        if (!objPlace.strDir.empty()) vecDirs.push_back(objPlace.strDir);
    return vecDirs;
}

std::vector<std::string> Profile::available()
{
    std::vector<std::string> vecNames;
    for (const std::string& strDir : searchDirs()) {
        std::error_code ec;
        // With the error code, a search directory that does not exist gives an empty iteration
        // rather than an exception. The machine information path is appended as plain text, so the
        // constant has to bring its own leading slash.
        for (const auto& objEntry : fs::directory_iterator(strDir, ec))
            if (objEntry.is_directory() && fs::exists(objEntry.path().string() + kMachineInfoPath))
                vecNames.push_back(objEntry.path().filename().string());
    }
    std::sort(vecNames.begin(), vecNames.end());
    // unique removes only neighbouring duplicates, hence the sort before it. A name present in two
    // places is listed once; locate takes it from the earlier place.
    vecNames.erase(std::unique(vecNames.begin(), vecNames.end()), vecNames.end());
    return vecNames;
}

// Rewrites a host path relative to the working directory: from /a/b, the file /a/c/f becomes
// ./../c/f. If no relative form can be made, the path comes back unchanged.
std::string Profile::unrooted(const std::string& p_strHostPath)
{
    std::error_code ec;
    const fs::path objRelative = fs::relative(p_strHostPath, ec);
    if (ec || objRelative.empty()) return p_strHostPath;
    // "name" alone is relative as well, but "./name" says so to a reader of traces.
    return objRelative.is_absolute() ? objRelative.string() : (fs::path(".") / objRelative).string();
}

Profile Profile::readDir(const std::string& p_strDir, std::string* p_pstrProblem)
{
    Profile objProfile;
    // The path is made absolute first so that "." also gets a real name. Trailing slashes are then
    // removed, because the filename of "/d/cam/" would be empty instead of "cam".
    objProfile.m_strDir = fs::absolute(p_strDir).lexically_normal().string();
    while (objProfile.m_strDir.size() > 1 && '/' == objProfile.m_strDir.back()) objProfile.m_strDir.pop_back();
    objProfile.m_strName = fs::path(objProfile.m_strDir).filename().string();
    // Keeps the first problem only and does nothing when the caller passed no string. The string
    // has to be empty on entry, or the new problem is lost.
    auto fnProblem = [&](const std::string& p_strText) {
        if (nullptr != p_pstrProblem && p_pstrProblem->empty()) *p_pstrProblem = p_strText;
    };

    const std::string strMachine = objProfile.file(kMachineInfoPath);
    const std::string strModules = objProfile.file(kModuleConfigPath);
    if (!fs::exists(strMachine)) {
        fnProblem("no machine information at " + strMachine);
        return objProfile;
    }
    if (!fs::exists(strModules)) {
        fnProblem("no module configuration at " + strModules);
        return objProfile;
    }
    // The simulated host's own parsers read the files; when they refuse one, the tools' own reading says why.
    if (!SystemInfoParser::parseMachineInfo(unrooted(strMachine), objProfile.m_objMachine)) {
        // This second reading only serves the message. If it finds nothing wrong with the file
        // itself, the missing device type is named as the reason.
        std::string strText;
        const std::string strWhy = readBoundedFile(strMachine, kMaxXmlFileSize, strText);
        fnProblem(strMachine + ": " + (strWhy.empty() ? "no deviceType" : strWhy));
        return objProfile;
    }
    if (!ModuleConfigureParser::parse(unrooted(strModules), objProfile.m_objMachine.getHardwareModel(),
                                      objProfile.m_objMachine.getHardwareCode(), objProfile.m_vecModules)) {
        std::string strText;
        std::string strWhy = readBoundedFile(strModules, kMaxXmlFileSize, strText);
        TiXmlDocument objDoc;
        // The XML is parsed again only if the file could be read, so that a reading problem is not
        // covered up by a syntax error that follows from it.
        if (strWhy.empty())
            if (const std::optional<TextProblem> optProblem = parseXml(objDoc, strText)) strWhy = optProblem->strText;
        fnProblem(strModules + ": " + (strWhy.empty() ? "does not parse" : strWhy));
        return objProfile;
    }
    // The file parsed, but nothing in it matched this hardware; the message names model and code
    // so that the two files can be compared.
    if (objProfile.m_vecModules.empty()) {
        fnProblem(strModules + ": no module for hardware " + objProfile.m_objMachine.getHardwareModel() + " / " +
                  objProfile.m_objMachine.getHardwareCode());
        return objProfile;
    }
    for (const char* szDir : {kBaseStyleDir, kVariantStyleDir})
        if (!isDir(objProfile.file(szDir))) {
            fnProblem("no style directory at " + objProfile.file(szDir));
            return objProfile;
        }
    return objProfile;
}

void Profile::requireChannel(int p_nChannel) const
{
    if (hasChannel(p_nChannel)) return;
    const int nCount = channelCount();
    throw usageError("no channel " + std::to_string(p_nChannel) + " on device '" + m_strName + "' (it has " +
                     (1 == nCount ? std::string("channel 1") : "channels 1 to " + std::to_string(nCount)) + ")");
}

// Returns a directory that exists or throws a usage error. It does not look inside, so a directory
// without profile files is refused later, by readDir.
std::string Profile::locate(const std::string& p_strNameOrDir)
{
    std::string strDir;
    if (looksLikeDir(p_strNameOrDir)) {
        strDir = p_strNameOrDir;
    } else {
        // Who sets the variable means their own profiles: one found elsewhere is said to be from elsewhere.
        const char* szEnv = getenv("SENSORCTL_DEVICES");
        // Static, so the warning is given at most once per process however many profiles are
        // looked up.
        static bool s_bWarned = false;
        if (nullptr != szEnv && *szEnv && !isDir(szEnv) && !s_bWarned) {
            s_bWarned = true;
            complain(std::string("warning: SENSORCTL_DEVICES names ") + szEnv +
                     ", which is no directory; profiles are looked up in the other places");
        }
        for (const std::string& strSearch : searchDirs())
            if (isDir(strSearch + "/" + p_strNameOrDir)) {
                strDir = strSearch + "/" + p_strNameOrDir;
                break;
            }
        // The last resort for a bare name is a directory of that name in the working directory; a
        // profile in any search place goes before it.
        if (strDir.empty() && isDir(p_strNameOrDir)) strDir = p_strNameOrDir;
    }
    if (strDir.empty()) {
        std::string strKnown;
        for (const std::string& strName : available()) strKnown += (strKnown.empty() ? "" : ", ") + strName;
        // If some profiles exist, the name was probably mistyped and the known ones are listed. If
        // there are none, the places searched are more useful, including those that gave no
        // directory.
        if (!strKnown.empty())
            throw usageError("no device profile '" + p_strNameOrDir + "' (known: " + strKnown + ")");
        std::string strLooked;
        for (const SearchDir& objPlace : searchPlaces())
            strLooked += (strLooked.empty() ? "" : ", ") + objPlace.strWhere;
        throw usageError("no device profile '" + p_strNameOrDir + "': no profile directory found (looked in " +
                         strLooked + "); set SENSORCTL_DEVICES to a directory of profiles, or give --device DIR");
    }
    // For an argument given as a path, this is the only test that the directory exists.
    if (!isDir(strDir)) throw usageError("no device profile directory " + strDir);
    return strDir;
}

Profile Profile::find(const std::string& p_strNameOrDir)
{
    std::string strProblem;
    Profile objProfile = readDir(locate(p_strNameOrDir), &strProblem);
    if (!strProblem.empty()) throw usageError(strProblem);
    return objProfile;
}

}  // namespace sensorctl
