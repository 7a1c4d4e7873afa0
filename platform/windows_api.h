// The Windows API as the platform layer includes it: without the rarely used parts and
// without the min and max macros, which would take the place of std::min and std::max.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
