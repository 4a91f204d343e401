/*
 * Runs the HTTP client against small servers on this machine and checks both what reaches the
 * server and what the caller gets back. An answer with any status comes back as a Response, while
 * an exchange that is refused, cut or too slow ends in a TransportError whose kind tells the
 * reason. The timing tests rely on the gaps between a server's delay and the request's limits, so
 * those numbers have to be changed together. The session test tells connections apart by the
 * client port the server saw.
 */
#include "fake_http_server.h"
#include "raw_http_peer.h"
#include "platform/http/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

using namespace tovik;

TEST(Http, PostSendsBodyAndHeadersAndReadsAnyStatus) {
    fake::HttpServer server;
    server.reply("/echo", {418, "chá", "text/plain"});
    http::Request request;
    request.method = "POST";
    request.url = server.url() + "/echo";
    request.headers = {{"content-type", "application/json"}, {"x-test", "um valor"}};
    request.body = R"({"a":1})";
    http::Response response = http::send(request);

    // An error status is an answer like another: send() returns it with its body and headers and
    // does not throw.
    EXPECT_EQ(response.status, 418);
    EXPECT_EQ(response.body, "chá");
    EXPECT_EQ(response.header("content-type").value_or(""), "text/plain");
    auto seen = server.requests("/echo");
    // An assertion that ends the test, because the lines below index the first request.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, R"({"a":1})");
    EXPECT_EQ(seen[0].headers["x-test"], "um valor");
    EXPECT_EQ(seen[0].headers["content-type"], "application/json");
}

TEST(Http, MultipartSendsValuesAndFiles) {
    fake::HttpServer server;
    server.reply("/up", {200, "ok"});
    char path[] = "/tmp/http_test_XXXXXX";
    // mkstemp writes the chosen name into path, so path has to be a writable array and holds the
    // real name from here on.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "RIFFdata", 8), 8);
    close(fd);
    http::Request request;
    request.method = "POST";
    request.url = server.url() + "/up";
    // A value part fills only name and value. A file part leaves the value empty and gives the
    // path to read, then the file name and type to announce, so the server sees "fala.wav" and not
    // the temporary name.
    request.parts = {{"model", "whisper", {}, {}, {}}, {"file", "", std::string(path), "fala.wav", "audio/wav"}};
    EXPECT_EQ(http::send(request).status, 200);
    std::remove(path);
    auto parts = server.requests("/up").at(0).parts;
    EXPECT_EQ(parts["model"].second, "whisper");
    EXPECT_EQ(parts["file"], (std::pair<std::string, std::string>{"fala.wav", "RIFFdata"}));
}

TEST(Http, HeaderWithLineBreakIsRefusedBeforeSending) {
    fake::HttpServer server;
    server.reply("/x", {200, "{}"});
    // The third value is built with its length of 3, since a plain literal would end at the NUL
    // and arrive as a harmless "a". The four cover CRLF, a lone LF, NUL and DEL.
    for (const std::string& value :
         std::vector<std::string>{"a\r\nx-evil: 1", "a\nb", std::string("a\0b", 3), "a\x7f"}) {
        http::Request request;
        request.url = server.url() + "/x";
        request.headers = {{"x-api-key", value}};
        try {
            http::send(request);
            ADD_FAILURE() << "sent a header with a control character";
        } catch (const http::TransportError& e) {
            EXPECT_EQ(e.kind(), http::TransportError::Kind::refused);
            // A header can hold a key, so the error's detail may not repeat it.
            EXPECT_EQ(std::string(e.detail()).find(value), std::string::npos) << "the value must not be echoed";
        }
    }
    // The refusal has to come before any byte goes out, so the server must have recorded nothing
    // at all.
    EXPECT_TRUE(server.requests().empty());
}

TEST(Http, OnlyHttpAndHttpsAreSent) {
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
        http::Request request;
        request.url = url;
        EXPECT_THROW(http::send(request), http::TransportError) << url;
    }
}

TEST(Http, ClosedPortIsAConnectFailure) {
    http::Request request;
    // Port 1 is expected to have no listener, so the connection is turned down at once and the
    // timeout of 2 seconds is only a bound.
    request.url = "http://127.0.0.1:1/v1/models";
    request.timeout = 2;
    try {
        http::send(request);
        FAIL();
    } catch (const http::TransportError& e) {
        EXPECT_EQ(e.kind(), http::TransportError::Kind::connect);
        EXPECT_EQ(std::string(e.what()), "Não deu para conectar a 127.0.0.1.");
    }
}

TEST(Http, SlowAnswerTimesOutAndCancelStopsTheRequest) {
    fake::HttpServer server;
    // The answer is held back for 1500 ms, five times the 0.3 s the first request allows.
    server.always("/slow", {200, "{}", "application/json", 1500});
    http::Request request;
    request.url = server.url() + "/slow";
    request.timeout = 0.3;
    try {
        http::send(request);
        FAIL();
    } catch (const http::TransportError& e) {
        EXPECT_EQ(e.kind(), http::TransportError::Kind::timeout);
    }

    std::atomic<bool> cancel{false};
    // With 10 s allowed and the answer due after 1.5 s, neither limit nor answer can come before
    // the flag set at 100 ms, so the outcome must be cancelled.
    request.timeout = 10;
    // The request keeps a pointer to the flag, so the flag has to outlive the send. It is atomic
    // because another thread sets it.
    request.cancel = &cancel;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel = true;
    });
    try {
        http::send(request);
        FAIL();
    } catch (const http::TransportError& e) {
        EXPECT_EQ(e.kind(), http::TransportError::Kind::cancelled);
    }
    stopper.join();
}

// A peer that trickles less than a little per stretch ends as stalled; one
// that thinks in silence before it answers is waited for only within
// `answerWithin`, else within the stall time.
TEST(Http, ATrickleStallsAndSilenceBeforeTheAnswerIsBounded) {
    // The announced length of 100000 bytes keeps the body unfinished while the peer trickles, so
    // the exchange cannot end as complete first.
    fake::RawPeer trickle([](const std::string&) {
        return fake::RawPeer::Answer{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", true, std::string(600, 'x')};
    });
    fake::HttpServer thinking;
    thinking.always("/think", {200, "{}", "application/json", 1500});
    http::Request request;
    request.timeout = 60;
    request.stallTimeout = 0.5;
    // The thinking server takes 1.5 s, which is over the stall time of 0.5 s and under these 5 s.
    // Its answer is therefore accepted only because this limit governs the wait for the first
    // byte.
    request.answerWithin = 5;
    request.url = trickle.url("/");
    try {
        http::send(request);
        FAIL();
    } catch (const http::TransportError& e) {
        EXPECT_EQ(e.kind(), http::TransportError::Kind::stalled);
        EXPECT_STREQ(e.what(), "O servidor 127.0.0.1 parou de mandar dados.");
    }
    request.url = thinking.url() + "/think";
    EXPECT_EQ(http::send(request).body, "{}");
    // Zero means no separate limit for the first byte: the 0.5 s stall time applies, and the same
    // 1.5 s answer now comes too late.
    request.answerWithin = 0;
    try {
        http::send(request);
        FAIL();
    } catch (const http::TransportError& e) {
        EXPECT_EQ(e.kind(), http::TransportError::Kind::silent);
        // The sentence speaks in whole seconds, so the limit of 0.5 s reads as 1 s.
        EXPECT_STREQ(e.what(), "O servidor 127.0.0.1 não respondeu em 1 s.");
    }
}

// A server that takes the request and says nothing, for ever: the stall
// time ends the wait for the first byte, long before the exchange's bound.
TEST(Http, ASilentServerIsEndedWithinTheStallTime) {
    // Declared before the server so that it is destroyed after it: the handler reads this flag by
    // reference for as long as it runs.
    std::atomic<bool> released{false};
    fake::HttpServer silent;
    silent.answer([&](const fake::Recorded&) {
        while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fake::Reply{200, "{}"};
    });
    http::Request request;
    request.method = "POST";
    request.body = "{}";
    request.url = silent.url() + "/v1/messages";
    // Six hundred seconds against a stall time of 1: if the stall rule failed, the test would hang
    // for minutes before it ended in another kind of error.
    request.timeout = 600;
    request.stallTimeout = 1;
    try {
        http::send(request);
        ADD_FAILURE() << "answered";
    } catch (const http::TransportError& e) {
        EXPECT_EQ(e.kind(), http::TransportError::Kind::silent);
        EXPECT_STREQ(e.what(), "O servidor 127.0.0.1 não respondeu em 1 s.");
    }
    // The handler loops until this is set, so it must happen before the server goes out of scope.
    released = true;
}

TEST(Http, BodySavedToAFileAndBoundedInSize) {
    fake::HttpServer server;
    const std::string payload(70000, 'z');
    server.always("/big", {200, payload, "application/octet-stream"});
    char path[] = "/tmp/http_save_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    http::Request request;
    request.url = server.url() + "/big";
    request.saveTo = std::string(path);
    http::Response response = http::send(request);
    EXPECT_EQ(response.status, 200);
    // With saveTo set the body goes to the file alone, and the response keeps its status but an
    // empty body.
    EXPECT_TRUE(response.body.empty());
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), payload);

    // One byte under the body's size: refused, whether saved or kept in memory.
    for (bool save : {true, false}) {
        // Both arms need the same type, hence the optional spelled out beside nullopt.
        request.saveTo = save ? std::optional<std::filesystem::path>(path) : std::nullopt;
        // 69999 for a body of 70000 bytes.
        request.maxBytes = payload.size() - 1;
        try {
            http::send(request);
            ADD_FAILURE() << "taken whole";
        } catch (const http::TransportError& e) {
            EXPECT_EQ(e.kind(), http::TransportError::Kind::tooLarge);
        }
    }
    request.saveTo.reset();
    // The limit is inclusive: a body of exactly 70000 bytes passes.
    request.maxBytes = payload.size();
    EXPECT_EQ(http::send(request).body.size(), payload.size());
    std::remove(path);
}

TEST(Http, SecureOnlySendsPlainHttpTo127001Alone) {
    fake::HttpServer server;
    server.always("/x", {200, "ok"});
    http::Request request;
    request.secureOnly = true;
    request.url = server.url() + "/x";
    // The numeric loopback address is the one place where plain HTTP is still accepted under
    // secureOnly.
    EXPECT_EQ(http::send(request).body, "ok");
    // A user part that looks like the loopback host does not make another host local.
    const std::string port = std::to_string(server.port());
    // In the second address everything before the @ is user and password, and the host is
    // exemplo.com. The third is refused as well, because localhost is a name to be resolved and
    // not the literal address.
    for (const std::string& url : std::vector<std::string>{"http://exemplo.com/x", "http://127.0.0.1:" + std::to_string(server.port()) + "@exemplo.com/x",
                                  "http://localhost:" + std::to_string(server.port()) + "/x"}) {
        request.url = url;
        try {
            http::send(request);
            ADD_FAILURE() << url;
        } catch (const http::TransportError& e) {
            EXPECT_EQ(e.kind(), http::TransportError::Kind::refused) << url;
        }
    }
    // Only the first, accepted request arrived. The localhost address carries this server's own
    // port, so a leak there would show up as a second one.
    EXPECT_EQ(server.requests("/x").size(), 1u);
}

TEST(Http, ASessionKeepsOneConnectionAndItsChecks) {
    fake::HttpServer server;
    server.reply("/parte", {204, ""});
    http::Request request;
    request.method = "POST";
    request.url = server.url() + "/parte";
    request.headers = {{"x-signature", "s"}};
    {
        // The block ends the session before the one-off sends below, so they cannot be using its
        // connection.
        http::Session session;
        for (const char* body : {"um", "dois", "tres"}) {
            request.body = body;
            EXPECT_EQ(session.send(request).status, 204);
        }
        // A refused request in the middle changes nothing for the next one.
        http::Request bad = request;
        // The line break would add a Host header of its own. The session must apply the same
        // checks as a single send.
        bad.headers = {{"x-signature", "s\r\nHost: outro"}};
        EXPECT_THROW(session.send(bad), http::TransportError);
        bad = request;
        bad.url = "ftp://127.0.0.1/parte";
        EXPECT_THROW(session.send(bad), http::TransportError);
        request.body = "quatro";
        EXPECT_EQ(session.send(request).status, 204);
    }
    http::send(request);
    http::send(request);
    auto seen = server.requests("/parte");
    // Four from the session and two one-off sends; the two refused requests left no trace.
    ASSERT_EQ(seen.size(), 6u);
    // The client's port is fixed for the life of a connection, so equal ports mean that the four
    // requests shared one.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(seen[i].remotePort, seen[0].remotePort) << i;
    EXPECT_EQ(seen[3].body, "quatro");
    EXPECT_EQ(seen[3].headers["x-signature"], "s");
    // One-off sends each open their own.
    EXPECT_NE(seen[4].remotePort, seen[0].remotePort);
    EXPECT_NE(seen[5].remotePort, seen[4].remotePort);
}
