#include <windows.h>

#include "platform/processors.h"

unsigned usable_processors() {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
    unsigned count = 0;
    for (; process; process &= process - 1) ++count;
    return count;
}
