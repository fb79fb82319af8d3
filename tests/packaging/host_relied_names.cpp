// The names a host relies on, each from the public header that carries it.
#include <string>

#include "GThread.h"
#include "ISensorController.h"
#include "SensorFile.h"
#include "SensorKeyVal.h"
#include "function.h"
#include "sensor.h"
#include "sim/Sim.h"

namespace {
int tick()
{
    return 0;
}
}  // namespace

// Every statement uses a name from one of the headers included above, so the build breaks as soon
// as a header stops carrying its name.
int hostReliedNames(ISensorController& p_objController, VideoStreamModule* p_pModule,
                    const ModuleConfigure& p_objModule)
{
    // This template takes the bare result type, not a signature as std::function does, and is
    // built from the address of tick().
    function<int> objBody(&tick);
    SafePointer<std::string> ptrText(new std::string("(34,50)"));
    KeyVal astRecords[4];
    u32 nCount = 0;
    keyval_str2st(*ptrText, astRecords, &nCount);
    keycmd stRow{};
    SysConfig stConf{};
    initSysConf(1, p_objModule, &stConf);
    p_objController.setVideoStreamModule(p_pModule);
    g_nDebugLevel = 1;
    ISensorController::m_nPassKeycmd = -1;
    sim::setRoot("");
    return objBody() + static_cast<int>(nCount + stRow.key + stConf.nSchemeSum) + static_cast<int>(getFileLen("/"));
}
