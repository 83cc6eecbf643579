#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/wide_path_windows.h"

namespace {

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

// How many processes share the console: 1 when it is the program's own.
unsigned long console_processes() {
#ifdef TIVOKA_TEST_HOOKS
    // The tests stand in for Explorer, which Wine has none of.
    if (const char* given = std::getenv("TIVOKA_CONSOLE_PROCESSES")) return std::strtoul(given, nullptr, 10);
#endif
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2);
}

bool input_is_console() {
#ifdef TIVOKA_TEST_HOOKS
    if (const char* given = std::getenv("TIVOKA_INPUT_IS_CONSOLE")) return std::strcmp(given, "1") == 0;
#endif
    return is_console(GetStdHandle(STD_INPUT_HANDLE));
}

// The run's last line where the console is the program's own, and the wait for Enter.
void hold_own_console_open() {
    if (console_processes() != 1 || !input_is_console()) return;
    std::fflush(stdout);
    const char line[] = "Press Enter to close this window\n";
    write_error_text(line, sizeof line - 1);
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
    }
}

}  // namespace

int run_with_utf8_arguments(int argc, char** argv, int (*run)(int, char**)) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (wide) {
        for (int i = 0; i < count; ++i) arguments.push_back(utf8_of(wide[i]));
        LocalFree(wide);
    } else {
        arguments.assign(argv, argv + argc);
    }
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(&argument[0]);
    pointers.push_back(nullptr);
    const int status = run(int(arguments.size()), pointers.data());
    hold_own_console_open();
    return status;
}

void write_error_text(const char* text, size_t length) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (is_console(error) && length < 0x10000000) {
        // On the stack for a message of the usual length: the line that says memory ran
        // out must be said without any.
        wchar_t room[4096];
        DWORD written = 0;
        const int wide = MultiByteToWideChar(CP_UTF8, 0, text, int(length), room, 4096);
        if (wide > 0) {
            std::fflush(stderr);
            WriteConsoleW(error, room, DWORD(wide), &written, nullptr);
            return;
        }
        std::wstring longer;
        if (wide_text(std::string(text, length), longer)) {
            std::fflush(stderr);
            WriteConsoleW(error, longer.data(), DWORD(longer.size()), &written, nullptr);
            return;
        }
    }
    std::fwrite(text, 1, length, stderr);
}
