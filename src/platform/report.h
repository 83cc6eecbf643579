// A line on standard error in the program's name: "tivoka: ..." or "tivoka-pack: ...".
// The code both programs share (finding the medium, reading a disc) says its problems
// through this. The name is set once, before anything is said, by a program that is not
// tivoka.
#pragma once

void set_program_name(const char* name);

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void report(const char* format, ...);
