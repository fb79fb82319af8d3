/*
 * Explains the infrared budget before or after a set, without setting anything itself. irBudgetOf
 * pairs a key with its partner from the catalogue's flags; the rule and the refusal then read the
 * partner's current value from the controller at each call, so their answers hold only for that
 * moment.
 */
#include "core/IrBudget.h"

#include "SensorFile.h"
#include "SensorKeyInfo.h"
#include "core/Keys.h"

namespace sensorctl {

namespace {

// The detail field's value of the modules whose infrared power is limited.
constexpr u32 kLimitedIrPower = 17;

std::optional<int> partnerValue(const IrBudget& p_stBudget, ISensorController& p_objController)
{
    int nValue = 0;
    // A failed read and a negative value both count as unknown; the callers then leave the partner
    // out or refuse nothing.
    if (!p_objController.getParameter(static_cast<int>(p_stBudget.nPartner), nValue) || nValue < 0) return std::nullopt;
    return nValue;
}

}  // namespace

bool limitsIrPower(const std::string& p_strDetail)
{
    u32 nInfrared = 0;
    return 0 == getDetailFieldTou32(p_strDetail.c_str(), "isInfrared", &nInfrared) && kLimitedIrPower == nInfrared;
}

std::optional<IrBudget> irBudgetOf(const std::string& p_strDetail, u32 p_nKey)
{
    const SensorKeyInfo* pInfo = sensorKeyInfo(p_nKey);
    if (nullptr == pInfo || 0 == (pInfo->nFlags & SENSOR_KEY_FLAG_IR_BUDGET) || !limitsIrPower(p_strDetail))
        return std::nullopt;
    const SensorKeyInfo* pRows = nullptr;
    const size_t nRows = sensorKeyCatalogue(&pRows);
    // The partner is the first flagged row with a different key; without one there is no budget to
    // share.
    for (size_t i = 0; i < nRows; ++i)
        if (pRows[i].nKey != p_nKey && 0 != (pRows[i].nFlags & SENSOR_KEY_FLAG_IR_BUDGET))
            return IrBudget{p_nKey, pRows[i].nKey, SENSOR_IR_POWER_BUDGET};
    return std::nullopt;
}

std::string irBudgetRule(const IrBudget& p_stBudget, ISensorController& p_objController)
{
    std::string strRule = keyName(p_stBudget.nKey) + " + " + keyName(p_stBudget.nPartner) +
                          " stay within the infrared power budget of " + std::to_string(p_stBudget.nBudget);
    if (const std::optional<int> optPartner = partnerValue(p_stBudget, p_objController)) {
        // Signed, so that a partner already past the budget gives a negative room, shown as 0:
        // with a budget of 100, a partner at 60 leaves 40 and one at 120 leaves 0.
        const long nRoom = static_cast<long>(p_stBudget.nBudget) - *optPartner;
        strRule += " (" + keyName(p_stBudget.nPartner) + " is " + std::to_string(*optPartner) + ", so at most " +
                   std::to_string(nRoom < 0 ? 0 : nRoom) + " here)";
    }
    return strRule;
}

std::string irBudgetRefusal(const IrBudget& p_stBudget, ISensorController& p_objController, long p_nValue)
{
    const std::optional<int> optPartner = partnerValue(p_stBudget, p_objController);
    // The limit itself is allowed: with a budget of 100 and the partner at 60, 40 passes and 41 is
    // refused. A negative value is not refused here.
    if (!optPartner || p_nValue < 0 || static_cast<unsigned long long>(p_nValue) + *optPartner <= p_stBudget.nBudget)
        return "";
    return "refused: " + irBudgetRule(p_stBudget, p_objController);
}

}  // namespace sensorctl
