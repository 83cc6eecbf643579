#include "platform/worker_threads.h"

new_threads_take_no_signals::new_threads_take_no_signals() : before_{} {}
new_threads_take_no_signals::~new_threads_take_no_signals() = default;
