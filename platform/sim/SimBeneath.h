// Internal to the simulated camera: opening, renaming and removing what the camera writes, without following
// a link on the way from the flash root to it.
#pragma once

#include <sys/types.h>

#include <string>

namespace sim {
namespace detail {

// Opens the flash path (absolute, under the root) with p_nFlags | O_NOFOLLOW, every directory on the way
// stepped into without following a link; -1 with errno (ELOOP, ENOTDIR, EXDEV for "..") when refused. Without
// a root, or for a relative path, an ordinary open of the resolved path.
int openBeneath(const std::string& p_strFlashPath, int p_nFlags, mode_t p_nMode);

// The directory that holds the flash path, reached the same way (an O_PATH descriptor for the *at calls), and
// the path's last name in p_strName; -1 with errno when refused.
int parentBeneath(const std::string& p_strFlashPath, std::string& p_strName);

// rename() and remove() of flash paths, their directories reached the same way; a link as the last name is
// renamed or removed itself, as those calls do.
int renameBeneath(const std::string& p_strFrom, const std::string& p_strTo);
int removeBeneath(const std::string& p_strPath);

}  // namespace detail
}  // namespace sim
