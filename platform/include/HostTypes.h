// Basic integer types shared by the host services and the controller.
#pragma once

typedef unsigned int u32;
typedef long long INT64;
