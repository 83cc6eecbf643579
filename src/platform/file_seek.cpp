#include "platform/platform.h"

#ifndef _WIN32
#include <sys/types.h>
#endif

bool seek_from_start(std::FILE* file, uint32_t offset) {
#ifdef _WIN32
    return _fseeki64(file, int64_t(offset), SEEK_SET) == 0;
#else
    static_assert(sizeof(off_t) >= 8, "archive offsets need a 64-bit off_t");
    return fseeko(file, off_t(offset), SEEK_SET) == 0;
#endif
}
