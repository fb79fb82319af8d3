// Default and allowed values of the parameters whose ranges the ISP reports per machine.
#include <cstdio>
#include <cstring>

#include "ISensorController.h"
#include "ia_ioctrl.h"
#include "KeyCmdMap.h"
#include "SensorDiag.h"

namespace {
// The commands whose range the host may ask for: those of the keys flagged for it (command = key).
bool isRangeCmd(u32 p_nCmd)
{
    return keyHasFlags(p_nCmd, SENSOR_KEY_FLAG_HAS_RANGE);
}
}  // namespace

bool ISensorController::getSensorParamRange(int p_nCmd, int& nDefault, std::string& strParamRange)
{
    // Zeroed first: a failed or skipped ISP call (lens lock) then reads as an empty list.
    ia_dynamic_cmd_list_st dnaCmdList;
    memset(&dnaCmdList, 0, sizeof(dnaCmdList));
    SENSOR_CHECK(0 == ia_ioctrl_v2(m_nCameraID - 1, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &dnaCmdList), "");

    const u32 nCmdMax = IA_DYNAMIC_CMD_MAX;
    const u32 nCmdCnt = dnaCmdList.cmd_cnt < nCmdMax ? dnaCmdList.cmd_cnt : nCmdMax;
    for (u32 i = 0; i < nCmdCnt; ++i) {
        if (dnaCmdList.cmd_list[i] != static_cast<u32>(p_nCmd) || !isRangeCmd(dnaCmdList.cmd_list[i])) continue;

        ia_dynamic_params_attr_st stAttr;
        memset(&stAttr, 0, sizeof(stAttr));
        SENSOR_CHECK(0 == doIaCmd(static_cast<u32>(p_nCmd), IA_CMD_OPT_GET_PARAM_RNAGE, &stAttr), "");
        if (0 != stAttr.param_type) return true;

        nDefault = stAttr.default_value;
        int nItems = stAttr.items_cnt;
        if (nItems < 0) nItems = 0;
        if (nItems > IA_DYNAMIC_ITEM_MAX) nItems = IA_DYNAMIC_ITEM_MAX;
        char szItem[16];
        for (int n = 0; n < nItems; ++n) {
            const int nLen = snprintf(szItem, sizeof(szItem), n ? " %d" : "%d", stAttr.item[n]);
            strParamRange.append(szItem, static_cast<size_t>(nLen));
        }
        printf("cmd=%d DefaltParam=%d strParamRange=%s\n", p_nCmd, nDefault, strParamRange.c_str());
        return true;
    }
    return false;
}
