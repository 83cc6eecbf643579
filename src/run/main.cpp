#include "run/run.h"

int main(int argc, char** argv) { run_extraction(argc, argv); }
