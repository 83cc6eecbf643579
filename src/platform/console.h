// The process's command line and its console: the arguments as UTF-8, the messages in
// the console's own characters, and the window Explorer opened for the program held
// open until its user has read it.
#pragma once

#include <cstddef>

// Runs a program's `run` on its arguments as UTF-8 (on Windows from the command line's
// UTF-16, whatever the system's code page; elsewhere argv as it is), then, on Windows,
// holds a console of the program's own open: when Explorer opened it for the program (a
// double click, a picture dropped on it) and standard input is that console, the run
// ends with "Press Enter to close this window" and waits for it; never in a console
// that was there before the program, in a script or with standard input redirected.
// Returns run's status.
int run_with_utf8_arguments(int argc, char** argv, int (*run)(int, char**));

// Writes `text` (UTF-8) to standard error: to a Windows console in its own characters,
// elsewhere (a file, a pipe, any other system) byte for byte.
void write_error_text(const char* text, size_t length);
