/*
 * Starts a Node child process that reports its port on standard output, and offers a relay that
 * forwards to that port. A test builds the server first, checks that its port is not 0, then
 * builds the relay on it and gives clients the relay's port. The relay runs one accepting thread
 * plus one pump thread per connection, which share the byte count and the cut flag. Destroying
 * either object waits for its process or its threads to end.
 */
#pragma once
// The real tus server (tests/online/tus/server.mjs, @tus/server with its
// file store) run by Node for one test, and a TCP relay in front of it that
// can cut the connection once a given number of bytes went through.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Handed to the child so that it inherits this process's environment.
extern char** environ;

namespace tovik::fake {

// The folder of the tus peer in the source tree.
inline std::filesystem::path tusFolder(const std::filesystem::path& source) { return source / "tests/online/tus"; }

// Why the tus peer cannot run here, or nothing when it can.
inline std::optional<std::string> tusMissing(const std::filesystem::path& source) {
    // Asks the shell, which searches PATH as posix_spawnp does below.
    if (std::system("command -v node >/dev/null 2>&1") != 0) return "node is not installed: the tus server cannot run";
    if (!std::filesystem::exists(tusFolder(source) / "node_modules/@tus/server/package.json"))
        return "@tus/server is not installed: run scripts/setup (npm ci in tests/online/tus)";
    return std::nullopt;
}

// Owns the child process and the write end of its standard input. When the start fails port()
// stays 0, so callers must check it.
class TusServer {
public:
    // Blocks until the child prints its first line or closes its output.
    TusServer(const std::filesystem::path& source, const std::filesystem::path& store) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The child drops the parent's ends. If it kept in[1], closing stdin_ here would never
        // show it an end of input.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // argv points into these two strings, so they must live until the spawn returns.
        std::string script = (tusFolder(source) / "server.mjs").string();
        std::string folder = store.string();
        std::vector<char*> argv{const_cast<char*>("node"), script.data(), folder.data(), nullptr};
        // posix_spawnp returns an error number rather than setting errno. On failure pid_ goes
        // back to -1, which skips both the read below and the kill in the destructor.
        if (posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        // Without closing our copy of the write end, the read below would hang if the child died
        // before printing.
        close(out[1]);
        stdin_ = in[1];
        // Read byte by byte, to stop right at the line's end.
        std::string line;
        char c;
        while (pid_ > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        // "PORT 4321" gives 4321, the digits starting at offset 5; any other line leaves 0.
        if (line.starts_with("PORT ")) port_ = std::atoi(line.c_str() + 5);
    }
    // The waitpid reaps the child, so no zombie is left behind.
    ~TusServer() {
        if (stdin_ >= 0) close(stdin_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    // A copy would close the same descriptor and signal the same process twice.
    TusServer(const TusServer&) = delete;
    TusServer& operator=(const TusServer&) = delete;

    int port() const { return port_; }
    // Takes the port as an argument so that the address can name the relay instead of the server.
    std::string endpoint(int port) const {
        return "http://127.0.0.1:" + std::to_string(port) + "/storage/v1/upload/resumable/sign";
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

// Relays 127.0.0.1:port() to the target port; once `cutAfter` bytes have
// gone from clients to the target in all, the connection carrying that byte
// is closed on both sides, once.
class Relay {
public:
    Relay(int target, long long cutAfter) : target_(target), cutAfter_(cutAfter) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // sin_port is still 0, so the system picks a free port; getsockname then reads which one.
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 16);
        socklen_t len = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, once the listener and the port are set and every member exists.
        accepter_ = std::thread([this] { acceptLoop(); });
    }
    // The order matters: the shutdown wakes the blocked accept, and joining the accepter first
    // means no pump can be added while the pumps are joined. Each pump sees stop_ within about 100
    // ms, its poll timeout.
    ~Relay() {
        stop_ = true;
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        accepter_.join();
        std::lock_guard lock(mutex_);
        for (auto& t : pumps_) t.join();
    }
    int port() const { return port_; }
    bool cut() const { return cut_; }
    long long forwarded() const { return sent_; }
    // The connections clients opened through the relay.
    std::size_t connections() {
        std::lock_guard lock(mutex_);
        return pumps_.size();
    }

private:
    void acceptLoop() {
        while (!stop_) {
            int client = accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            int server = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(std::uint16_t(target_));
            // A refused target costs only this client; the relay goes on accepting.
            if (connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                close(client);
                close(server);
                continue;
            }
            // connections() may read the list from the test's thread meanwhile.
            std::lock_guard lock(mutex_);
            pumps_.emplace_back([this, client, server] { pump(client, server); });
        }
    }
    // Copies both ways until one side closes, a send falls short, the cut is due or the relay
    // stops. It owns both sockets and closes them at the end.
    void pump(int client, int server) {
        std::vector<char> buffer(64 * 1024);
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        while (!stop_) {
            if (poll(fds, 2, 100) < 0) break;
            bool done = false;
            for (int i = 0; i < 2 && !done; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                std::size_t room = buffer.size();
                // Reads at most one byte past the limit, so the cut falls at an exact place: with
                // cutAfter_ 10 and sent_ 8 the room is 3, sent_ becomes 11 and the cut follows.
                // The +1 also keeps the room above 0 when sent_ equals the limit.
                if (i == 0 && !cut_) room = std::size_t(std::min<long long>(room, cutAfter_ - sent_ + 1));
                ssize_t n = recv(fds[i].fd, buffer.data(), room, 0);
                if (n <= 0) {
                    done = true;
                    break;
                }
                // MSG_NOSIGNAL turns a write to a closed socket into an error; otherwise SIGPIPE
                // would end the test process.
                if (send(fds[1 - i].fd, buffer.data(), std::size_t(n), MSG_NOSIGNAL) != n) done = true;
                if (i == 0) {
                    sent_ += n;
                    // cut_ stays true from here on, so later connections pass without a limit and
                    // a resumed upload can finish.
                    if (!cut_ && sent_ > cutAfter_) {
                        cut_ = true;
                        done = true;
                    }
                }
            }
            if (done) break;
        }
        shutdown(client, SHUT_RDWR);
        shutdown(server, SHUT_RDWR);
        close(client);
        close(server);
    }

    int target_;
    long long cutAfter_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> cut_{false};
    std::atomic<long long> sent_{0};
    std::thread accepter_;
    std::mutex mutex_;
    // Finished threads stay in the list until the destructor, so its size counts past connections
    // as well as open ones.
    std::vector<std::thread> pumps_;
};

}  // namespace tovik::fake
