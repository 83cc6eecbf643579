// Windows writes under a temporary name and moves the file over its final name with
// MoveFileExW; the wide-character calls reach paths longer than MAX_PATH.
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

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

// The staged folder that exists at this moment and every path made in it, for the
// handler, which runs on a thread of its own: changed only under the lock.
struct staged_wide_folder_now {
    std::wstring folder;
    std::vector<std::wstring> paths;
};
staged_wide_folder_now staged;
bool staged_pending = false;
CRITICAL_SECTION staged_lock;
bool staged_lock_made = false;

class staged_held {
public:
    staged_held() {
        if (!staged_lock_made) {
            InitializeCriticalSection(&staged_lock);
            staged_lock_made = true;
        }
        EnterCriticalSection(&staged_lock);
    }
    ~staged_held() { LeaveCriticalSection(&staged_lock); }
};

void remove_staged_now() {
    if (!staged_pending) return;
    for (const std::wstring& path : staged.paths) DeleteFileW(path.c_str());
    RemoveDirectoryW(staged.folder.c_str());
}

BOOL WINAPI remove_temporary_on_interrupt(DWORD) {
    if (const wchar_t* pending = pending_temporary) DeleteFileW(pending);
    if (staged_lock_made) {
        // Held for good: the process ends, and nothing may move a file meanwhile.
        EnterCriticalSection(&staged_lock);
        remove_staged_now();
    }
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

namespace {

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

std::string base_name(const std::string& name) {
    const size_t cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::wstring wide(const std::string& path) {
    std::wstring out;
    return wide_path(path, out) ? std::wstring(out.c_str()) : std::wstring();
}

}  // namespace

bool staged_files::open(const std::string& name) {
    discard();
    publisher names;
    static unsigned folders_made = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        names.temporaries_made = folders_made++;
        next_temporary_name(names, name, "\\/:", GetCurrentProcessId());
        const std::wstring folder = wide(names.temporary);
        if (folder.empty()) break;
        staged_held held;
        if (CreateDirectoryW(folder.c_str(), nullptr)) {
            folder_ = names.temporary;
            staged.folder = folder;
            staged.paths.clear();
            staged_pending = true;
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    error_ = GetLastError();
    return false;
}

std::string staged_files::staged_path(const std::string& name) const { return folder_ + "\\" + base_name(name); }

stage_result staged_files::write(const std::string& name, file_content& content) {
    const std::wstring path = wide(staged_path(name));
    HANDLE file;
    {
        staged_held held;
        file = path.empty() ? INVALID_HANDLE_VALUE
                            : CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            error_ = GetLastError();
            return stage_result::create_failed;
        }
        staged.paths.push_back(path);
        names_.push_back(name);
    }
    handle_sink sink(file);
    const bool made = content.write(sink);
    if (!CloseHandle(file) && made) {
        error_ = GetLastError();
        return stage_result::write_failed;
    }
    if (made) return stage_result::written;
    error_ = sink.error;
    return sink.error ? stage_result::write_failed : stage_result::content_failed;
}

bool staged_files::publish() {
    staged_held held;
    const size_t count = names_.size();
    std::vector<std::wstring> finals(count), backups(count);
    size_t moved = 0;
    bool good = true;
    for (; moved < count && good; ++moved) {
        finals[moved] = wide(names_[moved]);
        const std::wstring from = wide(staged_path(names_[moved]));
        const DWORD attributes = finals[moved].empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(finals[moved].c_str());
        if (finals[moved].empty() || from.empty()) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            good = false;
            break;
        }
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
                SetLastError(ERROR_DIRECTORY);
                good = false;
                break;
            }
            const std::wstring backup = wide(folder_ + "\\.tivoka-old-" + std::to_string(moved));
            if (!MoveFileExW(finals[moved].c_str(), backup.c_str(), 0)) {
                good = false;
                break;
            }
            backups[moved] = backup;
            staged.paths.push_back(backup);
        }
        if (!MoveFileExW(from.c_str(), finals[moved].c_str(), 0)) {
            good = false;
            break;
        }
    }
    if (!good) {
        error_ = GetLastError();
        for (size_t i = moved + 1; i-- > 0;) {
            if (i >= count) continue;
            if (i < moved) MoveFileExW(finals[i].c_str(), wide(staged_path(names_[i])).c_str(), 0);
            if (!backups[i].empty()) MoveFileExW(backups[i].c_str(), finals[i].c_str(), 0);
        }
    }
    remove_folder();
    return good;
}

void staged_files::remove_folder() {
    remove_staged_now();
    staged_pending = false;
    staged.paths.clear();
    folder_.clear();
    names_.clear();
}

void staged_files::discard() {
    if (folder_.empty()) return;
    staged_held held;
    remove_folder();
}
