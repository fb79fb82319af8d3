// Fuzzes the host's request texts: the id list of getParameters and the sensor check, and the text form of
// setParameters, on a controller with a small store; none of them may fault or write past the scratch array.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "ISensorController.h"
#include "TestAccess.h"
#include "sim/Sim.h"

namespace {

struct Channel {
    ISensorController objController;
    std::vector<KeyVal> vecFactory{{8000, 0}, {8001, 0}, {8002, 0}, {8003, 0}, {8004, 0}, {34, 50}, {2337, 64}};
    Channel()
    {
        objController.buildSchemeStore(vecFactory.data(), static_cast<u32>(vecFactory.size()), 2);
        objController.buildKeyCmdMap();
        // The scratch array that init would allocate: as many records as a scheme row.
        TA::keyValTmp(objController) = new KeyVal[vecFactory.size()]();
        TA::curScheme(objController) = 0;
    }
};

Channel& channel()
{
    static Channel* pChannel = [] {
        char szTemplate[] = "/tmp/fuzzrequest-XXXXXX";
        std::string strDir = mkdtemp(szTemplate);
        mkdir((strDir + "/tmp").c_str(), 0755);
        std::ofstream(strDir + "/tmp/Debug.sign") << "-1\n";  // silence every report
        sim::setRoot(strDir);
        return new Channel;
    }();
    return *pChannel;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ISensorController& c = channel().objController;
    const std::string strText(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> vecFields;
    if (c.parseSensorParameter(strText, vecFields) && vecFields.empty()) __builtin_trap();
    std::string strOut;
    c.getParameters(strText, strOut);
    std::string strCheck = strText;
    c.SensorCheck(strCheck);
    // More groups than the scratch array holds must be cut, never written past it.
    c.setParameters(strText, false);
    sim::clearIspCalls();
    return 0;
}
