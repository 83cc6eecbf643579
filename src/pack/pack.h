// tivoka-pack: edited pictures back into a new archive, proven before it is written.
#pragma once

// The whole run; returns the exit status.
int run_pack(int argc, char** argv);
