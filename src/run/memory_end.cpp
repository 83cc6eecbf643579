#include "run/memory_end.h"

#include <cstdio>
#include <cstdlib>

#include "platform/report.h"

int say_no_memory(const char* output_line) {
    if (output_line) {
        std::fputs(output_line, stdout);
        std::fflush(stdout);
    }
    report("not enough memory\n");
    return 1;
}

void end_for_want_of_memory(const char* output_line) { std::exit(say_no_memory(output_line)); }
