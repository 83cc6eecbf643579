#include "pack/pack.h"

// Returning from main writes out what is still buffered: the only place tivoka-pack ends
// but for running out of memory.
int main(int argc, char** argv) { return run_pack(argc, argv); }
