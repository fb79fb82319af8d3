// The 64-bit length type of the host's file calls. Kept apart from HostTypes.h so that the controller's
// class header does not bring it into a host that has its own.
#pragma once

typedef long long INT64;
