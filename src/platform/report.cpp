#include "platform/report.h"

#include <cstdarg>
#include <cstdio>

namespace {

const char* program_name = "tivoka";

}  // namespace

void set_program_name(const char* name) { program_name = name; }

void report(const char* format, ...) {
    std::fprintf(stderr, "%s: ", program_name);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}
