#include "platform/report.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/console.h"

namespace {

const char* program_name = "tivoka";

}  // namespace

void set_program_name(const char* name) { program_name = name; }

void report(const char* format, ...) {
    // One write a message, so that a console takes it whole in its own characters; on
    // the stack, as the line that says memory ran out must be said without any.
    char room[4096];
    const int named = std::snprintf(room, sizeof room, "%s: ", program_name);
    if (named < 0 || size_t(named) >= sizeof room) return;
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(room + named, sizeof room - size_t(named), format, arguments);
    va_end(arguments);
    if (length < 0) return;
    if (size_t(named) + size_t(length) < sizeof room) {
        write_error_text(room, size_t(named) + size_t(length));
        return;
    }
    std::string whole(size_t(named) + size_t(length) + 1, '\0');
    std::snprintf(&whole[0], whole.size(), "%s: ", program_name);
    va_start(arguments, format);
    std::vsnprintf(&whole[size_t(named)], whole.size() - size_t(named), format, arguments);
    va_end(arguments);
    write_error_text(whole.data(), whole.size() - 1);
}
