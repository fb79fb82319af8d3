/*
 * Remembers the last directory set through useFlashRoot, which is what a scope puts back when it
 * ends.
 */
#include "core/SimRoot.h"

#include <mutex>

#include "sim/Sim.h"

namespace sensorctl {

namespace {
std::mutex g_objLock;
std::string g_strRoot;
}  // namespace

void useFlashRoot(const std::string& p_strDir)
{
    // One lock spans both steps, so concurrent callers cannot leave the two roots different.
    std::lock_guard<std::mutex> guard(g_objLock);
    g_strRoot = p_strDir;
    sim::setRoot(p_strDir);
}

std::string currentFlashRoot()
{
    std::lock_guard<std::mutex> guard(g_objLock);
    return g_strRoot;
}

ScopedFlashRoot::ScopedFlashRoot(const std::string& p_strDir) : m_strPrevious(currentFlashRoot())
{
    useFlashRoot(p_strDir);
}

ScopedFlashRoot::~ScopedFlashRoot()
{
    useFlashRoot(m_strPrevious);
}

}  // namespace sensorctl
