/*
 * Turns the result of a factory reset into message text: empty for 0, the consequences for
 * RESULT_NOT_RESET, and for other codes a general text that keeps the number.
 */
#include "core/ResetResult.h"

#include "ISensorController.h"

namespace sensorctl {

std::string resetFailure(int p_nResult)
{
    if (0 == p_nResult) return "";
    const std::string strCode = " (" + std::to_string(p_nResult) + "): ";
    if (ISensorController::RESULT_NOT_RESET == p_nResult)
        return "not reset" + strCode +
               "the scheme files were not removed and written anew from the factory values; the channel runs on the "
               "files it found (--verbose names the file)";
    return "not reset" + strCode + "unknown result";
}

}  // namespace sensorctl
