// Output files appear whole or not at all. The bytes go to a file that no name points
// to, and only a complete file takes its name, in one step that replaces whatever had
// the name without opening or following it: so a link or a FIFO planted under the name
// is replaced, a failed write leaves the old file as it was, and a kill at any moment
// leaves each name with the old file or the new one.
//
// On Linux the file is unnamed (O_TMPFILE in the output directory) and linked under its
// name when complete. Where the name exists already, or the file system has no unnamed
// files, the file gets a temporary name first, created exclusively, and is renamed over
// the final name. Temporary names start with ".tivoka-", so they never pass for an
// output file, and an interrupt removes the one being written. Windows uses a temporary
// name and MoveFileExW (the wide-character calls reach paths longer than MAX_PATH).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/archive_reader.h"
#include "platform/platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

std::string directory_part;  // the name's directory, "." when it has none
std::string temporary;       // the temporary name being tried or written
unsigned temporaries_made = 0;
// The temporary file that exists at this moment, for the interrupt handler.
const char* volatile pending_temporary = nullptr;
unsigned long last_failure = 0;  // the system's error number for the last failure

#ifdef _WIN32
int failed(int result) {
    last_failure = GetLastError();
    return result;
}
#else
int failed(int result) {
    last_failure = unsigned(errno);
    return result;
}
#endif

#ifdef _WIN32
constexpr const char* SEPARATORS = "\\/:";
unsigned long process_id() { return GetCurrentProcessId(); }
#else
constexpr const char* SEPARATORS = "/";
unsigned long process_id() { return static_cast<unsigned long>(getpid()); }
#endif

// Sets `temporary` to ".tivoka-<file name>-<process>-<count>" beside `name`.
void next_temporary_name(const std::string& name) {
    size_t cut = name.find_last_of(SEPARATORS);
    cut = cut == std::string::npos ? 0 : cut + 1;
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "-%lu-%u", process_id(), temporaries_made++);
    temporary.assign(name, 0, cut);
    temporary += ".tivoka-";
    temporary.append(name, cut, std::string::npos);
    temporary += suffix;
}

#ifndef _WIN32

// Signals that would end the process are held while a temporary name comes or goes,
// so the handler always knows whether one exists.
class interrupts_held {
public:
    interrupts_held() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~interrupts_held() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

private:
    sigset_t before_;
};

bool write_all(int fd, const uint8_t* bytes, size_t length) {
    while (length > 0) {
        ssize_t put = write(fd, bytes, length);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += put;
        length -= size_t(put);
    }
    return true;
}

// Gives the temporary name (which exists) the final name, or removes it.
int settle_temporary(const std::string& name, int result) {
    interrupts_held held;
    if (result == PUBLISHED && rename(temporary.c_str(), name.c_str()) != 0) result = failed(CREATE_FAILED);
    if (result != PUBLISHED) unlink(temporary.c_str());
    pending_temporary = nullptr;
    return result;
}

int publish_through_temporary_name(const std::string& name, const uint8_t* bytes, size_t length) {
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        next_temporary_name(name);
        interrupts_held held;
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) pending_temporary = temporary.c_str();
        else if (errno != EEXIST) return failed(CREATE_FAILED);
    }
    if (fd < 0) return failed(CREATE_FAILED);
    bool written = write_all(fd, bytes, length);
    if (!written) failed(WRITE_FAILED);
    if (close(fd) != 0 && written) written = failed(false);
    return settle_temporary(name, written ? PUBLISHED : WRITE_FAILED);
}

// Gives the unnamed file open as `fd` the name `target`: by the descriptor itself where
// the kernel allows it (AT_EMPTY_PATH, which older kernels keep for privileged
// processes), else, from the first refusal on, through its /proc/self/fd link.
int link_unnamed(int fd, const char* unnamed, const char* target) {
    static bool by_descriptor = [] {
#ifdef TIVOKA_TEST_HOOKS
        // The tests' build may be held to the /proc link, so that both ways are tested.
        if (const char* forced = std::getenv("TIVOKA_LINK")) return std::strcmp(forced, "proc") != 0;
#endif
        return true;
    }();
    if (by_descriptor) {
        if (linkat(fd, "", AT_FDCWD, target, AT_EMPTY_PATH) == 0) return 0;
        if (errno == EEXIST) return -1;
        by_descriptor = false;
    }
    return linkat(AT_FDCWD, unnamed, AT_FDCWD, target, AT_SYMLINK_FOLLOW);
}

// An unnamed file, complete, takes a name that already exists: through a temporary
// name of its own, renamed over the final one.
int replace_with_unnamed(const std::string& name, int fd, const char* unnamed) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        next_temporary_name(name);
        interrupts_held held;
        if (link_unnamed(fd, unnamed, temporary.c_str()) == 0) {
            pending_temporary = temporary.c_str();
            break;
        }
        if (errno != EEXIST) return failed(CREATE_FAILED);
    }
    if (!pending_temporary) return failed(CREATE_FAILED);
    return settle_temporary(name, PUBLISHED);
}

void remove_temporary_and_end(int signal_number) {
    if (const char* pending = pending_temporary) unlink(pending);
    // The handler was reset to the default on entry: raising the signal again ends the
    // process the way the signal would have, so the exit status shows it.
    raise(signal_number);
}

#else

// The wide-character form of a path, for the calls that take names longer than
// MAX_PATH: an absolute path as "\\?\C:\..." or "\\?\UNC\server\...". Fixed storage,
// so that no call allocates.
constexpr int WIDE_PATH = 32768 + 8;
wchar_t wide_temporary[WIDE_PATH], wide_name[WIDE_PATH];

const wchar_t* wide_path(const std::string& path, wchar_t* out) {
    const wchar_t* prefix = L"";
    size_t skip = 0;
    if (path.size() > 2 && path[1] == ':' && path[2] == '\\') {
        prefix = L"\\\\?\\";
    } else if (path.compare(0, 2, "\\\\") == 0 && path.compare(0, 4, "\\\\?\\") != 0) {
        prefix = L"\\\\?\\UNC\\";
        skip = 2;
    }
    const size_t prefix_length = wcslen(prefix);
    wcscpy(out, prefix);
    int converted = MultiByteToWideChar(CP_ACP, 0, path.c_str() + skip, -1, out + prefix_length,
                                        int(WIDE_PATH - prefix_length));
    return converted > 0 ? out : nullptr;
}

BOOL WINAPI remove_temporary_on_interrupt(DWORD) {
    if (pending_temporary) DeleteFileW(wide_temporary);
    return FALSE;  // then the default handling ends the process
}

#endif

}  // namespace

const char* publish_failure_reason() { return system_error_text(last_failure); }

void reserve_output_names(size_t longest_name) {
    directory_part.reserve(longest_name);
    temporary.reserve(longest_name + 64);
}

int publish_file(const std::string& name, const uint8_t* bytes, size_t length) {
#ifdef _WIN32
    const wchar_t* final_name = wide_path(name, wide_name);
    if (!final_name) return failed(CREATE_FAILED);
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        next_temporary_name(name);
        if (!wide_path(temporary, wide_temporary)) return failed(CREATE_FAILED);
        file = CreateFileW(wide_temporary, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return failed(CREATE_FAILED);
    }
    if (file == INVALID_HANDLE_VALUE) return failed(CREATE_FAILED);
    pending_temporary = temporary.c_str();
    bool written = true;
    while (written && length > 0) {
        DWORD chunk = length > 0x40000000 ? 0x40000000 : DWORD(length), put = 0;
        written = WriteFile(file, bytes, chunk, &put, nullptr) && put == chunk;
        if (!written) failed(WRITE_FAILED);
        bytes += put;
        length -= put;
    }
    if (!CloseHandle(file) && written) written = failed(false);
    int result = written ? PUBLISHED : WRITE_FAILED;
    if (result == PUBLISHED && !MoveFileExW(wide_temporary, final_name, MOVEFILE_REPLACE_EXISTING))
        result = failed(CREATE_FAILED);
    if (result != PUBLISHED) DeleteFileW(wide_temporary);
    pending_temporary = nullptr;
    return result;
#else
    size_t cut = name.find_last_of('/');
    if (cut == std::string::npos)
        directory_part.assign(".");
    else
        directory_part.assign(name, 0, cut + 1);
    int fd = open(directory_part.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return publish_through_temporary_name(name, bytes, length);
    if (!write_all(fd, bytes, length)) {
        failed(WRITE_FAILED);
        close(fd);
        return WRITE_FAILED;
    }
    char unnamed[32];
    std::snprintf(unnamed, sizeof unnamed, "/proc/self/fd/%d", fd);
    int result = PUBLISHED;
    if (link_unnamed(fd, unnamed, name.c_str()) != 0)
        result = errno == EEXIST ? replace_with_unnamed(name, fd, unnamed) : -1;
    close(fd);
    // Without /proc an unnamed file cannot be linked: write it again under a name.
    return result == -1 ? publish_through_temporary_name(name, bytes, length) : result;
#endif
}

void install_interrupt_cleanup() {
#ifdef _WIN32
    SetConsoleCtrlHandler(remove_temporary_on_interrupt, TRUE);
#else
    struct sigaction action = {};
    action.sa_handler = remove_temporary_and_end;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    // A signal the tool was started with ignored (a background job's SIGINT) stays so.
    for (int signal_number : {SIGINT, SIGTERM}) {
        struct sigaction current;
        if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaction(signal_number, &action, nullptr);
    }
    // Past a file-size limit a write fails, and the write-error path says so.
    signal(SIGXFSZ, SIG_IGN);
#endif
}
