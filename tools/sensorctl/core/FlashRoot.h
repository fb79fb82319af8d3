// A flash root as the tool lays and accepts it. Laying copies a profile's directories and regular files only
// (a symbolic link or a special file in the profile is refused, never followed) under a marker that is removed
// last, so that a root whose laying broke off is refused by the next run instead of taken as a camera's flash.
// A kept root must be the user's own and writable by nobody else, or anyone could plant links in it.
#pragma once

#include <string>

namespace sensorctl {

// Lays p_strRoot (an empty directory) from the profile directory p_strProfileDir; a usage error names a link or
// special file of the profile, a failure what could not be written.
void layRoot(const std::string& p_strProfileDir, const std::string& p_strRoot);

// Whether the laying of p_strRoot began and never ended.
bool layingUnfinished(const std::string& p_strRoot);

// A usage error unless the directory p_strRoot belongs to this user and neither its group nor others may write
// it; --force-root (p_bForce) takes such a root anyway.
void requireOwnRoot(const std::string& p_strRoot, bool p_bForce);

}  // namespace sensorctl
