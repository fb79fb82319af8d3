// The infrared power budget as the user meets it: on a module with the limited infrared power the near and
// far strengths share one budget, and a set past it is refused by the controller without a word of its own.
#pragma once

#include <optional>
#include <string>

#include "ISensorController.h"

namespace sensorctl {

struct IrBudget {
    u32 nKey;      // the key asked about
    u32 nPartner;  // the other strength of the budget
    u32 nBudget;   // what the two may sum to
};

// Whether the channel's module limits the infrared power (its detail says so).
bool limitsIrPower(const std::string& p_strDetail);
// The budget p_nKey shares on such a module; nullopt for another key or module.
std::optional<IrBudget> irBudgetOf(const std::string& p_strDetail, u32 p_nKey);
// The rule in words, with the partner's value now: "KEY_IR_MANUAL_STRG_NEAR + KEY_IR_MANUAL_STRG_FAR stay within
// the infrared power budget of 100 (KEY_IR_MANUAL_STRG_FAR is 60, so at most 40 here)".
std::string irBudgetRule(const IrBudget& p_stBudget, ISensorController& p_objController);
// Why the budget refuses p_nValue for the key now; "" when it allows it.
std::string irBudgetRefusal(const IrBudget& p_stBudget, ISensorController& p_objController, long p_nValue);

}  // namespace sensorctl
