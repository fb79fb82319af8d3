// TEMPORARY development stubs of the schemes area: each is deleted when the real definition lands;
// this file is removed once empty.
#include "ISensorController.h"

// Answers the scheme, lens, focus, light and status calls of ISensorController with fixed results.
// No body reads its arguments, touches a member or calls another method, so a value passed to a
// setter is not there for the matching getter to return. The int methods give 0 and the bool
// methods false.
int ISensorController::switch_to(int, bool) { return {}; }
int ISensorController::LPR_switch_to(int) { return {}; }
bool ISensorController::setParamScheme(int) { return {}; }
bool ISensorController::getParamScheme(int&) { return {}; }
bool ISensorController::setParamMode(int) { return {}; }
bool ISensorController::getParamMode(int&) { return {}; }
// Both int& arguments keep the caller's values, so the 0 returned comes with no scheme numbers.
int ISensorController::judgeCurScheme(int&, int&) { return {}; }
// Returns 0 at once, without a loop or a wait, so a thread that runs it ends right away.
int ISensorController::sensorThread() { return {}; }
bool ISensorController::focusFar() { return {}; }
bool ISensorController::focusNear() { return {}; }
bool ISensorController::irisUp() { return {}; }
bool ISensorController::irisDown() { return {}; }
bool ISensorController::zoomIn() { return {}; }
bool ISensorController::zoomOut() { return {}; }
// Neither of the two values is written; after the false result they still hold what the caller
// stored.
bool ISensorController::getZoomValue(int&, int&) { return {}; }
bool ISensorController::setZoomValue(int) { return {}; }
bool ISensorController::setPTZRunState(int) { return {}; }
bool ISensorController::setFocusValue(int) { return {}; }
bool ISensorController::getFocusValue(int&) { return {}; }
bool ISensorController::setFocusMode(int) { return {}; }
bool ISensorController::getFocusMode(int&) { return {}; }
bool ISensorController::setDNState(int) { return {}; }
bool ISensorController::getDNState(int&) { return {}; }
bool ISensorController::getAFStatistic(unsigned&) { return {}; }
bool ISensorController::getWDR(int&) { return {}; }
// Takes its value by reference but does not write to it, so the caller's variable is unchanged.
bool ISensorController::setExposureStrategy(int&) { return {}; }
bool ISensorController::getCmdExecStatus(int, int&) { return {}; }
bool ISensorController::getCameraVerInf(std::string&) { return {}; }
bool ISensorController::sync_fov() { return {}; }
bool ISensorController::getShutterValue(int&) { return {}; }
bool ISensorController::setShutterValue(int) { return {}; }
bool ISensorController::shutterUp() { return {}; }
bool ISensorController::shutterDown() { return {}; }
bool ISensorController::getIRSwitch(int&) { return {}; }
bool ISensorController::getWhiteSwitch(int&) { return {}; }
bool ISensorController::setIRSwitch(int) { return {}; }
bool ISensorController::setWhiteSwitch(int) { return {}; }
bool ISensorController::setWhiteMode(int) { return {}; }
bool ISensorController::getWhiteMode(int&) { return {}; }
bool ISensorController::setLightType(int) { return {}; }
bool ISensorController::getLightType(int&) { return {}; }
bool ISensorController::getIrisValue(int&) { return {}; }
bool ISensorController::setIrisValue(int) { return {}; }
// The bool& is separate from the bool result: false is returned, and the status variable keeps its
// old value.
bool ISensorController::getHeatStatus(bool&) { return {}; }
bool ISensorController::getTempValue(int&) { return {}; }
// The void* is never dereferenced, so this body sets no demand on what it points to.
bool ISensorController::setIrLedInfo(void*) { return {}; }
