// TEMPORARY development stubs of the bringup area: each is deleted when the real definition lands;
// this file is removed once empty.
#include "ISensorController.h"

// Answers the start-up, parameter and image-setting calls of ISensorController with fixed results.
// Each body ignores its arguments and reads or changes no member, so the calls can come in any
// order and have no effect on one another. The bool methods return false and the int methods
// return 0, both from the same empty-brace return, which value-initialises whatever type the
// method declares. Reference arguments keep what the caller put in them.
bool ISensorController::init(const ModuleConfigure&) { return {}; }
// Does nothing, so calling it twice or without a preceding init changes nothing.
void ISensorController::uinit() {}
// The int& is not written, so a caller that reads its variable after the call sees its own earlier
// value. The false result is the only thing to go by.
bool ISensorController::getParameter(int, int&) { return {}; }
bool ISensorController::parseSensorParameter(const std::string&, std::vector<std::string>&) { return {}; }
bool ISensorController::getParameters(const std::string&, std::string&) { return {}; }
bool ISensorController::getAllParameters(std::string&) { return {}; }
// Returns 0 from the empty braces and leaves the string as it was passed in.
int ISensorController::SensorCheck(std::string&) { return {}; }
bool ISensorController::getDNMode(int&) { return {}; }
bool ISensorController::setDNMode(int) { return {}; }
bool ISensorController::getWDRSwitch(int&) { return {}; }
// The setters that take int& do not write to it either: a 5 passed in is still 5 after the call,
// and the result is false.
bool ISensorController::setWDRSwitch(int&) { return {}; }
bool ISensorController::getWDRStrength(int&) { return {}; }
bool ISensorController::setWDRStrength(int&) { return {}; }
bool ISensorController::getHLCSwitch(int&) { return {}; }
bool ISensorController::setHLCSwitch(int&) { return {}; }
bool ISensorController::getHLCStrength(int&) { return {}; }
bool ISensorController::setHLCStrength(int&) { return {}; }
bool ISensorController::getBLCSwitch(int&) { return {}; }
bool ISensorController::setBLCSwitch(int&) { return {}; }
bool ISensorController::getBLCStrength(int&) { return {}; }
bool ISensorController::setBLCStrength(int&) { return {}; }
bool ISensorController::getDefogSwitch(int&) { return {}; }
bool ISensorController::setDefogSwitch(int&) { return {}; }
bool ISensorController::getDefogStrength(int&) { return {}; }
bool ISensorController::setDefogStrength(int&) { return {}; }
bool ISensorController::get2DSwitch(int&) { return {}; }
bool ISensorController::set2DSwitch(int&) { return {}; }
bool ISensorController::get2DMode(int&) { return {}; }
bool ISensorController::set2DMode(int&) { return {}; }
bool ISensorController::get2DAutoMaxStrength(int&) { return {}; }
bool ISensorController::set2DAutoMaxStrength(int&) { return {}; }
bool ISensorController::get2DManualMaxStrength(int&) { return {}; }
bool ISensorController::set2DManualMaxStrength(int&) { return {}; }
bool ISensorController::get3DSwitch(int&) { return {}; }
bool ISensorController::set3DSwitch(int&) { return {}; }
bool ISensorController::get3DMode(int&) { return {}; }
bool ISensorController::set3DMode(int&) { return {}; }
bool ISensorController::get3DAutoMaxStrength(int&) { return {}; }
bool ISensorController::set3DAutoMaxStrength(int&) { return {}; }
bool ISensorController::get3DManualMaxStrength(int&) { return {}; }
bool ISensorController::set3DManualMaxStrength(int&) { return {}; }
bool ISensorController::getBeaway(int&) { return {}; }
bool ISensorController::setBeaway(int&) { return {}; }
bool ISensorController::getMirrorValue(int&) { return {}; }
bool ISensorController::setMirrorMode(int) { return {}; }
// An int method, so the empty braces give 0 here where the bool methods around it give false.
int ISensorController::flush() { return {}; }
bool ISensorController::resetToLastParameters() { return {}; }
// The result is 0 whatever number is passed.
int ISensorController::restore(int) { return {}; }
bool ISensorController::restoreAeMode() { return {}; }
bool ISensorController::resetParameters() { return {}; }
