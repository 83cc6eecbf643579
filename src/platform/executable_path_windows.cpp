#include <windows.h>

#include "platform/executable_path.h"
#include "platform/wide_path_windows.h"

bool drive_form_executable_path(std::string& path) {
    // GetModuleFileNameW truncates silently: a result equal to the buffer size means
    // the path did not fit, so try again with a larger buffer.
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
        std::wstring wide(size, L'\0');
        DWORD length = GetModuleFileNameW(nullptr, &wide[0], size);
        if (length == 0) return false;
        if (length < size) {
            wide.resize(length);
            path = utf8_of(wide.c_str());
            return !path.empty();
        }
    }
    return false;
}
