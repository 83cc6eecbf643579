#include "pack/pack.h"
#include "platform/console.h"

// Returning from main writes out what is still buffered: the only place tivoka-pack ends
// but for running out of memory.
int main(int argc, char** argv) { return run_with_utf8_arguments(argc, argv, run_pack); }
