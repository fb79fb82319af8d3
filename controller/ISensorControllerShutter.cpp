// Shutter stepping: the maximum shutter by position in the ISP's current list of values.
#include <string>

#include "ISensorController.h"
#include "StringHandler.h"
#include "ia_ioctrl.h"

namespace {
// Bounds the fixed array. Items past the 30th are dropped, so a current value among them has no
// position and stepping from it fails.
const unsigned kShutterListMax = 30;

struct ShutterList {
    int anValue[kShutterListMax];
    unsigned nCount;

    // First position of p_nValue, or -1.
    int find(int p_nValue) const
    {
        // Stops at nCount, since slots beyond it are zero filler that a current value of 0 would
        // otherwise match.
        for (unsigned i = 0; i < nCount; ++i)
            if (anValue[i] == p_nValue) return static_cast<int>(i);
        return -1;
    }
};

// The ISP's item list for the maximum shutter, as far as the table holds it.
void buildShutterList(ISensorController& c, ShutterList& p_stList)
{
    int nDefault = 0;
    std::string strRange;
    c.getSensorParamRange(static_cast<int>(KEY_MAX_SHUTTER), nDefault, strRange);

    // Value-initialising sets nCount to 0, which the loop relies on as its write index.
    p_stList = ShutterList();
    size_t nPos = 0;
    while (p_stList.nCount < kShutterListMax) {
        const size_t nBlank = strRange.find(' ', nPos);
        // The last item has no blank after it. "25 50 100" gives three entries, while "25 50 "
        // gives two, because nPos then equals the size.
        if (std::string::npos == nBlank) {
            if (nPos < strRange.size())
                p_stList.anValue[p_stList.nCount++] = StringHandler::str2type<int>(strRange.substr(nPos));
            break;
        }
        p_stList.anValue[p_stList.nCount++] = StringHandler::str2type<int>(strRange.substr(nPos, nBlank - nPos));
        nPos = nBlank + 1;
    }
}

bool readCurrentShutter(ISensorController& c, int& p_nValue)
{
    p_nValue = 0;
    return 0 == c.doIaCmd(KEY_MAX_SHUTTER, IA_CMD_OPT_GET, &p_nValue);
}

// One step along the list; at either end the current value is applied again.
bool stepShutter(ISensorController& c, int p_nStep)
{
    ShutterList stList;
    buildShutterList(c, stList);
    int nCurrent = 0;
    if (!readCurrentShutter(c, nCurrent)) return false;
    const int nPos = stList.find(nCurrent);
    if (nPos < 0) return false;
    const int nNext = nPos + p_nStep;
    // At the last of three entries a step up makes nNext 3, which is outside the list, so nCurrent
    // is sent again and the result is that of setParameter.
    const int nValue = (nNext >= 0 && nNext < static_cast<int>(stList.nCount)) ? stList.anValue[nNext] : nCurrent;
    return 0 == c.setParameter(static_cast<int>(KEY_MAX_SHUTTER), nValue, true);
}
}  // namespace

bool ISensorController::getShutterValue(int& position)
{
    ShutterList stList;
    buildShutterList(*this, stList);
    int nCurrent = 0;
    // On failure the caller's position is left untouched.
    if (!readCurrentShutter(*this, nCurrent)) return false;
    const int nPos = stList.find(nCurrent);
    if (nPos < 0) return false;
    position = nPos;
    return true;
}

bool ISensorController::setShutterValue(int position)
{
    // Must precede the unsigned comparison below, where a negative position would turn into a huge
    // number.
    if (position < 0) return false;
    ShutterList stList;
    buildShutterList(*this, stList);
    if (static_cast<unsigned>(position) >= stList.nCount) return false;
    return 0 == setParameter(static_cast<int>(KEY_MAX_SHUTTER), stList.anValue[position], true);
}

bool ISensorController::shutterUp()
{
    return stepShutter(*this, 1);
}
bool ISensorController::shutterDown()
{
    return stepShutter(*this, -1);
}
