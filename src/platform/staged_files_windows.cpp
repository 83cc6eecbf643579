#include <windows.h>

#include <string>
#include <vector>

#include "platform/input_file.h"
#include "platform/staged_files.h"
#include "platform/wide_path_windows.h"

namespace staging {

const char SEPARATOR = '\\';

namespace {

// The watched folder and its files, for the console's handler, which runs on a thread
// of its own: changed only under the lock.
watched_folder<std::wstring> watched;
bool watching = false;
CRITICAL_SECTION lock;
INIT_ONCE lock_made = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK make_lock(PINIT_ONCE, PVOID, PVOID*) {
    InitializeCriticalSection(&lock);
    return TRUE;
}

class locked {
public:
    locked() {
        InitOnceExecuteOnce(&lock_made, make_lock, nullptr, nullptr);
        EnterCriticalSection(&lock);
    }
    ~locked() { LeaveCriticalSection(&lock); }
};

class handle_sink final : public file_sink {
public:
    explicit handle_sink(HANDLE file) : file_(file) {}
    bool put(const uint8_t* bytes, size_t length) override {
        while (length > 0) {
            const DWORD chunk = length > 0x40000000 ? 0x40000000 : DWORD(length);
            DWORD put = 0;
            if (!WriteFile(file_, bytes, chunk, &put, nullptr) || put != chunk) {
                error = GetLastError();
                if (!error) error = ERROR_WRITE_FAULT;
                return false;
            }
            bytes += put;
            length -= put;
        }
        return true;
    }
    unsigned long error = 0;

private:
    HANDLE file_;
};

unsigned long result_of(BOOL done) { return done ? 0 : GetLastError(); }
unsigned long unconvertible() { return ERROR_FILENAME_EXCED_RANGE; }

volatile LONG publishing = 0, signal_held = 0;

}  // namespace

unsigned long this_process() { return GetCurrentProcessId(); }

bool process_runs(unsigned long process) {
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(process));
    if (!handle) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool runs = GetExitCodeProcess(handle, &code) && code == STILL_ACTIVE;
    CloseHandle(handle);
    return runs;
}

// A listing on Windows follows no link: the tool's own listing serves.
std::vector<std::string> folders_in(const std::string& directory) {
    return ::folders_in(directory.empty() ? std::string(".\\") : directory);
}

unsigned long make_private_folder(const std::string& path) {
    const std::wstring wide = wide_path(path);
    return wide.empty() ? unconvertible() : result_of(CreateDirectoryW(wide.c_str(), nullptr));
}
unsigned long remove_file(const std::string& path) {
    const std::wstring wide = wide_path(path);
    return wide.empty() ? unconvertible() : result_of(DeleteFileW(wide.c_str()));
}
unsigned long remove_empty_folder(const std::string& path) {
    const std::wstring wide = wide_path(path);
    return wide.empty() ? unconvertible() : result_of(RemoveDirectoryW(wide.c_str()));
}
unsigned long replace(const std::string& from, const std::string& to) {
    const std::wstring a = wide_path(from), b = wide_path(to);
    if (a.empty() || b.empty()) return unconvertible();
    return result_of(MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}
unsigned long hard_link(const std::string& from, const std::string& to) {
    const std::wstring a = wide_path(from), b = wide_path(to);
    if (a.empty() || b.empty()) return unconvertible();
    return result_of(CreateHardLinkW(b.c_str(), a.c_str(), nullptr));
}
bool exists(const std::string& path) {
    const std::wstring wide = wide_path(path);
    return !wide.empty() && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

unsigned long sync_to_disk(const std::string& path) {
    const std::wstring wide = wide_path(path);
    if (wide.empty()) return unconvertible();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;  // folders need none
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    const unsigned long error = result_of(FlushFileBuffers(file));
    CloseHandle(file);
    return error;
}

// Windows writes a file's bytes out in its own time; the sync before publishing waits.
void start_writing_out(const std::string&) {}

stage_result write_new_file(const std::string& path, file_content& content, unsigned long& error) {
    const std::wstring wide = wide_path(path);
    HANDLE file = wide.empty() ? INVALID_HANDLE_VALUE
                               : CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = wide.empty() ? unconvertible() : GetLastError();
        return stage_result::create_failed;
    }
    handle_sink sink(file);
    const bool made = content.write(sink);
    if (!CloseHandle(file) && made) {
        error = GetLastError();
        return stage_result::write_failed;
    }
    if (made) return stage_result::written;
    error = sink.error;
    return sink.error ? stage_result::write_failed : stage_result::content_failed;
}

unsigned long write_at(const std::string& path, uint64_t offset, const uint8_t* bytes, size_t length) {
    const std::wstring wide = wide_path(path);
    if (wide.empty()) return unconvertible();
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(offset);
    unsigned long error = result_of(SetFilePointerEx(file, at, nullptr, FILE_BEGIN));
    handle_sink sink(file);
    if (error == 0 && !sink.put(bytes, length)) error = sink.error;
    if (!CloseHandle(file) && error == 0) error = GetLastError();
    return error;
}

void watch_folder(const std::string& folder) {
    locked held;
    watched.folder = wide_path(folder);
    watched.paths.clear();
    watching = true;
}
void watch_file(const std::string& path) {
    locked held;
    watched.paths.push_back(wide_path(path));
}
void stop_watching() {
    locked held;
    watching = false;
    watched.paths.clear();
    watched.folder.clear();
}

bool remove_watched_now() {
    // Held for good: the process ends, and nothing may change the names meanwhile. The
    // main thread, stopped, may hold it: then it is let to go on, and this tried again.
    InitOnceExecuteOnce(&lock_made, make_lock, nullptr, nullptr);
    if (!TryEnterCriticalSection(&lock)) return false;
    if (!watching) return true;
    for (const std::wstring& path : watched.paths) DeleteFileW(path.c_str());
    RemoveDirectoryW(watched.folder.c_str());
    return true;
}

void end_at_once() {
    for (;;) TerminateProcess(GetCurrentProcess(), 137);
}

void publishing_begins() {
    InterlockedExchange(&signal_held, 0);
    InterlockedExchange(&publishing, 1);
}
bool publishing_ends() {
    InterlockedExchange(&publishing, 0);
    return InterlockedCompareExchange(&signal_held, 0, 0) != 0;
}
bool signal_was_held() { return InterlockedCompareExchange(&signal_held, 0, 0) != 0; }
bool is_publishing() { return InterlockedCompareExchange(&publishing, 0, 0) != 0; }
// The handler waits until publishing is over, and the run goes on to say so.
bool hold_while_publishing() {
    if (InterlockedCompareExchange(&publishing, 0, 0) == 0) return false;
    InterlockedExchange(&signal_held, 1);
    while (InterlockedCompareExchange(&publishing, 0, 0) != 0) Sleep(10);
    return true;
}

}  // namespace staging
