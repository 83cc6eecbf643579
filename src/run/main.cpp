#include "run/run.h"

// Returning from main writes out what is still buffered, then the system releases what
// the process holds: the only place the tool ends.
int main(int argc, char** argv) { return run_extraction(argc, argv); }
