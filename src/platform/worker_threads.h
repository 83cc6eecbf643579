// Threads started while one of these lives never take the signals that end the process
// (Linux): the main thread alone takes them, and its handler removes the staged files
// with nothing of the run going on beside it. On Windows the console's handler has a
// thread of its own and stops the main thread itself.
#pragma once

class new_threads_take_no_signals {
public:
    new_threads_take_no_signals();
    ~new_threads_take_no_signals();
    new_threads_take_no_signals(const new_threads_take_no_signals&) = delete;
    new_threads_take_no_signals& operator=(const new_threads_take_no_signals&) = delete;

private:
    alignas(16) unsigned char before_[128];  // the thread's signal mask before
};
