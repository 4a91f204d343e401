/*
 * Tests the client for a language model served on this machine, from the address check through the
 * request body to the parsed answer. Fake servers play the model, and generate() either returns
 * the JSON found inside the model's message or throws a TovikError with a sentence for the user.
 * The stall tests set MERVEX_PEER_STALL for the whole process, so they unset it before they end.
 * Both whole and streamed answers are covered.
 */
#include "fake_http_server.h"
#include "raw_http_peer.h"
#include "platform/llm/llm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace tovik;
using nlohmann::json;

namespace {

// The model's JSON travels as a string inside the reply's JSON, so it is parsed twice: first the
// envelope, then the content. That lets a test wrap broken content in a valid envelope.
std::string completion(const std::string& content) {
    return json{{"choices", json::array({{{"message", {{"role", "assistant"}, {"content", content}}}}})}}.dump();
}

llm::Generation generation() {
    llm::Generation g;
    g.instructions = "Você revisa legendas.";
    g.prompt = "[1] ola mundo";
    g.schemaName = "Fixes";
    g.schema = {{"type", "object"}, {"properties", {{"n", {{"type", "integer"}, {"description", "Número da linha"}}}}}};
    return g;
}

}  // namespace

TEST(LocalModel, OnlyLoopbackAddressesAreLocal) {
    struct Case {
        const char* url;
        bool local;
    } cases[] = {
        {"http://127.0.0.1:8080", true},   {"http://localhost:11434/", true},  {"http://127.1.2.3", true},
        {"http://[::1]:8080", true},        {"HTTP://LOCALHOST:8080", true},   {"https://127.0.0.1:8080", false},
        {"http://192.168.0.10:8080", false}, {"http://127.0.0.1.evil.com", false},
        {"http://user@127.0.0.1:8080", false}, {"http://10.0.0.1", false},    {"ftp://127.0.0.1", false},
        {"http://127.0.0.256", false},
    };
    for (const auto& c : cases) EXPECT_EQ(llm::isLoopback(c.url), c.local) << c.url;
}

TEST(LocalModel, AvailableOnlyWhenModelsAnswers) {
    fake::HttpServer server;
    server.always("/v1/models", {200, R"({"data":[{"id":"qwen"}]})"});
    EXPECT_TRUE(llm::available({server.url(), ""}));
    EXPECT_TRUE(llm::available({server.url() + "/v1/", ""}));  // a base given with /v1

    fake::HttpServer broken;
    broken.always("/v1/models", {500, "{}"});
    EXPECT_FALSE(llm::available({broken.url(), ""}));
    // Nothing is expected to listen on port 1: a refused connection gives false, not an exception.
    EXPECT_FALSE(llm::available({"http://127.0.0.1:1", ""}));

    fake::HttpServer slow;
    slow.always("/v1/models", {200, "{}", "application/json", 2500});
    // The server answers after 2.5 s and the call may wait 0.5 s, so a late success counts as
    // unavailable.
    EXPECT_FALSE(llm::available({slow.url(), ""}, 0.5));
}

TEST(LocalModel, RequestCarriesInstructionsPromptAndJsonSchema) {
    fake::HttpServer server;
    server.reply("/v1/chat/completions", {200, completion(R"({"n": 1})")});
    json answer = llm::generate({server.url(), "qwen2.5"}, generation());
    EXPECT_EQ(answer, json({{"n", 1}}));

    auto sent = json::parse(server.requests("/v1/chat/completions").at(0).body);
    auto g = generation();
    // The schema is sent twice: as text at the end of the user's message and as the strict
    // response format. A server that ignores the second still shows the model the first.
    json expected = {
        {"model", "qwen2.5"},
        {"messages",
         json::array({{{"role", "system"}, {"content", g.instructions}},
                      {{"role", "user"},
                       {"content", g.prompt + "\n\nResponda só com JSON neste esquema:\n" + g.schema.dump()}}})},
        {"response_format",
         {{"type", "json_schema"}, {"json_schema", {{"name", "Fixes"}, {"schema", g.schema}, {"strict", true}}}}},
        {"stream", true}};
    // Whole objects are compared, so an additional key in the request fails here too.
    EXPECT_EQ(sent, expected);
    EXPECT_FALSE(sent.contains("temperature"));
    EXPECT_FALSE(sent.contains("max_tokens"));
}

TEST(LocalModel, ModelLeftOutWhenNotChosen) {
    // An empty model name drops the key altogether instead of sending an empty string. body()
    // builds the request without a server.
    EXPECT_FALSE(llm::body({"http://127.0.0.1:8080", ""}, generation()).contains("model"));
}

TEST(LocalModel, FailuresGiveSentences) {
    fake::HttpServer server;
    // Properly closed brackets, 200000 levels deep: valid in form, but too deep for code that goes
    // down one call per level.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    // An error status shows the server's own message, or the plain body when it is not JSON. The
    // rest share one sentence: text that is not JSON, an array where an object is due, no choices,
    // a number too large for a double (1e400), and nesting too deep in the content or in the error
    // itself.
    struct Case {
        fake::Reply reply;
        std::string sentence;
    } cases[] = {
        {{500, R"({"error":{"message":"model not loaded"}})"}, "O modelo local respondeu 500: model not loaded"},
        {{400, "bad grammar", "text/plain"}, "O modelo local respondeu 400: bad grammar"},
        {{200, completion("isto não é json")}, "Resposta do modelo local fora do formato esperado"},
        {{200, completion("[1, 2]")}, "Resposta do modelo local fora do formato esperado"},
        {{200, R"({"choices": []})"}, "Resposta do modelo local fora do formato esperado"},
        {{200, completion(R"({"n":1e400})")}, "Resposta do modelo local fora do formato esperado"},
        {{200, completion(R"({"n":)" + deep + "}")}, "Resposta do modelo local fora do formato esperado"},
        {{500, R"({"error":)" + deep + "}"}, "Resposta do modelo local fora do formato esperado"},
    };
    for (const auto& c : cases) {
        // The path gets a new reply on each round, so one server serves all the cases.
        server.always("/v1/chat/completions", c.reply);
        try {
            llm::generate({server.url(), ""}, generation());
            ADD_FAILURE() << c.sentence;
        } catch (const TovikError& e) {
            EXPECT_EQ(std::string(e.what()), c.sentence);
        }
    }
}

// A model server that trickles its answer ends in a sentence after the
// stall time (MERVEX_PEER_STALL), not after the whole generation's bound.
TEST(LocalModel, ATrickleEndsAfterTheStallTime) {
    fake::RawPeer trickle([](const std::string&) {
        return fake::RawPeer::Answer{"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n", true, std::string(3000, ' ')};
    });
    // The stall time reaches the client through the environment, so it has to be set before
    // generate() is called.
    setenv("MERVEX_PEER_STALL", "0.5", 1);
    llm::Generation g = generation();
    // Ten minutes, against a stall time of half a second: only the stall rule can end this test
    // quickly.
    g.timeout = 600;
    try {
        llm::generate({trickle.url(""), ""}, g);
        ADD_FAILURE();
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "O servidor 127.0.0.1 parou de mandar dados.");
    }
    // The environment belongs to the process, and a value left here would shorten the waits of
    // later tests.
    unsetenv("MERVEX_PEER_STALL");
}

// The answer comes as a stream of chunks (llama-server, Ollama): their
// pieces are joined up to "[DONE]"; a stream cut before it, or an error
// chunk, is a failure with its sentence.
TEST(LocalModel, AStreamedAnswerIsJoinedFromItsPieces) {
    // One server-sent event: a data line and the blank line that closes it.
    auto chunk = [](const json& delta) {
        return "data: " + json{{"choices", json::array({{{"index", 0}, {"delta", delta}}})}}.dump() + "\n\n";
    };
    // The first chunk has a role and no content, and the last has no choices at all; both must be
    // passed over. The two in between join to {"n": 1}, and neither half is valid JSON alone.
    const std::string pieces = chunk({{"role", "assistant"}}) + chunk({{"content", "{\"n\""}}) +
                               chunk({{"content", ": 1}"}}) + "data: {\"choices\":[],\"usage\":{}}\n\n";
    const struct {
        const char* what;
        std::string stream;
        std::string sentence;
    } cases[] = {
        {"whole", pieces + "data: [DONE]\n\n", ""},
        {"cut before [DONE]", pieces, "Resposta do modelo local fora do formato esperado"},
        {"an error chunk", pieces + "data: {\"error\":{\"message\":\"sem memória\"}}\n\n",
         "O modelo local respondeu com um erro: sem memória"},
    };
    fake::HttpServer server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.always("/v1/chat/completions", {200, c.stream, "text/event-stream"});
        try {
            EXPECT_EQ(llm::generate({server.url(), ""}, generation()), json({{"n", 1}}));
            // Reached only when generate() returned. A case that should have failed has a
            // sentence, so it fails here.
            EXPECT_EQ(c.sentence, "");
        } catch (const TovikError& e) {
            EXPECT_EQ(std::string(e.what()), c.sentence);
        }
    }
}

// A model server that takes the request and says nothing is ended within
// the stall time, not after the generation's whole bound.
TEST(LocalModel, ASilentServerEndsWithinTheStallTime) {
    // It stands before the server and so outlives it, since the handler reads it by reference.
    std::atomic<bool> released{false};
    fake::HttpServer silent;
    silent.answer([&](const fake::Recorded&) {
        while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fake::Reply{200, completion("{}")};
    });
    setenv("MERVEX_PEER_STALL", "1", 1);
    llm::Generation g = generation();
    g.timeout = 600;
    try {
        llm::generate({silent.url(), ""}, g);
        ADD_FAILURE();
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "O servidor 127.0.0.1 não respondeu em 1 s.");
    }
    unsetenv("MERVEX_PEER_STALL");
    // Lets the waiting handler leave its loop before the server is destroyed.
    released = true;
}

TEST(LocalModel, NonLoopbackServerIsNeverSentTheTranscript) {
    EXPECT_FALSE(llm::available({"http://192.0.2.1:8080", ""}));
    EXPECT_THROW(llm::generate({"http://192.0.2.1:8080", ""}, generation()), TovikError);
}
