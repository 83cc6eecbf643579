// The system's reason for a failed call, in English whatever the user's language, for
// the messages on standard error.
#include <cstdio>
#include <cstring>

#include "platform/archive_reader.h"

#ifdef _WIN32
#include <windows.h>

const char* system_error_text(unsigned long error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH: return "No such file or directory";
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE: return "No such drive or not a valid path";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "Permission denied";
    case ERROR_NOT_READY: return "The drive is not ready (no disc in it?)";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "No space left on device";
    case ERROR_FILE_TOO_LARGE: return "File too large";
    case ERROR_WRITE_PROTECT: return "Read-only file system";
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE: return "Input/output error";
    case ERROR_FILENAME_EXCED_RANGE: return "File name too long";
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return "File exists";
    case ERROR_DIRECTORY: return "Not a directory";
    default: break;
    }
    static char text[40];
    std::snprintf(text, sizeof text, "Windows error %lu", error);
    return text;
}
#else
const char* system_error_text(unsigned long error) { return std::strerror(int(error)); }
#endif
