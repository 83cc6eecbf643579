// Signals that would end the process, held while the names a signal handler reads change,
// so that it always finds them whole (Linux).
#pragma once

#include <csignal>

class interrupts_held {
public:
    interrupts_held() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, s);
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~interrupts_held() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    interrupts_held(const interrupts_held&) = delete;
    interrupts_held& operator=(const interrupts_held&) = delete;

private:
    sigset_t before_;
};
