// A run that finds no memory where it cannot return the failure (a new-handler: the
// names and paths built around the pass, tivoka-pack's records): both programs end it
// here, the one place but main that ends the process.
#pragma once

// Writes `output_line` (if any) to standard output, then "not enough memory" to standard
// error; the run's status, 1.
int say_no_memory(const char* output_line);
// The same, then the end of the process with that status.
[[noreturn]] void end_for_want_of_memory(const char* output_line);
