/*
 * Downloads a tiny speech model from servers inside the test process and checks what is left on
 * disk: an installed file, a part worth resuming, or nothing. The model's bytes and digest are
 * made once for the suite and shared by its tests, while the folder and the fake server belong to
 * one test. State passes between two downloads through the file at partialPath(), which tests
 * write or inspect to steer a resume. failure() turns a refused install into its sentence for
 * comparison.
 */
#include "document/tovik_error.h"
#include "fake_http_server.h"
#include "raw_http_peer.h"
#include "platform/archive/archive.h"
#include "platform/speech/whisper_download.h"
#include "platform/speech/whisper_model_file.h"
#include "tiny_whisper_allowed.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <fstream>

namespace tovik {
namespace {

namespace fs = std::filesystem;
using speech::WhisperDownload;
using speech::WhisperSource;

// A file that can't be opened gives an empty string, which the failure cases rely on when no part
// was kept.
std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class WhisperDownloadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const fs::path made = fs::temp_directory_path() / ("mervex-whisper-model-" + std::to_string(::getpid()));
        testing::allowTinyWhisper();
        testing::writeTinyWhisper(made);
        model_ = bytesOf(made);
        digest_ = archive::sha256(made);
        fs::remove(made);
    }
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("mervex-whisper-download-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        // The server sends the model, or from the asked byte on unless
        // `ranges` is off.
        server_.answer([this](const fake::Recorded& r) {
            if (r.path == "/para-http") {
                fake::Reply away{302, "", "text/plain"};
                away.headers["Location"] = server_.url() + "/ggml-base.bin";
                return away;
            }
            if (r.path != "/ggml-base.bin") return fake::Reply{404, "no"};
            if (busy_) {
                fake::Reply busy{503, "<html>ocupado</html>", "text/html"};
                busy.ignoreRange = true;
                return busy;
            }
            fake::Reply reply{200, model_, "application/octet-stream"};
            reply.ignoreRange = true;
            // For "bytes=1000-" the number starts at position 6 and stoul stops at the dash,
            // giving 1000. The reply is then the tail from byte 1000, and Content-Range names the
            // last byte, size - 1, because its end is inclusive.
            if (const std::string range = r.header("range"); ranges_ && range.starts_with("bytes=")) {
                const std::size_t from = std::stoul(range.substr(6));
                reply.status = 206;
                reply.body = model_.substr(from);
                reply.headers["Content-Range"] = "bytes " + std::to_string(from) + "-" +
                                                 std::to_string(model_.size() - 1) + "/" + std::to_string(model_.size());
            }
            return reply;
        });
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A new object on each call, so a resume can draw on nothing but the files on disk.
    WhisperDownload download() const { return WhisperDownload({folder_ / "fala" / "ggml-base.bin"}); }
    // Size and digest are read when this is called, so a test that swaps model_ must do it first.
    WhisperSource source(std::string path = "/ggml-base.bin") const {
        return {speech::WhisperSize::base, {server_.url() + path}, digest_, model_.size()};
    }
    fs::path installed() const { return folder_ / "fala" / "ggml-base.bin"; }
    std::string failure(const WhisperSource& s, const std::atomic<bool>* cancel = nullptr) {
        try {
            download().install(s, {}, cancel);
        } catch (const TovikError& e) {
            return e.what();
        }
        return "(installed)";
    }

    static inline std::string model_, digest_;
    fs::path folder_;
    fake::HttpServer server_;
    bool ranges_ = true;
    bool busy_ = false;
};

TEST_F(WhisperDownloadTest, theModelComesWithProgressIsCheckedAndTakesItsPlace) {
    std::vector<double> told;
    download().install(source(), [&](std::string_view step, double f) {
        EXPECT_EQ(step, speech::kWhisperDownloadStep);
        told.push_back(f);
    });
    EXPECT_EQ(bytesOf(installed()), model_);
    EXPECT_FALSE(fs::exists(download().partialPath()));
    ASSERT_GE(told.size(), 2u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), 1.0);
    // Once there, nothing is fetched again.
    const auto asked = server_.requests().size();
    download().install(source());
    EXPECT_EQ(server_.requests().size(), asked);
}

TEST_F(WhisperDownloadTest, aPartialDownloadIsResumedFromItsLastByte) {
    fs::create_directories(installed().parent_path());
    std::ofstream(download().partialPath(), std::ios::binary) << model_.substr(0, 1000000);
    download().install(source());
    EXPECT_EQ(bytesOf(installed()), model_);
    EXPECT_EQ(server_.requests().back().header("range"), "bytes=1000000-");
    EXPECT_EQ(server_.requests().size(), 1u);

    // An error's page is not joined to the part kept, which resumes later.
    fs::remove(installed());
    std::ofstream(download().partialPath(), std::ios::binary) << model_.substr(0, 5000);
    busy_ = true;
    EXPECT_EQ(failure(source()), "O endereço do reconhecimento de fala respondeu com o erro 503.");
    EXPECT_EQ(fs::file_size(download().partialPath()), 5000u);
    busy_ = false;
    download().install(source());
    EXPECT_EQ(bytesOf(installed()), model_);

    // A server that sends the whole file again: the part kept is dropped, not
    // joined to it.
    fs::remove(installed());
    // Joining the full reply to this part would give a file 1000 bytes too long.
    std::ofstream(download().partialPath(), std::ios::binary) << model_.substr(0, 1000);
    ranges_ = false;
    download().install(source());
    EXPECT_EQ(bytesOf(installed()), model_);
}

TEST_F(WhisperDownloadTest, eachFailureIsASentenceAndLeavesNothingInstalled) {
    WhisperSource wrong = source();
    // A well-formed digest that doesn't match lets the download run to its end. The part is then
    // deleted, or a later try would resume from bytes already known to be wrong.
    wrong.digest = std::string(64, 'a');
    EXPECT_EQ(failure(wrong), "O arquivo baixado não confere com o resumo SHA-256 das configurações e foi apagado.");
    EXPECT_FALSE(fs::exists(download().partialPath()));

    WhisperSource malformed = source();
    malformed.digest = "abc";
    EXPECT_NE(failure(malformed).find("precisa de 64 dígitos hexadecimais"), std::string::npos);

    WhisperSource plain = source();
    plain.origins = {"http://localhost:" + std::to_string(server_.port()) + "/ggml-base.bin"};
    EXPECT_EQ(failure(plain), "O endereço do reconhecimento de fala nas configurações não é seguro: use https.");

    WhisperSource nobody = source();
    nobody.origins = {"http://127.0.0.1:1/ggml-base.bin"};
    EXPECT_TRUE(failure(nobody).starts_with("Não deu para baixar o reconhecimento de fala: sem conexão"));

    EXPECT_EQ(failure(source("/missing")), "O endereço do reconhecimento de fala respondeu com o erro 404.");

    WhisperSource huge = source();
    // 2^60 bytes is more than the free space of a test disk, so the size given in the source trips
    // the check.
    huge.bytes = std::uintmax_t(1) << 60;
    EXPECT_TRUE(failure(huge).starts_with("Não há espaço no disco para o reconhecimento de fala"));

    // Set before the install begins, so even a download that could succeed has to notice it.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(failure(source(), &cancel), "Download cancelado.");

    EXPECT_FALSE(fs::exists(installed()));
}

// A certificate for 127.0.0.1 that nobody vouches for.
struct SelfSigned {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    // Fills in the certificate's fields and signs last, since the signature covers what was set
    // before it. The dates run from now for 3600 seconds.
    SelfSigned() {
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(certificate, name);
        X509_sign(certificate, key, EVP_sha256());
    }
    ~SelfSigned() {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

TEST_F(WhisperDownloadTest, eachWayADownloadGoesWrongSaysItsOwnCauseAndKeepsWhatIsWorthResuming) {
    // The argument is a full header line with its own line end; the last line end is the blank
    // line that closes the head.
    const auto head = [](const std::string& length) {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n" + length + "\r\n";
    };
    const std::string whole = "Content-Length: " + std::to_string(model_.size()) + "\r\n";
    const std::string first = model_.substr(0, 1000);
    // Announces one byte more than the model but sends 1000, so the refusal has to come from the
    // header.
    fake::RawPeer tooLong([&](const std::string&) {
        return fake::RawPeer::Answer{head("Content-Length: " + std::to_string(model_.size() + 1) + "\r\n") + first};
    });
    fake::RawPeer cut([&](const std::string&) { return fake::RawPeer::Answer{head(whole) + first}; });
    // With no length given, the body ends when the connection closes, so the 65536 extra bytes can
    // be noticed just by counting what arrives.
    fake::RawPeer endless([&](const std::string&) {
        return fake::RawPeer::Answer{head("Connection: close\r\n") + model_ + std::string(64 * 1024, 'x')};
    });
    fake::RawPeer silent([&](const std::string&) { return fake::RawPeer::Answer{head(whole) + first, true}; });
    // Six hundred bytes in a minute is one about every 0.1 second, well inside the 0.5 second
    // stall limit. The download must still stop, so a single byte can't be enough to restart the
    // wait.
    fake::RawPeer trickle([&](const std::string&) {
        // A minute of it, unless the download gives up first.
        return fake::RawPeer::Answer{head(whole) + first, true, model_.substr(first.size(), 600)};
    });

    SelfSigned self;
    httplib::SSLServer secure(self.certificate, self.key);
    // Sends the right bytes, which leaves the certificate as the cause of the refusal.
    secure.Get(".*", [&](const httplib::Request&, httplib::Response& r) { r.set_content(model_, "application/octet-stream"); });
    const int securePort = secure.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { secure.listen_after_bind(); });
    while (!secure.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Stops the server and joins its thread however the test ends, also on a failed ASSERT that
    // returns early; destroying a joinable std::thread would end the program. Declared after both,
    // it is destroyed before them.
    struct Stop {
        httplib::SSLServer& server;
        std::thread& thread;
        ~Stop() {
            server.stop();
            thread.join();
        }
    } stop{secure, serving};

    const std::string resumes = " O que já veio continua guardado: tente de novo e o download continua de onde parou.";
    const std::string stalled =
        "O download do reconhecimento de fala parou: o endereço das configurações deixou de mandar dados por 0,5 segundo.";
    const struct {
        const char* what;
        std::string origin;
        std::string sentence;
        bool kept;  // the first bytes, for the next try
    } cases[] = {
        {"untrusted certificate", "https://127.0.0.1:" + std::to_string(securePort) + "/ggml-base.bin",
         "O certificado do endereço do reconhecimento de fala não é confiável, e o download foi recusado. Confira o "
         "endereço nas configurações.",
         false},
        {"redirect to http", server_.url() + "/para-http",
         "O endereço do reconhecimento de fala nas configurações redireciona para um endereço sem https, e o download "
         "foi recusado.",
         false},
        {"length over the model's", tooLong.url(),
         "O endereço do reconhecimento de fala mandou um arquivo maior que o modelo (" + speech::downloadSize(model_.size()) +
             "), e o download foi recusado.",
         false},
        {"no length, more than the model", endless.url(),
         "O endereço do reconhecimento de fala mandou um arquivo maior que o modelo (" + speech::downloadSize(model_.size()) +
             "), e o download foi recusado.",
         false},
        {"cut connection", cut.url(), "A conexão com o endereço do reconhecimento de fala caiu no meio do download." + resumes,
         true},
        {"nothing more after the first bytes", silent.url(), stalled + resumes, true},
        {"a byte now and then", trickle.url(), stalled + resumes, true},
    };
    for (const auto& c : cases) {
        // Clears the part the previous case left, or this one would start as a resume. After the
        // loop the part of the last case is still there and feeds the check below, so a case that
        // keeps its bytes has to stay last.
        fs::remove(download().partialPath());
        WhisperSource s = source();
        s.origins = {c.origin};
        s.stall = 0.5;
        EXPECT_EQ(failure(s), c.sentence) << c.what;
        const std::string kept = bytesOf(download().partialPath());
        if (!c.kept) {
            EXPECT_FALSE(fs::exists(download().partialPath())) << c.what << ": no empty or wrong part left";
        }
        // A missing part reads as empty and doesn't start with the 1000 bytes, so one comparison
        // covers both outcomes.
        EXPECT_EQ(kept.starts_with(first), c.kept) << c.what;
        EXPECT_LT(kept.size(), first.size() + 600) << c.what << ": given up before the trickle ends";
        EXPECT_FALSE(fs::exists(installed())) << c.what;
    }

    // The next try says it goes on from the part kept, and asks for the rest only.
    const auto kept = fs::file_size(download().partialPath());
    std::vector<std::string> steps;
    download().install(source(), [&](std::string_view step, double) { steps.emplace_back(step); });
    EXPECT_EQ(bytesOf(installed()), model_);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), speech::kWhisperResumeStep);
    // The part's length is also the offset of the first byte still missing: 1000 kept bytes ask
    // for "bytes=1000-".
    EXPECT_EQ(server_.requests().back().header("range"), "bytes=" + std::to_string(kept) + "-");
}

TEST_F(WhisperDownloadTest, theSecondAddressServesWhenTheFirstFails) {
    // The first address answers 404, so the install must go on to the next in the list instead of
    // failing.
    WhisperSource s = source("/missing");
    s.origins.push_back(server_.url() + "/ggml-base.bin");
    download().install(s);
    EXPECT_EQ(bytesOf(installed()), model_);
}

TEST_F(WhisperDownloadTest, aFileWithTheRightDigestThatIsNoModelIsNotInstalled) {
    // These 18 bytes get their true digest and size, so both match and the refusal has to come
    // from looking at the model itself.
    model_ = "not a model at all";
    const std::string kept = digest_;
    const fs::path scratch = folder_ / "x";
    fs::create_directories(folder_);
    std::ofstream(scratch, std::ios::binary) << model_;
    WhisperSource s = source();
    s.digest = archive::sha256(scratch);
    EXPECT_EQ(failure(s), speech::kWhisperModelRefused);
    EXPECT_FALSE(fs::exists(installed()));
    EXPECT_FALSE(fs::exists(download().partialPath()));
    digest_ = kept;
    // model_ is shared by the suite, so it is built again here; a later test would otherwise be
    // sent the 18-byte text.
    SetUpTestSuite();
}

}  // namespace
}  // namespace tovik
