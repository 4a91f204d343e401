#include "document/tovik_error.h"
#include "platform/log/log.h"
#include "platform/log/system_reason.h"

#include "key_forms.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tovik {
namespace {

namespace fs = std::filesystem;

class DiagnosisLog : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("registro-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
        setenv("HOME", root_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root_); }
    static std::string read(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path root_;
};

TEST_F(DiagnosisLog, livesInTheStateFolderOrUnderHome) {
    EXPECT_EQ(diagnosis::file(), root_ / "state" / "TOVIK Mervex" / "mervex.log");
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(diagnosis::file(), root_ / ".local" / "state" / "TOVIK Mervex" / "mervex.log");
}

TEST_F(DiagnosisLog, keepsTheSentenceAndTheDetailOfAnError) {
    diagnosis::note(TovikError("Não deu para exportar", "/tmp/x.mp4: avcodec_open2: Invalid argument"));
    diagnosis::note(std::runtime_error("basic_string::substr: __pos"));
    std::string text = read(diagnosis::file());
    EXPECT_NE(text.find("Não deu para exportar\n    /tmp/x.mp4: avcodec_open2: Invalid argument"), std::string::npos)
        << text;
    EXPECT_NE(text.find("basic_string::substr: __pos"), std::string::npos) << text;
}

TEST_F(DiagnosisLog, neverKeepsAKeyATokenOrAPassword) {
    const std::string secrets[] = {
        "sk-ant-api03-AbCdEf0123456789xyz",
        "AIzaSyA1b2C3d4E5f6G7h8I9j0KlMnOpQrStUvW",
        "c2VjcmV0LXRva2VuLXZhbHVlLTEyMzQ1Njc4OTA",
        "hunter2",
        "ghp_9f8e7d6c",
    };
    diagnosis::note("Ops", "POST /v1/messages\nAuthorization: Bearer " + secrets[0] +
                               "\nx-api-key: " + secrets[0] + "\nGET https://host/v1?key=" + secrets[1] +
                               "&q=1 token " + secrets[2] + "\n{\"password\": \"" + secrets[3] +
                               "\", \"access_token\":\"" + secrets[4] + "\"}");
    std::string text = read(diagnosis::file());
    for (const auto& secret : secrets) EXPECT_EQ(text.find(secret), std::string::npos) << secret << "\n" << text;
    EXPECT_NE(text.find("POST /v1/messages"), std::string::npos);
    // Paths and ordinary words stay readable.
    EXPECT_EQ(diagnosis::redacted("/home/ana/Vídeos/aula 2.mp4: No such file or directory"),
              "/home/ana/Vídeos/aula 2.mp4: No such file or directory");
    EXPECT_EQ(diagnosis::redacted("Uuid 5f0c2d4e-9a1b-4c3d-8e7f-0a1b2c3d4e5f"),
              "Uuid 5f0c2d4e-9a1b-4c3d-8e7f-0a1b2c3d4e5f");
}

TEST(Redaction, everyFormOfASignedTokenGoesWhole) {
    const std::string header = "eyJhbGciOiJIUzI1NiJ9", payload = "eyJ1cmwiOiJkcmF2LWJveC91LTEifQ",
                      signature = "Xk-3_pQ9vZ";
    const std::string token = header + "." + payload + "." + signature;
    const std::string forms[] = {
        "x-signature: " + token,
        "X-Signature:" + token + "\nnext",
        R"({"x-signature":")" + token + R"("})",
        "PATCH https://hub/upload?x-signature=" + token + "&a=1",
        "signed " + token + " end",
        "x-signature: " + signature + ", apikey=" + header,
    };
    for (const auto& text : forms) {
        std::string out = diagnosis::redacted(text);
        for (const auto& part : {header, payload, signature}) EXPECT_EQ(out.find(part), std::string::npos) << out;
        EXPECT_EQ(out.find("-3_"), std::string::npos) << out;
    }
    EXPECT_EQ(diagnosis::redacted("x-signature: " + token + "\nnext"), "x-signature: [removido]\nnext");
}

TEST(Redaction, aSecretTheProgramHoldsGoesByValueWhateverItsShape) {
    // Shapes no rule knows: a plain word, one of regex syntax, one inside a
    // longer one kept too.
    diagnosis::keepSecret("hunter2speech");
    diagnosis::keepSecret("a.b*c+(d)");
    diagnosis::keepSecret("Xq7-short");
    diagnosis::keepSecret("Xq7-short-and-longer");
    diagnosis::keepSecret("abc");  // too short to keep: it would cut words
    struct Case {
        std::string text, cleaned;
    };
    for (const Case& c : {Case{"HTTP 401: invalid credentials hunter2speech", "HTTP 401: invalid credentials [removido]"},
                          Case{"twice hunter2speechhunter2speech", "twice [removido][removido]"},
                          Case{"x a.b*c+(d) y aXbbc+(d)", "x [removido] y aXbbc+(d)"},
                          Case{"t=Xq7-short-and-longer&u=Xq7-short", "t=[removido]&u=[removido]"},
                          Case{"abc stays", "abc stays"}})
        EXPECT_EQ(diagnosis::redacted(c.text), c.cleaned) << c.text;
}

// Whether `text` holds any piece of `secret` six characters long.
bool holdsAPieceOf(const std::string& text, const std::string& secret) {
    for (std::size_t at = 0; at + 6 <= secret.size(); ++at)
        if (text.find(secret.substr(at, 6)) != std::string::npos) return true;
    return false;
}

// A held key wherever a cut falls, in the log's 16 KB and in a message's
// start: the key goes before the cut, so no piece of it is left.
TEST_F(DiagnosisLog, aCutNeverLeavesAPieceOfAHeldSecret) {
    const std::string key = "Zr8hunter2speechQ";
    diagnosis::keepSecret(key);
    const std::size_t log = 16 * 1024;
    for (std::size_t before : {std::size_t(0), std::size_t(6), std::size_t(9), key.size() - 1, key.size()}) {
        const std::string text = std::string(log - before, 'x') + key + " fim";
        diagnosis::note(text, "detail " + text.substr(7));
        const std::string written = read(diagnosis::file());
        EXPECT_FALSE(holdsAPieceOf(written, key)) << before;
        EXPECT_NE(written.find("xxxxxxxx"), std::string::npos) << before;
        fs::remove(diagnosis::file());

        const std::string start = diagnosis::redactedStart(std::string(300 - before, 'y') + key, 300);
        EXPECT_FALSE(holdsAPieceOf(start, key)) << before;
        EXPECT_LE(start.size(), 300u);
    }
}

TEST(Redaction, aCutEndsOnAWholeCharacterAndBeforeARemovalMark) {
    diagnosis::keepSecret("Zr8hunter2speechQ");
    struct Case {
        std::string text;
        std::size_t most;
        std::string kept;
    };
    for (const Case& c : {Case{"ação", 2, "a"}, Case{"ação", 3, "aç"}, Case{"ab Zr8hunter2speechQ cd", 8, "ab "},
                          Case{"ab Zr8hunter2speechQ cd", 13, "ab [removido]"}, Case{"curto", 300, "curto"}})
        EXPECT_EQ(diagnosis::redactedStart(c.text, c.most), c.kept) << c.text << " " << c.most;
    // A text cut elsewhere, ending in the start of a held key, loses that start.
    EXPECT_EQ(diagnosis::redacted("HTTP 401: Zr8hunter2sp"), "HTTP 401: [removido]");
    EXPECT_EQ(diagnosis::redacted("HTTP 401: Zr8hu"), "HTTP 401: Zr8hu");  // too short to tell
}

// A server may quote a held key back in pieces, in another case or escaped:
// no run of eight of its characters is left, and the words around stay.
TEST(Redaction, aHeldKeyGoesInPiecesInAnyCaseAndEscaped) {
    const std::string key = "Zq9Kx7-mervexSEGREDO-4471";
    diagnosis::keepSecret(key);
    std::vector<std::string> forms = testing::quotedForms(key);
    forms.push_back("q=" + key.substr(0, 9) + "%53%45%47%52" + key.substr(13));  // partly escaped
    for (const std::string& form : forms) {
        const std::string text = "HTTP 401: a chave " + form + " não vale.";
        for (const std::string& out : {diagnosis::redacted(text), diagnosis::redactedStart(text, 300)}) {
            EXPECT_EQ(testing::runOfKey(key, out), "") << out;
            EXPECT_TRUE(out.starts_with("HTTP 401: a chave ")) << out;
            EXPECT_TRUE(out.ends_with(" não vale.")) << out;
        }
    }
    // Seven characters of it tell too little to hide a word.
    EXPECT_EQ(diagnosis::redacted("zq9kx7- e -4471"), "zq9kx7- e -4471");
}

// A peer may spell a held key out with anything between its characters:
// none of its runs is left, whatever stands between, and the words around stay.
TEST(Redaction, aHeldKeyEchoedWithAnythingBetweenItsCharactersGoes) {
    const std::string key = "Zq9Kx7-mervexSEGREDO-4471";
    diagnosis::keepSecret(key);
    auto squeezed = [](const std::string& text) {
        std::string out;
        for (char c : text)
            if (std::isalnum(static_cast<unsigned char>(c))) out += char(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    for (const std::string between : {" ", "  \n", "-", "_", ". ", "\xC2\xA0", "%20", " | "}) {
        std::string spelled;
        for (char c : key) spelled += (spelled.empty() ? "" : between) + c;
        const std::string text = "HTTP 401: a chave " + spelled + " não vale.";
        for (const std::string& out : {diagnosis::redacted(text), diagnosis::redactedStart(text, 300)}) {
            EXPECT_EQ(testing::runOfKey(squeezed(key), squeezed(out)), "") << out;
            EXPECT_TRUE(out.starts_with("HTTP 401: a chave ")) << out;
            EXPECT_TRUE(out.ends_with(" não vale.")) << out;
        }
    }
}

// "senha:", "passwd:" or "token:" before a word of a sentence is no secret:
// only a value shaped like one goes, so no sentence loses its "não".
TEST(Redaction, aNamedValueGoesOnlyWhenItLooksLikeASecret) {
    struct Case {
        std::string text, cleaned;
    };
    for (const Case& c : {
             Case{"senha: não confere", "senha: não confere"},
             Case{"passwd: errada.", "passwd: errada."},
             Case{"token: inválido, peça outro", "token: inválido, peça outro"},
             Case{"Token: NÃO", "Token: NÃO"},
             Case{"a key: bem-vinda", "a key: bem-vinda"},
             Case{"senha: hunter2", "senha: [removido]"},
             Case{"passwd=s3nh@forte fim", "passwd=[removido] fim"},
             Case{"token: AbCdEfGhIj", "token: [removido]"},
             Case{"token: ghp_abcdefgh", "token: [removido]"},
             Case{"{\"password\": \"correcthorsebatterystaplex\"}", "{\"password\": \"[removido]\"}"},
         })
        EXPECT_EQ(diagnosis::redacted(c.text), c.cleaned) << c.text;
}

// Texts of any length are cleaned in time and stack that do not grow with a
// run's length: a value of 30,000 letters once ended the program.
TEST_F(DiagnosisLog, aValueOfAnyLengthIsCleanedAndWritten) {
    const std::string letters(30000, 'a');
    struct Case {
        std::string text, cleaned;
    };
    for (const Case& c : {
             Case{"idioma " + letters, "idioma " + letters},
             Case{"Authorization: Bearer " + letters + "\nfim", "Authorization: [removido]\nfim"},
             Case{"token=" + letters + "&a=1", "token=[removido]&a=1"},
             Case{"Bearer " + letters + " fim", "Bearer [removido] fim"},
             Case{"x " + letters + "7 y", "x [removido] y"},
             Case{"sk-" + letters + " y", "[removido] y"},
             Case{"eyJ" + letters + "." + letters + " y", "[removido] y"},
             Case{std::string(30000, ' ') + "key", std::string(30000, ' ') + "key"},
         })
        EXPECT_EQ(diagnosis::redacted(c.text), c.cleaned) << c.text.substr(0, 40);
    diagnosis::note("Não conheço o idioma " + letters, "flag " + letters);
    const std::string written = read(diagnosis::file());
    EXPECT_NE(written.find("Não conheço o idioma aaaa"), std::string::npos);
}

TEST_F(DiagnosisLog, rotatesPastTheLimitKeepingOnePreviousFile) {
    for (int i = 0; i < 150; ++i) diagnosis::note("Ops " + std::to_string(i), std::string(16 * 1024, ' ') + ".");
    fs::path log = diagnosis::file();
    fs::path previous = log;
    previous += ".1";
    ASSERT_TRUE(fs::exists(previous));
    EXPECT_LE(fs::file_size(log), diagnosis::limit);
    EXPECT_LE(fs::file_size(previous), diagnosis::limit);
    EXPECT_NE(read(log).find("Ops 149"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(log.parent_path()), fs::directory_iterator()), 2);
}

TEST(SystemReason, namesTheCommonFailuresInPortuguese) {
    const std::pair<int, const char*> cases[] = {
        {ENOSPC, "não há espaço livre no disco"}, {EACCES, "sem permissão para gravar nessa pasta"},
        {EROFS, "o disco é somente leitura"},     {ENAMETOOLONG, "o nome do arquivo é longo demais"},
    };
    for (const auto& [error, reason] : cases) EXPECT_EQ(systemReason(error), reason) << error;
    EXPECT_FALSE(systemReason(EPROTO).empty());
}

// A write that fails says what to do; a full disk first asks for space.
TEST(SystemReason, aFailedWriteSaysTheReasonAndWhatToDo) {
    EXPECT_EQ(writeFailure("Não deu para gravar a.mp4", ENOSPC),
              "Não deu para gravar a.mp4: não há espaço livre no disco. Libere espaço ou escolha outra pasta.");
    EXPECT_EQ(writeFailure("Não deu para gravar a.mp4", EROFS),
              "Não deu para gravar a.mp4: o disco é somente leitura. Escolha outra pasta.");
    EXPECT_EQ(readingReason(EACCES), "sem permissão para ler o arquivo");
}

}  // namespace
}  // namespace tovik
