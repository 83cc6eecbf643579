/*
 * Forwards arguments and error text unconverted; length alone, not a terminator, bounds writes.
 */
#include <cstdio>

#include "platform/console.h"

int run_with_utf8_arguments(int argc, char** argv, int (*run)(int, char**)) { return run(argc, argv); }

void write_error_text(const char* text, size_t length) { std::fwrite(text, 1, length, stderr); }
