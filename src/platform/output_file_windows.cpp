// Windows writes under a temporary name and moves the file over its final name with
// MoveFileExW; the wide-character calls reach paths longer than MAX_PATH.
#include <windows.h>

#include <cwchar>

#include "platform/output_file.h"

namespace {

// The temporary file that exists at this moment, for the console's interrupt handler,
// which can reach nothing that is passed.
const wchar_t* volatile pending_temporary = nullptr;

constexpr size_t WIDE_PATH = 32768 + 8;

publish_result failed(publisher& out, publish_result result) {
    out.last_failure = GetLastError();
    return result;
}

// The wide-character form of a path, as the long-path calls take it: an absolute path
// as "\\?\C:\..." or "\\?\UNC\server\...". Its room is reserved once, so that no call
// allocates.
const wchar_t* wide_path(const std::string& path, std::wstring& out) {
    const wchar_t* prefix = L"";
    size_t skip = 0;
    if (path.size() > 2 && path[1] == ':' && path[2] == '\\') {
        prefix = L"\\\\?\\";
    } else if (path.compare(0, 2, "\\\\") == 0 && path.compare(0, 4, "\\\\?\\") != 0) {
        prefix = L"\\\\?\\UNC\\";
        skip = 2;
    }
    const size_t prefix_length = wcslen(prefix);
    out.resize(WIDE_PATH);
    wcscpy(&out[0], prefix);
    const int converted = MultiByteToWideChar(CP_ACP, 0, path.c_str() + skip, -1, &out[prefix_length],
                                              int(WIDE_PATH - prefix_length));
    return converted > 0 ? out.c_str() : nullptr;
}

BOOL WINAPI remove_temporary_on_interrupt(DWORD) {
    if (const wchar_t* pending = pending_temporary) DeleteFileW(pending);
    return FALSE;  // then the default handling ends the process
}

}  // namespace

publish_result publish_file(publisher& out, const std::string& name, const uint8_t* bytes, size_t length) {
    const wchar_t* final_name = wide_path(name, out.wide_name);
    if (!final_name) return failed(out, publish_result::create_failed);
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        next_temporary_name(out, name, "\\/:", GetCurrentProcessId());
        if (!wide_path(out.temporary, out.wide_temporary)) return failed(out, publish_result::create_failed);
        file = CreateFileW(out.wide_temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return failed(out, publish_result::create_failed);
    }
    if (file == INVALID_HANDLE_VALUE) return failed(out, publish_result::create_failed);
    pending_temporary = out.wide_temporary.c_str();
    bool written = true;
    while (written && length > 0) {
        DWORD chunk = length > 0x40000000 ? 0x40000000 : DWORD(length), put = 0;
        written = WriteFile(file, bytes, chunk, &put, nullptr) && put == chunk;
        if (!written) failed(out, publish_result::write_failed);
        bytes += put;
        length -= put;
    }
    if (!CloseHandle(file) && written) {
        failed(out, publish_result::write_failed);
        written = false;
    }
    publish_result result = written ? publish_result::published : publish_result::write_failed;
    if (result == publish_result::published &&
        !MoveFileExW(out.wide_temporary.c_str(), final_name, MOVEFILE_REPLACE_EXISTING))
        result = failed(out, publish_result::create_failed);
    if (result != publish_result::published) DeleteFileW(out.wide_temporary.c_str());
    pending_temporary = nullptr;
    return result;
}

void install_interrupt_cleanup() { SetConsoleCtrlHandler(remove_temporary_on_interrupt, TRUE); }
