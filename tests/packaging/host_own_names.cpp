// A host file with names of its own beside the controller's class header: its own 64-bit type, the standard
// library's names in scope and its own things named like the ISP call, the shell runner and the file test.
// It compiles only while ISensorController.h keeps those out of what it brings.
#include <cstdint>
#include <functional>
#include <vector>

#include "ISensorController.h"

#ifdef SENSOR_CHECK
#error "ISensorController.h brings the internal check macros"
#endif

typedef std::int64_t INT64;  // long on LP64 hosts, where the platform headers' INT64 is long long
using namespace std;

// Each clashes with a function of the same name, were the header to declare it.
static int ia_ioctrl_v2 = 1;
static int sy_system = 2;
static int hostFileExists = 3;

int hostOwnNames()
{
    function<int()> callback = [] { return static_cast<int>(KEY_BRIGHTNESS); };  // std::function
    vector<KeyVal> records{{KEY_BRIGHTNESS, 50u}};
    INT64 nTotal = callback() + ia_ioctrl_v2 + sy_system + hostFileExists;
    for (const KeyVal& kv : records) nTotal += kv.value;
    return static_cast<int>(nTotal);
}
