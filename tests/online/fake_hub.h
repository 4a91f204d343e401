#pragma once
// A stand-in for the backend on 127.0.0.1, over the tests' HTTP peer: each
// test gives the answer of every request through one function, and reads
// back what was sent. A request's target keeps its query
// ("/rest/v1/x?select=a").
#include "fake_http_server.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tovik::fake {

using HubRequest = Recorded;

struct HubReply {
    int status = 200;
    std::string body = "{}";
    std::map<std::string, std::string> headers;
    int delayMs = 0;
};

class Hub {
public:
    using Answer = std::function<HubReply(const HubRequest&)>;

    explicit Hub(Answer answer = {}) { this->answer(std::move(answer)); }

    std::string url() const { return server_.url(); }
    void answer(Answer a) {
        server_.answer([a = std::move(a)](const Recorded& r) {
            HubReply h = a ? a(r) : HubReply{404, "{\"message\":\"no answer\"}"};
            return Reply{h.status, h.body, "application/json", h.delayMs, h.headers};
        });
    }
    std::vector<HubRequest> requests() const { return server_.requests(); }
    std::size_t count(const std::string& prefix) const { return server_.count(prefix); }
    // Those whose target starts with `prefix`.
    std::vector<HubRequest> requests(const std::string& prefix) const {
        std::vector<HubRequest> out;
        for (auto& r : server_.requests())
            if (r.target.starts_with(prefix)) out.push_back(std::move(r));
        return out;
    }

private:
    HttpServer server_;
};

}  // namespace tovik::fake
