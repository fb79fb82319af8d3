// The simulated camera's flash root as the tool sets it. sim::setRoot has no getter, so every change goes
// through here and a reader of another tree (a profile, lint) can put the previous root back.
#pragma once

#include <string>

namespace sensorctl {

void useFlashRoot(const std::string& p_strDir);
std::string currentFlashRoot();

// Points the simulated camera at another tree for the scope's lifetime.
class ScopedFlashRoot {
public:
    explicit ScopedFlashRoot(const std::string& p_strDir);
    ~ScopedFlashRoot();
    ScopedFlashRoot(const ScopedFlashRoot&) = delete;
    ScopedFlashRoot& operator=(const ScopedFlashRoot&) = delete;

private:
    std::string m_strPrevious;
};

}  // namespace sensorctl
