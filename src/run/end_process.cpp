#include <cstdlib>

#include "end_process.h"

// exit() writes out what is still buffered in open files, then the system releases them.
void end_process(int status) { std::exit(status); }
