#include <cstdio>

#include "process_ended.h"
#include "end_process.h"

void end_process(int status) {
    std::fflush(nullptr);
    throw harness::process_ended{status};
}
