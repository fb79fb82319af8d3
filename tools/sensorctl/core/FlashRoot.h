// A flash root as the tool lays and accepts it. Laying copies a profile's directories and regular files only
// (a symbolic link or a special file in the profile is refused, never followed) under a marker that is removed
// last, so that a root whose laying broke off is refused by the next run instead of taken as a camera's flash.
// A kept root must be the user's own and writable by nobody else, or anyone could plant links in it; a link
// out of it is refused whoever planted it.
#pragma once

#include <string>

namespace sensorctl {

// Lays p_strRoot (an empty directory) from the profile directory p_strProfileDir; a usage error names a link or
// special file of the profile, a failure what could not be written.
void layRoot(const std::string& p_strProfileDir, const std::string& p_strRoot);

// Whether the laying of p_strRoot began and never ended.
bool layingUnfinished(const std::string& p_strRoot);

// A usage error unless p_strRoot and every directory in it belong to this user and no one else may write them
// (--force-root, p_bForce, takes such a root anyway), and unless no link in it leads out of it (never taken:
// the library's removals run as host commands, which follow links).
void requireSafeRoot(const std::string& p_strRoot, bool p_bForce);

// Holds a kept root for one process: two cameras on one flash would each save over the other's schemes, and a
// change one of them acknowledged would be lost. A usage error while another process holds it; released when
// the process ends, however it ends.
class RootLock {
public:
    explicit RootLock(const std::string& p_strRoot);
    ~RootLock();
    RootLock(const RootLock&) = delete;
    RootLock& operator=(const RootLock&) = delete;

private:
    int m_nFd = -1;
};

}  // namespace sensorctl
