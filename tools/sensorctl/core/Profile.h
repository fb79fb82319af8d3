// Device profiles: a flash tree under devices/ (or any directory) with machine information, module
// configuration and the style files. Found by name in $SENSORCTL_DEVICES, next to the installed tool
// (<bindir>/../share/sensorcontroller/devices), in the source tree found upwards from the executable's own
// location, or, for a build tree elsewhere, in the source tree it was configured from; a name with a slash, or
// an existing directory, is taken as the profile itself.
#pragma once

#include <string>
#include <vector>

#include "MachineInfo.h"
#include "ModuleConfigure.h"

namespace sensorctl {

class Profile {
public:
    // Finds and checks a profile; a missing or incomplete one is a usage error naming the missing file.
    static Profile find(const std::string& p_strNameOrDir);
    // The directory of a profile name or directory, without checking what it holds; a usage error when none.
    static std::string locate(const std::string& p_strNameOrDir);
    // Reads a profile directory without the completeness checks' errors; lint reports what it lacks itself.
    static Profile readDir(const std::string& p_strDir, std::string* p_pstrProblem);
    // Directories searched for profiles by name, in order, and the profile names found there.
    static std::vector<std::string> searchDirs();
    struct SearchDir {
        std::string strDir;    // "" when that place gives none (variable unset, no source tree above)
        std::string strWhere;  // how a message names it
    };
    static std::vector<SearchDir> searchPlaces();
    static std::vector<std::string> available();

    const std::string& dir() const { return m_strDir; }
    const std::string& name() const { return m_strName; }
    // The profile's file at a flash path ("/hd1/...").
    std::string file(const std::string& p_strFlashPath) const { return m_strDir + p_strFlashPath; }
    // The same file named relative to the working directory: the simulated host's parsers resolve only absolute
    // paths under the flash root, so this reaches the profile whatever root a running session has set.
    static std::string unrooted(const std::string& p_strHostPath);
    const MachineInfo& machine() const { return m_objMachine; }
    int deviceType() const { return m_objMachine.getDeviceType(); }
    // One module of the machine's model and code per channel, in document order.
    int channelCount() const { return static_cast<int>(m_vecModules.size()); }
    bool hasChannel(int p_nChannel) const { return p_nChannel >= 1 && p_nChannel <= channelCount(); }
    const ModuleConfigure& module(int p_nChannel) const { return m_vecModules.at(p_nChannel - 1); }
    // A usage error naming the channels the device has, unless it has p_nChannel.
    void requireChannel(int p_nChannel) const;

private:
    std::string m_strDir;
    std::string m_strName;
    MachineInfo m_objMachine;
    std::vector<ModuleConfigure> m_vecModules;
};

// The known device types (platform DeviceType) and a short word for each.
const char* deviceTypeName(int p_nDeviceType);  // nullptr when unknown

}  // namespace sensorctl
