#pragma once
// A peer for tests: a cpp-httplib server on 127.0.0.1 (a free port) that
// records every request and answers from a script, path by path. A path's
// replies are used once each, in turn; the last one used then repeats.
// Instead of the script, one function may answer every request (`answer`).
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tovik::fake {

struct Recorded {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
    // Multipart fields: name → (filename, content).
    std::map<std::string, std::pair<std::string, std::string>> parts;
    std::string target;  // the path with its query, as sent
    // The client's port: the same for requests over one connection.
    int remotePort = 0;

    // A header by its lower-case name; empty when absent.
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    int delayMs = 0;
    std::map<std::string, std::string> headers;
    // Set, a Range request gets `status` and `body` as they are, never a
    // part of `body` cut by cpp-httplib.
    bool ignoreRange = false;
};

class HttpServer {
public:
    using Answer = std::function<Reply(const Recorded&)>;

    HttpServer() {
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            Recorded r{request.method, request.path, {}, request.body, {}, request.target};
            for (const auto& [name, value] : request.headers) {
                std::string lower = name;
                for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
                r.headers[lower] = value;
            }
            for (const auto& [name, part] : request.files) r.parts[name] = {part.filename, part.content};
            r.remotePort = request.remote_port;
            Reply reply;
            Answer answer;
            {
                std::lock_guard lock(mutex_);
                recorded_.push_back(r);
                answer = answer_;
                if (!answer) reply = scripted(request.path);
            }
            // Outside the lock: an answer may read what was recorded.
            if (answer) reply = answer(r);
            // The peer answers uncompressed: the client takes any encoding,
            // and brotli at the library's top quality cost the unit tests a
            // tenth of their CPU. The request is the server's own mutable
            // object, handed over as const.
            const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");
            if (reply.ignoreRange) const_cast<httplib::Request&>(request).ranges.clear();
            if (reply.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
            response.status = reply.status;
            for (const auto& [name, value] : reply.headers) response.set_header(name, value);
            response.set_content(reply.body, reply.contentType.c_str());
        };
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        server_.Put(".*", handler);
        server_.Patch(".*", handler);
        server_.Delete(".*", handler);
        server_.set_payload_max_length(1ull << 30);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() before the loop runs would be lost and the join would hang.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HttpServer() {
        server_.stop();
        thread_.join();
    }
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

    void reply(const std::string& path, Reply r) {
        std::lock_guard lock(mutex_);
        replies_[path].push_back(std::move(r));
    }
    // Drops the path's pending replies; `r` answers from now on.
    void always(const std::string& path, Reply r) {
        std::lock_guard lock(mutex_);
        replies_[path].clear();
        last_[path] = std::move(r);
    }

    // `a` answers every request from now on (none: back to the script).
    void answer(Answer a) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(a);
    }

    std::vector<Recorded> requests() const {
        std::lock_guard lock(mutex_);
        return recorded_;
    }
    // How many targets start with `prefix`, without copying the requests
    // (tests that poll this in a loop).
    std::size_t count(const std::string& prefix) const {
        std::lock_guard lock(mutex_);
        return std::size_t(std::count_if(recorded_.begin(), recorded_.end(),
                                         [&](const Recorded& r) { return r.target.starts_with(prefix); }));
    }
    std::vector<Recorded> requests(const std::string& path) const {
        std::lock_guard lock(mutex_);
        std::vector<Recorded> out;
        for (const auto& r : recorded_)
            if (r.path == path) out.push_back(r);
        return out;
    }

private:
    // The path's next scripted reply; the caller holds the lock.
    Reply scripted(const std::string& path) {
        auto& queue = replies_[path];
        if (!queue.empty()) {
            last_[path] = queue.front();
            queue.pop_front();
        }
        auto it = last_.find(path);
        return it != last_.end() ? it->second : Reply{404, "{\"error\":{\"message\":\"no reply scripted\"}}"};
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<Recorded> recorded_;
    std::map<std::string, std::deque<Reply>> replies_;
    std::map<std::string, Reply> last_;
    Answer answer_;
};

}  // namespace tovik::fake
