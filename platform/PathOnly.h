#pragma once

#include <fcntl.h>

// Opens a folder only to reach or identify it, which needs no permission to
// read it, where the system offers that.
#ifdef O_PATH
inline constexpr int PathOnly = O_PATH;
#else
inline constexpr int PathOnly = O_RDONLY;
#endif
