// An option that takes a value, in the GNU forms both programs read: "-o DIR", "-oDIR",
// "--output DIR" and "--output=DIR".
#pragma once

#include <cstdlib>
#include <cstring>

// Whether argv[i] is the option `short_name` ("-o", or null when it has none) or
// `long_name` ("--output"); then `value` is its value, or null when none follows, and i
// has moved past a value taken from the next argument.
inline bool option_with_value(int argc, char** argv, int& i, const char* short_name, const char* long_name,
                              const char*& value) {
    const char* argument = argv[i];
    const size_t long_length = std::strlen(long_name);
    value = nullptr;
    if (short_name && std::strncmp(argument, short_name, 2) == 0 && argument[1] != '-') {
        if (argument[2]) value = argument + 2;
    } else if (std::strncmp(argument, long_name, long_length) == 0 &&
               (argument[long_length] == '\0' || argument[long_length] == '=')) {
        if (argument[long_length] == '=') value = argument + long_length + 1;
    } else {
        return false;
    }
    if (!value && i + 1 < argc) value = argv[++i];
    return true;
}

// A whole number from `low` to `high`, written in decimal digits alone.
inline bool whole_number(const char* text, long low, long high, unsigned& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || value < low || value > high) return false;
    out = unsigned(value);
    return true;
}

// The cores work is spread on when -j does not say: those the process may use, at most 8.
unsigned default_jobs();
