#include "platform/console.h"
#include "run/run.h"

// Returning from main writes out what is still buffered, then the system releases what
// the process holds. The tool ends here, but for memory that cannot be had once the pass
// has begun, which the new-handler of run.cpp ends it for.
int main(int argc, char** argv) { return run_with_utf8_arguments(argc, argv, run_extraction); }
