// TEMPORARY development stubs of the engine area: each is deleted when the real definition lands;
// this file is removed once empty.
#include "ISensorController.h"
#include "KeyCmdMap.h"
#include "SensorKeyVal.h"

// Gives the key-command map, the parameter setters and the key/value conversions fixed results.
// The map is neither built nor searched, and the int methods return 0 without sending anything.
void ISensorController::buildKeyCmdMap() {}
void ISensorController::releaseKeyCmdMap() {}
// The keycmd& is left unwritten, so its fields hold only what the caller set beforehand.
int ISensorController::findFromKeyCmdMap(const keycmd*, u32, keycmd&) { return {}; }
int ISensorController::setParameters(KeyVal*, u32, bool) { return {}; }
int ISensorController::setParameter(int, int, bool) { return {}; }
int ISensorController::setParameters(const std::string&, bool) { return {}; }
int ISensorController::doDNThr(u32, u32, void*) { return {}; }
int ISensorController::doDNTime(u32, u32, void*) { return {}; }
int ISensorController::doMirror(u32, u32, void*) { return {}; }
int ISensorController::doBeaway(u32, u32, void*) { return {}; }
bool ISensorController::getSensorParamRange(int, int&, std::string&) { return {}; }
// Writes a count of 0, so n must point to a valid u32; the KeyVal array stays untouched.
void keyval_str2st(const std::string&, KeyVal*, u32* n) { *n = 0; }
u32 keyval_str2st(const std::string&, KeyVal*, u32* n, u32) { *n = 0; return 0; }
void keyval_st2str(std::string&, KeyVal*, u32) {}
int keyval_correct(int, KeyVal*, u32) { return 0; }
const KeyCmdEntry g_astKeyCmdTable[1] = {};
// The array has one element because C++ allows no empty arrays; a loop bounded by this 0 visits
// none.
const u32 g_nKeyCmdTableRows = 0;
void fillKeyCmdRow(const KeyCmdEntry&, keycmd&) {}
