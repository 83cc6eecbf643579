// Windows writes under a temporary name and moves the file over its final name with
// MoveFileExW; the wide-character calls reach paths longer than MAX_PATH.
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "platform/output_file.h"
#include "platform/staged_files.h"
#include "platform/wide_path_windows.h"

namespace {

// The temporary file that exists at this moment, for the console's interrupt handler,
// which can reach nothing that is passed.
const wchar_t* volatile pending_temporary = nullptr;

publish_result failed(publisher& out, publish_result result) {
    out.last_failure = GetLastError();
    return result;
}

// The thread that writes every file, which the handler stops before it removes them.
HANDLE main_thread = nullptr;

// Runs on a thread of its own, for Ctrl+C and Ctrl+Break, and when the console closes
// or the user logs off or the system shuts down. The main thread is stopped before the
// files are removed, so that it makes none meanwhile; never while it publishes, nor
// while it holds the names the handler reads.
BOOL WINAPI remove_temporary_on_interrupt(DWORD) {
    for (;;) {
        // Publishing staged files is never left half done: this waits for its end, and
        // the run goes on to say it was interrupted.
        if (staging::hold_while_publishing()) return TRUE;
        const bool stopped = main_thread && SuspendThread(main_thread) != DWORD(-1);
        if (!(stopped && staging::is_publishing()) && staging::remove_watched_now()) {
            if (const wchar_t* pending = pending_temporary) DeleteFileW(pending);
            return FALSE;  // then the default handling ends the process, the main thread still stopped
        }
        if (!stopped) return FALSE;
        ResumeThread(main_thread);
        Sleep(1);
    }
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

void install_interrupt_cleanup() {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, THREAD_SUSPEND_RESUME, FALSE,
                    0);
    SetConsoleCtrlHandler(remove_temporary_on_interrupt, TRUE);
}

