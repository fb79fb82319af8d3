// Records the ISP reads or writes for the commands that carry more than one 32-bit value.
#pragma once

#include "HostTypes.h"

/// Day/night thresholds (the commands of keys 145, 146 and 154).
struct dn_thr_st {
    u32 d2n_thr;         ///< day-to-night threshold
    u32 n2d_thr;         ///< night-to-day threshold
    u32 dn_sensitivity;  ///< sensitivity
};

/// Day/night switching times (the commands of keys 149 to 152).
struct dn_time_st {
    u32 d2n_hour;  ///< hour of the switch to night
    u32 d2n_min;   ///< its minute
    u32 n2d_hour;  ///< hour of the switch to day
    u32 n2d_min;   ///< its minute
};

/// Sensor check (command 2816): three request fields, then the answer word.
struct sensor_check_st {
    int field[3];  ///< the request fields
    int answer;    ///< the ISP's answer
};

/// Camera version text (command 2496); the ISP may fill all of it without a terminator.
struct ia_camera_version_st {
    char text[50];  ///< the version text
};

static_assert(sizeof(dn_thr_st) == 12, "day/night threshold record is 12 bytes");
static_assert(sizeof(dn_time_st) == 16, "day/night time record is 16 bytes");
static_assert(sizeof(sensor_check_st) == 16, "sensor check record is 16 bytes");
static_assert(sizeof(ia_camera_version_st) == 50, "camera version record is 50 bytes");
