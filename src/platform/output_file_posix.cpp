// On Linux the file is unnamed (O_TMPFILE in the output directory) and linked under its
// name when complete. Where the name exists already, or the file system has no unnamed
// files, the file gets a temporary name first, created exclusively, and is renamed over
// the final name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/output_file.h"
#include "platform/interrupts_held_posix.h"
#include "platform/staged_files.h"

namespace {

// The temporary file that exists at this moment, for the signal handler, which can
// reach nothing that is passed.
const char* volatile pending_temporary = nullptr;

publish_result failed(publisher& out, publish_result result) {
    out.last_failure = unsigned(errno);
    return result;
}

void next_temporary(publisher& out, const std::string& name) {
    next_temporary_name(out, name, "/", static_cast<unsigned long>(getpid()));
}


bool write_all(int fd, const uint8_t* bytes, size_t length) {
    while (length > 0) {
        ssize_t put = write(fd, bytes, length);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += put;
        length -= size_t(put);
    }
    return true;
}

// Gives the temporary name (which exists) the final name, or removes it.
publish_result settle_temporary(publisher& out, const std::string& name, publish_result result) {
    interrupts_held held;
    if (result == publish_result::published && rename(out.temporary.c_str(), name.c_str()) != 0)
        result = failed(out, publish_result::create_failed);
    if (result != publish_result::published) unlink(out.temporary.c_str());
    pending_temporary = nullptr;
    return result;
}

publish_result publish_through_temporary_name(publisher& out, const std::string& name, const uint8_t* bytes,
                                              size_t length) {
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        next_temporary(out, name);
        interrupts_held held;
        fd = open(out.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            pending_temporary = out.temporary.c_str();
        else if (errno != EEXIST)
            return failed(out, publish_result::create_failed);
    }
    if (fd < 0) return failed(out, publish_result::create_failed);
    bool written = write_all(fd, bytes, length);
    if (!written) failed(out, publish_result::write_failed);
    if (close(fd) != 0 && written) {
        failed(out, publish_result::write_failed);
        written = false;
    }
    return settle_temporary(out, name, written ? publish_result::published : publish_result::write_failed);
}

// Gives the unnamed file open as `fd` the name `target`: by the descriptor itself where
// the kernel allows it (AT_EMPTY_PATH, which older kernels keep for privileged
// processes), else, from the first refusal on, through its /proc/self/fd link.
int link_unnamed(publisher& out, int fd, const char* unnamed, const char* target) {
    if (out.link_by_descriptor) {
        if (linkat(fd, "", AT_FDCWD, target, AT_EMPTY_PATH) == 0) return 0;
        if (errno == EEXIST) return -1;
        out.link_by_descriptor = false;
    }
    return linkat(AT_FDCWD, unnamed, AT_FDCWD, target, AT_SYMLINK_FOLLOW);
}

// An unnamed file, complete, takes a name that already exists: through a temporary
// name of its own, renamed over the final one.
publish_result replace_with_unnamed(publisher& out, const std::string& name, int fd, const char* unnamed) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        next_temporary(out, name);
        interrupts_held held;
        if (link_unnamed(out, fd, unnamed, out.temporary.c_str()) == 0) {
            pending_temporary = out.temporary.c_str();
            break;
        }
        if (errno != EEXIST) return failed(out, publish_result::create_failed);
    }
    if (!pending_temporary) return failed(out, publish_result::create_failed);
    return settle_temporary(out, name, publish_result::published);
}

void remove_temporary_and_end(int signal_number) {
    // Publishing staged files is never left half done: it goes on, and says it was
    // interrupted.
    if (staging::hold_while_publishing()) return;
    if (const char* pending = pending_temporary) unlink(pending);
    staging::remove_watched_now();
    // Raised again with the default handling, the signal ends the process as it would
    // have, once the handler returns, so the exit status shows it.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

}  // namespace

publish_result publish_file(publisher& out, const std::string& name, const uint8_t* bytes, size_t length) {
#ifdef TIVOKA_TEST_HOOKS
    // The tests' build may be held to the /proc link, so that both ways are tested.
    if (const char* forced = std::getenv("TIVOKA_LINK"); forced && std::strcmp(forced, "proc") == 0)
        out.link_by_descriptor = false;
#endif
    const size_t cut = name.find_last_of('/');
    if (cut == std::string::npos)
        out.directory_part.assign(".");
    else
        out.directory_part.assign(name, 0, cut + 1);
    const int fd = open(out.directory_part.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return publish_through_temporary_name(out, name, bytes, length);
    if (!write_all(fd, bytes, length)) {
        failed(out, publish_result::write_failed);
        close(fd);
        return publish_result::write_failed;
    }
    char unnamed[32];
    std::snprintf(unnamed, sizeof unnamed, "/proc/self/fd/%d", fd);
    bool unlinkable = false;
    publish_result result = publish_result::published;
    if (link_unnamed(out, fd, unnamed, name.c_str()) != 0) {
        if (errno == EEXIST)
            result = replace_with_unnamed(out, name, fd, unnamed);
        else
            unlinkable = true;
    }
    close(fd);
    // Without /proc an unnamed file cannot be linked: write it again under a name.
    return unlinkable ? publish_through_temporary_name(out, name, bytes, length) : result;
}

void install_interrupt_cleanup() {
    struct sigaction action = {};
    action.sa_handler = remove_temporary_and_end;
    action.sa_flags = 0;
    sigemptyset(&action.sa_mask);
    // A signal the tool was started with ignored (a background job's SIGINT) stays so.
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction current;
        if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaction(signal_number, &action, nullptr);
    }
    // Past a file-size limit a write fails, and the write-error path says so.
    signal(SIGXFSZ, SIG_IGN);
}

