#pragma once
// A peer on 127.0.0.1 that answers each request with bytes of the test's
// choosing over a plain socket: what a sound server never sends (a body
// shorter than its length, no length at all, headers and then silence or a
// trickle).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tovik::fake {

class RawPeer {
public:
    struct Answer {
        std::string bytes;  // status line, headers and what of the body goes
        // Then the connection stays open and silent until the client leaves
        // or the peer ends; otherwise it closes at once.
        bool hold = false;
        // Before that, one byte of this every 100 ms.
        std::string trickle;
    };
    // Given the request's head (request line and headers).
    using Script = std::function<Answer(const std::string& head)>;

    explicit RawPeer(Script script) : script_(std::move(script)) {
        if (::pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("listen on 127.0.0.1");
        port_ = ntohs(address.sin_port);
        accepting_ = std::thread([this] { accept(); });
    }
    ~RawPeer() {
        // The pipe stays readable: every wait below wakes and ends.
        [[maybe_unused]] auto written = ::write(stop_[1], "x", 1);
        accepting_.join();
        for (std::thread& t : serving_) t.join();
        ::close(listener_);
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    std::string url(const std::string& path = "/ggml-base.bin") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int requests() const { return requests_; }

private:
    // Whether `fd` became readable before the peer was told to stop.
    bool wait(int fd) const {
        pollfd both[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        while (::poll(both, 2, -1) < 0) {
        }
        return !(both[1].revents & POLLIN);
    }

    void accept() {
        while (wait(listener_)) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::lock_guard lock(mutex_);
            serving_.emplace_back([this, client] { serve(client); });
        }
    }

    void serve(int client) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && wait(client)) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            head.append(buffer, std::size_t(n));
        }
        if (head.find("\r\n\r\n") != std::string::npos) {
            ++requests_;
            const Answer answer = script_(head);
            for (std::size_t sent = 0; sent < answer.bytes.size();) {
                const ssize_t n = ::send(client, answer.bytes.data() + sent, answer.bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;  // the client left
                sent += std::size_t(n);
            }
            for (char c : answer.trickle) {
                pollfd stop{stop_[0], POLLIN, 0};
                if (::poll(&stop, 1, 100) != 0 || ::send(client, &c, 1, MSG_NOSIGNAL) != 1) break;
            }
            // Silent until the client closes (a read of nothing) or the peer ends.
            while (answer.hold && wait(client) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
            }
        }
        ::close(client);
    }

    Script script_;
    int stop_[2] = {-1, -1};
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> requests_{0};
    std::thread accepting_;
    std::mutex mutex_;
    std::vector<std::thread> serving_;
};

}  // namespace tovik::fake
