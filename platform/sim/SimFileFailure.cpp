// The last failed file operation per thread: a save that did not reach the flash can be told by its cause.
#include <cerrno>

#include "SimFaults.h"
#include "sim/Sim.h"

namespace {
thread_local sim::FileFailure t_stLastFailure;
}  // namespace

namespace sim {

FileFailure lastFileFailure()
{
    return t_stLastFailure;
}

void clearFileFailure()
{
    t_stLastFailure = FileFailure();
}

namespace detail {

void noteFileFailure(const char* p_szOp, const std::string& p_strFlashPath, int p_nError)
{
    const int nSaved = errno;
    t_stLastFailure.op = p_szOp;
    t_stLastFailure.path = p_strFlashPath;
    t_stLastFailure.error = 0 != p_nError ? p_nError : EIO;
    errno = nSaved;
}

}  // namespace detail
}  // namespace sim
