// Correction of stored values into the ranges that the ISP accepts now.
#include <cstring>

#include "SensorDiag.h"
#include "SensorKeyVal.h"
#include "ia_ioctrl.h"

// Asks the ISP for its dynamic commands, finds the first record of each with findKeyVal and passes
// the ISP a pointer to that record's value, so keys outside the list keep theirs.
int keyval_correct(int p_nChannel_id, KeyVal* p_pKeyval, u32 p_nKeyValNum)
{
    if (!SENSOR_CHECK(NULL != p_pKeyval, "")) return -1;

    ia_dynamic_cmd_list_st dnaCmdList;
    // Zeroed so that a query that fails without filling the record leaves a count of 0, and the
    // loop corrects nothing.
    memset(&dnaCmdList, 0, sizeof(dnaCmdList));
    SENSOR_CHECK(0 == ia_ioctrl_v2(p_nChannel_id, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, (void*)(&dnaCmdList)),
                 "");

    // The count is the ISP's; the record holds no more than IA_DYNAMIC_CMD_MAX commands.
    int nCmdCnt = static_cast<int>(dnaCmdList.cmd_cnt);
    if (nCmdCnt > IA_DYNAMIC_CMD_MAX) nCmdCnt = IA_DYNAMIC_CMD_MAX;
    for (int i = 0; i < nCmdCnt; ++i) {
        const u32 nCmd = dnaCmdList.cmd_list[i];
        const int nIndex = findKeyVal(p_pKeyval, p_nKeyValNum, nCmd);
        if (nIndex < 0) {
            SENSOR_NOTICE("cmd_list[%d]=%d\n", i, nCmd);
            continue;
        }
        const u32 index = static_cast<u32>(nIndex);
        SENSOR_DBG("before correct: (%d,%d)\n", p_pKeyval[index].key, p_pKeyval[index].value);
        // The key itself serves as the command number; a failed correction is reported, the loop
        // goes on and the result is still 0.
        SENSOR_CHECK(0 == ia_ioctrl_v2(p_nChannel_id, (ia_cmd_e)p_pKeyval[index].key, IA_CMD_OPT_CORRECT_PARAM,
                                       &p_pKeyval[index].value),
                     "");
        SENSOR_DBG("after correct: (%d,%d)\n", p_pKeyval[index].key, p_pKeyval[index].value);
    }
    return 0;
}
