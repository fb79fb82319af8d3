// Focus moves through the controller's lens operations. Positions are the lens motor's steps scaled to 0..1;
// a channel without a motorised lens has no move options and refuses moves.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "FocusScale.h"
#include "Operations.h"
#include "core/Profile.h"
#include "core/Session.h"
#include "sim/Sim.h"

namespace sensorctl::onvif {

namespace {

// The focus mode the controller's own focus steps set before moving: automatic focus off.
constexpr int kMotionFocusMode = 1;

bool hasMotorisedLens(const OnvifContext& p_objContext, int p_nChannel)
{
    return moduleField(p_objContext.objSession.profile().module(p_nChannel).getDetail(), "lensId", 0) > 0;
}

int focusChannel(OnvifContext& p_objContext, const SoapElement& p_objRequest, bool p_bNeedsLens)
{
    const int nChannel = channelOfSource(p_objContext, requireChild(p_objRequest, "VideoSourceToken").strText);
    if (p_bNeedsLens && !hasMotorisedLens(p_objContext, nChannel))
        throw FaultError{
            noImagingForSourceFault("video source " + sourceToken(nChannel) + " has no motorised lens to focus")};
    return nChannel;
}

double numberIn(const SoapElement& p_objElement, double p_fMin, double p_fMax)
{
    char* pEnd = nullptr;
    const double fValue = strtod(p_objElement.strText.c_str(), &pEnd);
    if (pEnd == p_objElement.strText.c_str() || '\0' != *pEnd || !std::isfinite(fValue) || fValue < p_fMin ||
        fValue > p_fMax)
        throw FaultError{invalidArgValFault(p_objElement.strName + " '" + p_objElement.strText +
                                            "' is not a number from " + decimal(p_fMin) + " to " + decimal(p_fMax))};
    return fValue;
}

const SoapElement* anyChild(const SoapElement& p_objParent, const char* p_szName)
{
    for (const SoapElement& objChild : p_objParent.vecChildren)
        if (p_szName == objChild.strName) return &objChild;
    return nullptr;
}

void range(XmlOut& p_objOut, const char* p_szName, double p_fMin, double p_fMax)
{
    p_objOut.open(p_szName).leaf("tt:Min", decimal(p_fMin)).leaf("tt:Max", decimal(p_fMax)).close();
}

int currentSteps(ISensorController& p_objController)
{
    int nSteps = 0;
    if (!p_objController.getFocusValue(nSteps))
        throw FaultError{actionFailedFault("the lens did not report its focus position")};
    return nSteps;
}

void focusTo(ISensorController& p_objController, int p_nSteps)
{
    if (!p_objController.setFocusMode(kMotionFocusMode) || !p_objController.setFocusValue(p_nSteps))
        throw FaultError{actionFailedFault("the lens did not take the focus move")};
}

// The optional Speed of an Absolute or Relative move, the default (full) speed without one.
double speedOf(const SoapElement& p_objMove)
{
    const SoapElement* pSpeed = anyChild(p_objMove, "Speed");
    return nullptr == pSpeed ? 1.0 : numberIn(*pSpeed, kSlowestFocusSpeed, 1);
}

}  // namespace

std::string getMoveOptions(OnvifContext& p_objContext, const SoapElement& p_objRequest)
{
    const int nChannel = focusChannel(p_objContext, p_objRequest, false);
    XmlOut objOut;
    objOut.open("timg:GetMoveOptionsResponse").open("timg:MoveOptions");
    if (hasMotorisedLens(p_objContext, nChannel)) {
        objOut.open("tt:Absolute");
        range(objOut, "tt:Position", 0, 1);
        range(objOut, "tt:Speed", kSlowestFocusSpeed, 1);
        objOut.close();
        objOut.open("tt:Relative");
        range(objOut, "tt:Distance", -1, 1);
        range(objOut, "tt:Speed", kSlowestFocusSpeed, 1);
        objOut.close();
        objOut.open("tt:Continuous");
        range(objOut, "tt:Speed", -1, 1);
        objOut.close();
    }
    return objOut.str();
}

std::string move(OnvifContext& p_objContext, const SoapElement& p_objRequest)
{
    const int nChannel = focusChannel(p_objContext, p_objRequest, true);
    ISensorController& objController = p_objContext.objSession.controller(nChannel);
    const SoapElement& objFocus = requireChild(p_objRequest, "Focus");
    // The simulated lens runs a move at the speed it was given; the controller has no speed of its own for it.
    const int nIsp = p_objContext.objSession.ispChannel(nChannel);
    if (const SoapElement* pAbsolute = anyChild(objFocus, "Absolute")) {
        const double fPosition = numberIn(requireChild(*pAbsolute, "Position"), 0, 1);
        sim::setFocusSpeed(nIsp, speedOf(*pAbsolute));
        focusTo(objController, fractionToSteps(fPosition));
    } else if (const SoapElement* pRelative = anyChild(objFocus, "Relative")) {
        const double fDistance = numberIn(requireChild(*pRelative, "Distance"), -1, 1);
        sim::setFocusSpeed(nIsp, speedOf(*pRelative));
        const int nFrom = currentSteps(objController);
        focusTo(objController, std::clamp(nFrom + fractionToSteps(fDistance), kFocusNearSteps, kFocusFarSteps));
    } else if (const SoapElement* pContinuous = anyChild(objFocus, "Continuous")) {
        // The motor runs toward its limit until Stop, as fast as the speed's size says.
        const double fSpeed = numberIn(requireChild(*pContinuous, "Speed"), -1, 1);
        sim::setFocusSpeed(nIsp, std::max(std::fabs(fSpeed), kSlowestFocusSpeed));
        if (0 == fSpeed)
            focusTo(objController, currentSteps(objController));
        else
            focusTo(objController, fSpeed > 0 ? kFocusFarSteps : kFocusNearSteps);
    } else {
        throw FaultError{invalidArgsFault("Focus names no Absolute, Relative or Continuous move")};
    }
    XmlOut objOut;
    objOut.open("timg:MoveResponse");
    return objOut.str();
}

std::string stop(OnvifContext& p_objContext, const SoapElement& p_objRequest)
{
    const int nChannel = focusChannel(p_objContext, p_objRequest, true);
    ISensorController& objController = p_objContext.objSession.controller(nChannel);
    if (!objController.setFocusValue(currentSteps(objController)))
        throw FaultError{actionFailedFault("the lens did not stop")};
    XmlOut objOut;
    objOut.open("timg:StopResponse");
    return objOut.str();
}

std::string getStatus(OnvifContext& p_objContext, const SoapElement& p_objRequest)
{
    const int nChannel = focusChannel(p_objContext, p_objRequest, true);
    ISensorController& objController = p_objContext.objSession.controller(nChannel);
    // Moving or not first: a lens read as idle then reports where it came to rest.
    const bool bMoving = sim::focusMotorState(p_objContext.objSession.ispChannel(nChannel)).bMoving;
    const int nSteps = currentSteps(objController);
    XmlOut objOut;
    objOut.open("timg:GetStatusResponse").open("timg:Status").open("tt:FocusStatus20");
    objOut.leaf("tt:Position", decimal(stepsToFraction(nSteps))).leaf("tt:MoveStatus", bMoving ? "MOVING" : "IDLE");
    return objOut.str();
}

}  // namespace sensorctl::onvif
