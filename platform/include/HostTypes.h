// Basic integer type shared by the host services and the controller.
#pragma once

typedef unsigned int u32;
