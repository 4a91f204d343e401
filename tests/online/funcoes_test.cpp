/*
 * Runs the two AI calls, text and narration, against the fake hub with a signed-in account. Each
 * test sets the hub's answer, makes the call, then reads back the last request sent. Bad answers
 * are where the two differ: text comes back empty, while narration throws a sentence and leaves no
 * file.
 */
#include "conta_fixture.h"
#include "online/funcoes.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace tovik::online {
namespace {

TEST_F(ContaTest, TextFunctionSendsTwoMessagesAndReadsTexto) {
    entrar();
    hub.answer([](const fake::HubRequest&) { return fake::HubReply{200, R"({"texto":"{\"a\":1}"})"}; });
    EXPECT_EQ(textoIA(*conta, "sys", "user", 600, 60), R"({"a":1})");
    // requests() keeps the order of arrival, so back() is the newest call.
    auto sent = nlohmann::json::parse(hub.requests("/functions/v1/mervex-ia").back().body);
    EXPECT_EQ(sent["mensagens"][0]["role"], "system");
    EXPECT_EQ(sent["mensagens"][1]["content"], "user");
    // The JSON library holds 600 and 600.0 equal, so the kind of number needs its own check.
    EXPECT_TRUE(sent["max_tokens"].is_number_integer());
    EXPECT_EQ(sent["max_tokens"], 600);
    for (const char* body : {R"({"texto":""})", "{}", "[1]", ""}) {
        hub.answer([&](const fake::HubRequest&) { return fake::HubReply{200, body}; });
        EXPECT_EQ(textoIA(*conta, "s", "u", 3000, 120), "") << body;
    }
}

TEST_F(ContaTest, NarrationsAreWrittenUnderFreeNames) {
    entrar();
    auto folder = std::filesystem::temp_directory_path() / "funcoes_test" / "TOVIK Mervex" / "Narrações";
    // Clears up to "funcoes_test", since a file left by an earlier run would take the first name.
    std::filesystem::remove_all(folder.parent_path().parent_path());
    hub.answer([](const fake::HubRequest&) { return fake::HubReply{200, R"({"mp3":"SUQzAw=="})"}; });
    auto first = narrarIA(*conta, "Olá", "marin", folder, 1700000000);
    auto second = narrarIA(*conta, "Olá", "marin", folder, 1700000000);
    EXPECT_EQ(first.filename(), "explicativo-1700000000.mp3");
    EXPECT_EQ(second.filename(), "explicativo-1700000000 2.mp3");
    EXPECT_EQ(std::filesystem::file_size(first), 4u);
    EXPECT_EQ(nlohmann::json::parse(hub.requests("/functions/v1/mervex-narrar").back().body)["voz"], "marin");
    // A line break inside the base64, a number, no field, and a character outside the alphabet.
    for (const char* body : {R"({"mp3":"SUQz\nAw=="})", R"({"mp3":1})", "{}", R"({"mp3":"SUQ*"})"}) {
        hub.answer([&](const fake::HubRequest&) { return fake::HubReply{200, body}; });
        EXPECT_EQ(sentenceOf([&] { narrarIA(*conta, "x", "marin", folder, 1700000001); }), "O TOVIK Hub não devolveu a narração")
            << body;
    }
    // The failed calls used a new time, so even one stray file would show under this name.
    EXPECT_FALSE(std::filesystem::exists(folder / "explicativo-1700000001.mp3"));
    std::filesystem::remove_all(folder.parent_path().parent_path());
}

}  // namespace
}  // namespace tovik::online
