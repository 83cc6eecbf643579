#include <windows.h>

#include <cstdio>
#include <functional>

#include "platform/input_file.h"
#include "platform/wide_path_windows.h"

bool open_input_file(const std::string& path, input_file& file, open_failure& failure) {
    failure = open_failure();
    const std::wstring wide = wide_path(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        failure.kind = "is a directory";
        return false;
    }
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failure.error = GetLastError();
        failure.missing = failure.error == ERROR_FILE_NOT_FOUND || failure.error == ERROR_PATH_NOT_FOUND;
        return false;
    }
    LARGE_INTEGER size = {};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
        CloseHandle(handle);
        failure.kind = "is not a regular file";
        return false;
    }
    file.handle = reinterpret_cast<intptr_t>(handle);
    file.length = uint64_t(size.QuadPart);
    return true;
}

int64_t read_at(const input_file& file, uint64_t offset, uint8_t* out, uint64_t length, unsigned long* error) {
    uint64_t done = 0;
    while (done < length) {
        const uint64_t at = offset + done;
        OVERLAPPED position = {};
        position.Offset = DWORD(at);
        position.OffsetHigh = DWORD(at >> 32);
        const uint64_t left = length - done;
        const DWORD asked = left > 0x40000000 ? 0x40000000 : DWORD(left);
        DWORD got = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(file.handle), out + done, asked, &got, &position)) {
            const DWORD failure = GetLastError();
            if (failure == ERROR_HANDLE_EOF) break;
            if (error) *error = failure;
            return -1;
        }
        if (got == 0) break;  // the end of the file
        done += got;
    }
    return int64_t(done);
}

void close_input_file(input_file& file) {
    if (file.is_open()) CloseHandle(reinterpret_cast<HANDLE>(file.handle));
    file = input_file();
}

namespace {

// The names in `directory` (with its trailing separator) that `keep` takes, given each
// name and whether it is a folder; "." and ".." left out.
std::vector<std::string> names_in(const std::string& directory, const std::function<bool(const std::string&, bool)>& keep) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide_path(directory + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = utf8_of(found.cFileName);
        if (name != "." && name != ".." && keep(name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0))
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

}  // namespace

std::vector<std::string> regular_files_in(const std::string& directory,
                                          const std::function<bool(const std::string&)>& wanted) {
    return names_in(directory, [&](const std::string& name, bool folder) { return !folder && wanted(name); });
}

std::vector<std::string> folders_in(const std::string& directory) {
    return names_in(directory, [](const std::string&, bool folder) { return folder; });
}

// Windows's own texts follow the user's language: the usual errors get the English
// texts the Linux build prints, the rest their number.
const char* system_error_text(unsigned long error) {
    switch (error) {
    case DAMAGED_DATA_ERROR: return DAMAGED_DATA_TEXT;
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
    static thread_local char text[40];
    std::snprintf(text, sizeof text, "Windows error %lu", error);
    return text;
}

bool is_same_file(const input_file& file, const std::string& path) {
    if (!file.is_open()) return false;
    HANDLE named = CreateFileW(wide_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a, b;
    const bool same = GetFileInformationByHandle(reinterpret_cast<HANDLE>(file.handle), &a) &&
                      GetFileInformationByHandle(named, &b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                      a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(named);
    return same;
}

bool path_exists(const std::string& path) { return GetFileAttributesW(wide_path(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

unsigned long reach_error(const std::string& path, bool& missing) {
    missing = false;
    if (GetFileAttributesW(wide_path(path).c_str()) != INVALID_FILE_ATTRIBUTES) return 0;
    const DWORD error = GetLastError();
    missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return error;
}

bool is_directory(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_regular_file(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string real_path(const std::string& path) {
    std::wstring wide;
    if (!wide_text(path, wide)) return path;
    std::wstring resolved(32768, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), DWORD(resolved.size()), &resolved[0], nullptr);
    if (length == 0 || length >= resolved.size()) return path;
    resolved.resize(length);
    return utf8_of(resolved.c_str());
}
