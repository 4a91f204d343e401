#pragma once
// A stand-in for the backend on 127.0.0.1: each test gives the answer of
// every request through one function, and reads back what was sent. The
// server keeps the query with the path ("/rest/v1/x?select=a").
#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tovik::fake {

struct HubRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct HubReply {
    int status = 200;
    std::string body = "{}";
    std::map<std::string, std::string> headers;
    int delayMs = 0;
};

class Hub {
public:
    using Answer = std::function<HubReply(const HubRequest&)>;

    explicit Hub(Answer answer = {}) : answer_(std::move(answer)) {
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            HubRequest r{request.method, request.target, {}, request.body};
            for (const auto& [name, value] : request.headers) {
                std::string lower = name;
                for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
                r.headers[lower] = value;
            }
            Answer answer;
            {
                std::lock_guard lock(mutex_);
                recorded_.push_back(r);
                answer = answer_;
            }
            HubReply reply = answer ? answer(r) : HubReply{404, "{\"message\":\"no answer\"}"};
            if (reply.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
            response.status = reply.status;
            for (const auto& [name, value] : reply.headers) response.set_header(name, value);
            if (!reply.body.empty()) response.set_content(reply.body, "application/json");
        };
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        server_.Patch(".*", handler);
        server_.Delete(".*", handler);
        server_.set_payload_max_length(1ull << 30);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Hub() {
        server_.stop();
        thread_.join();
    }
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void answer(Answer a) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(a);
    }
    std::vector<HubRequest> requests() const {
        std::lock_guard lock(mutex_);
        return recorded_;
    }
    std::vector<HubRequest> requests(const std::string& prefix) const {
        std::lock_guard lock(mutex_);
        std::vector<HubRequest> out;
        for (const auto& r : recorded_)
            if (r.target.starts_with(prefix)) out.push_back(r);
        return out;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    Answer answer_;
    std::vector<HubRequest> recorded_;
};

}  // namespace tovik::fake
