// The ISP library's single control call, its options and the records the controller exchanges with it.
#pragma once

#include "HostTypes.h"
#include "IspRecords.h"

// Command numbers are open-ended: any key number may be passed as a command.
enum ia_cmd_e : int {
    IA_CMD_UI_MIRROR = 2384,
    IA_CMD_DYNAMIC_PARAMS_CMDS_GET = 4112,
};

enum ia_cmd_opt_e {
    IA_CMD_OPT_SET = 0,
    IA_CMD_OPT_GET = 1,
    IA_CMD_OPT_GET_PARAM_RNAGE = 2,
    IA_CMD_OPT_CORRECT_PARAM = 3,
    IA_CMD_OPT_GET_EXEC_STATUS = 4,
};

enum {
    IA_DYNAMIC_CMD_MAX = 16,
    IA_DYNAMIC_ITEM_MAX = 64,
};

// Answer of IA_CMD_DYNAMIC_PARAMS_CMDS_GET: the commands whose ranges differ per machine.
struct ia_dynamic_cmd_list_st {
    u32 cmd_cnt;
    u32 cmd_list[IA_DYNAMIC_CMD_MAX];
};

// Answer of IA_CMD_OPT_GET_PARAM_RNAGE for one command.
struct ia_dynamic_params_attr_st {
    int param_type;  // 0: a list of items
    int default_value;
    int min_value;
    int max_value;
    int items_cnt;
    int item[IA_DYNAMIC_ITEM_MAX];
};

static_assert(sizeof(ia_dynamic_cmd_list_st) == 68, "dynamic command list is 68 bytes");
static_assert(sizeof(ia_dynamic_params_attr_st) == 276, "dynamic parameter record is 276 bytes");

// Returns 0 on success. channel is 0-based.
int ia_ioctrl_v2(int channel, ia_cmd_e cmd, int opt, void* arg);
