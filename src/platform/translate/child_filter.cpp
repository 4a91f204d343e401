/*
 * Starts a child with pipes on its three standard streams, then moves bytes in a single poll loop
 * until both of its outputs close, and finally reaps it. The order matters: the parent drops its
 * copies of the child's ends right after the spawn, and SIGPIPE stays blocked from before the
 * first write until any pending one is consumed.
 */
#include "platform/translate/child_filter.h"

#include "document/tovik_error.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tovik::translate {

namespace {

// Owns one descriptor, with -1 for closed. Closing twice is harmless, and the poll loop reads the
// -1 as a stream that is finished.
struct Fd {
    int fd = -1;
    ~Fd() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

void makePipe(Fd& read, Fd& write) {
    int fds[2];
    // Close-on-exec keeps the parent's ends out of the child, which would otherwise hold its own
    // input open and never see it end. The copies dup2 makes on 0, 1 and 2 do not inherit the
    // flag.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw TovikError("o sistema recusou abrir um processo", std::string("pipe: ") + strerror(errno));
    read.fd = fds[0];
    write.fd = fds[1];
}

}  // namespace

FilterResult runFilter(const std::vector<std::string>& argv, const std::string& input,
                       const std::atomic<bool>* cancel) {
    Fd inRead, inWrite, outRead, outWrite, errRead, errWrite;
    makePipe(inRead, inWrite);
    makePipe(outRead, outWrite);
    makePipe(errRead, errWrite);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inRead.fd, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite.fd, 2);

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // The error comes back as the return value, not in errno.
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw TovikError(argv[0] + std::string(" não está instalado"), argv[0] + std::string(": ") + strerror(spawned));
    // While the parent held these write ends, the reads below would never reach end of file.
    inRead.close();
    outWrite.close();
    errWrite.close();
    // A blocking write of a large input would sleep until all of it fitted, while the child might
    // itself be waiting for its output to be read.
    fcntl(inWrite.fd, F_SETFL, O_NONBLOCK);

    // A child that exits before reading all its input must not kill us with
    // SIGPIPE: block it on this thread while writing, and drop what it raised.
    sigset_t pipeSignal, oldMask;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &oldMask);

    FilterResult result;
    size_t written = 0;
    if (input.empty()) inWrite.close();
    char buffer[65536];
    bool cancelled = false;
    while (outRead.fd >= 0 || errRead.fd >= 0) {
        if (cancel && cancel->load()) {
            cancelled = true;
            break;
        }
        pollfd fds[3];
        int n = 0;
        if (inWrite.fd >= 0) fds[n++] = {inWrite.fd, POLLOUT, 0};
        if (outRead.fd >= 0) fds[n++] = {outRead.fd, POLLIN, 0};
        if (errRead.fd >= 0) fds[n++] = {errRead.fd, POLLIN, 0};
        // The 100 ms limit bounds how long a cancel goes unnoticed when no stream moves.
        if (poll(fds, nfds_t(n), 100) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == inWrite.fd) {
                // Writes may be partial: if 65536 of 200000 bytes are taken, the next round offers
                // the remaining 134464.
                ssize_t w = ::write(inWrite.fd, input.data() + written, input.size() - written);
                if (w > 0) written += size_t(w);
                if (w < 0 && errno != EAGAIN) inWrite.close();
                // Closing the pipe is what tells the child its input is complete.
                if (written == input.size()) inWrite.close();
            } else {
                Fd& source = fds[i].fd == outRead.fd ? outRead : errRead;
                std::string& sink = fds[i].fd == outRead.fd ? result.out : result.err;
                ssize_t r = ::read(source.fd, buffer, sizeof buffer);
                if (r > 0)
                    sink.append(buffer, size_t(r));
                else if (r == 0 || errno != EAGAIN)
                    source.close();
            }
        }
    }
    inWrite.close();
    timespec zero{0, 0};
    // The zero timeout only collects a SIGPIPE already pending; left there, it would be delivered
    // once the old mask returns.
    while (sigtimedwait(&pipeSignal, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    // The signal comes before the wait, which would otherwise last until the child finished by
    // itself.
    if (cancelled) kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (cancelled) throw TovikError("Cancelado.", argv[0] + std::string(" cancelled"));
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace tovik::translate
