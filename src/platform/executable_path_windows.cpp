#include <windows.h>

#include "platform/executable_path.h"

bool drive_form_executable_path(std::string& path) {
    // GetModuleFileNameA truncates silently: a result equal to the buffer size means
    // the path did not fit, so try again with a larger buffer.
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
        path.assign(size, '\0');
        DWORD length = GetModuleFileNameA(nullptr, &path[0], size);
        if (length == 0) return false;
        if (length < size) {
            path.resize(length);
            return true;
        }
    }
    return false;
}
