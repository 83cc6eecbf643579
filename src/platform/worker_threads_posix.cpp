#include "platform/worker_threads.h"

#include <csignal>
#include <cstring>
#include <initializer_list>

static_assert(sizeof(sigset_t) <= 128, "a signal mask fits its room");

new_threads_take_no_signals::new_threads_take_no_signals() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, s);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &held, &before);
    std::memcpy(before_, &before, sizeof before);
}

new_threads_take_no_signals::~new_threads_take_no_signals() {
    sigset_t before;
    std::memcpy(&before, before_, sizeof before);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}
