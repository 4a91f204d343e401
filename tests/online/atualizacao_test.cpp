#include "fake_hub.h"
#include "online/atualizacao.h"
#include "online/digest.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace tovik::online {
namespace {

namespace fs = std::filesystem;

std::string b64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(bytes.data()),
                            int(bytes.size()));
    out.resize(std::size_t(n));
    return out;
}

struct Entry {
    std::string name;
    std::string content;
    enum { file, dir, symlink } kind = file;
};

std::string zip(const std::vector<Entry>& entries) {
    std::vector<char> buffer(1 << 20);
    size_t used = 0;
    std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), &archive_write_free);
    archive_write_set_format_zip(a.get());
    archive_write_open_memory(a.get(), buffer.data(), buffer.size(), &used);
    for (const auto& e : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.name.c_str());
        archive_entry_set_perm(entry.get(), 0644);
        if (e.kind == Entry::symlink) {
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), e.content.c_str());
        } else if (e.kind == Entry::dir) {
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
        } else {
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_size(entry.get(), la_int64_t(e.content.size()));
        }
        archive_write_header(a.get(), entry.get());
        if (e.kind == Entry::file) archive_write_data(a.get(), e.content.data(), e.content.size());
    }
    archive_write_close(a.get());
    return std::string(buffer.data(), used);
}

class Updater : public ::testing::Test {
protected:
    fake::Hub site;
    fs::path temp = fs::temp_directory_path() / ("atualizacao_test_" + std::to_string(getpid()));
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
    std::string packageBytes;
    std::string signature;
    double clock = 1'800'000'000;

    void SetUp() override {
        fs::remove_all(temp);
        fs::create_directories(temp);
        EVP_PKEY* k = nullptr;
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                        &EVP_PKEY_CTX_free);
        EVP_PKEY_keygen_init(ctx.get());
        EVP_PKEY_keygen(ctx.get(), &k);
        key.reset(k);
        site.answer([this](const fake::HubRequest& r) -> fake::HubReply {
            if (r.target == "/pkg/mervex-2.0.zip") return {200, packageBytes};
            if (r.target == "/pkg/mervex-2.0.zip.sig") return {200, signature};
            if (r.target == "/moved.zip") return {301, "", {{"Location", "http://exemplo.com/mervex-2.0.zip"}}};
            return {404, ""};
        });
    }
    void TearDown() override { fs::remove_all(temp); }

    std::string publicKey() {
        unsigned char raw[32];
        size_t size = 32;
        EVP_PKEY_get_raw_public_key(key.get(), raw, &size);
        return b64(std::string(reinterpret_cast<char*>(raw), size));
    }
    std::string sign(const std::string& bytes) {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
        unsigned char sig[64];
        size_t size = 64;
        EVP_DigestSign(ctx.get(), sig, &size, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        return std::string(reinterpret_cast<char*>(sig), size);
    }
    Atualizacao updater(std::string chave = "") {
        Atualizacao::Opcoes o;
        o.site = site.url();
        o.chavePublica = chave.empty() ? publicKey() : chave;
        o.temporaria = temp;
        o.agora = [this] { return clock; };
        return Atualizacao(o);
    }
    Versao offer(const std::vector<Entry>& entries, bool signIt = true) {
        packageBytes = zip(entries);
        signature = signIt ? b64(sign(packageBytes)) : b64(std::string(64, 'x'));
        return {"2.0", site.url() + "/pkg/mervex-2.0.zip", sha256(std::string_view(packageBytes)), std::nullopt};
    }
    static std::vector<Entry> good(std::string identity = R"({"identificador":"br.com.tovik.mervex","versao":"2.0"})") {
        return {{"bin/", "", Entry::dir}, {"bin/mervex", "ELF"}, {"tovik-mervex.json", identity}};
    }
    bool tempEmpty() const { return fs::is_empty(temp); }
};

TEST_F(Updater, AGoodSignedPackageIsAcceptedIntoAPrivateFolder) {
    auto u = updater();
    auto v = offer(good());
    v.sha256 = [&] { std::string s = v.sha256; for (char& c : s) c = char(std::toupper(c)); return s; }();
    auto folder = u.baixarEConferir(v);
    EXPECT_TRUE(fs::exists(folder / "bin/mervex"));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(folder.parent_path(), temp);
}

TEST_F(Updater, BadPackagesAreRefusedAndLeaveNothingBehind) {
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        bool signIt;
        std::string url;
        std::string sentence;
    } cases[] = {
        {"wrong signature", good(), false, "", "O arquivo baixado não confere. Tente de novo."},
        {"zip slip", {{"../fora.txt", "x"}, {"tovik-mervex.json", "{}"}}, true, "", "O pacote da versão nova tem um caminho recusado."},
        {"absolute", {{"/tmp/fora.txt", "x"}}, true, "", "O pacote da versão nova tem um caminho recusado."},
        {"symlink", {{"bin/mervex", "/etc/passwd", Entry::symlink}}, true, "", "O pacote da versão nova tem um caminho recusado."},
        {"wrong identity", good(R"({"identificador":"outro.app","versao":"2.0"})"), true, "", "O pacote baixado não é o TOVIK Mervex 2.0."},
        {"wrong version", good(R"({"identificador":"br.com.tovik.mervex","versao":"1.9"})"), true, "", "O pacote baixado não é o TOVIK Mervex 2.0."},
        {"no identity", {{"bin/mervex", "ELF"}}, true, "", "O pacote da versão nova veio sem o app."},
        {"redirect to http", good(), true, "/moved.zip", "Não consegui baixar a versão nova."},
        {"other host", good(), true, "https://outro.exemplo.com/pkg/mervex-2.0.zip", "O endereço da versão nova não é do TOVIK Hub."},
        {"plain http", good(), true, "http://exemplo.com/pkg/mervex-2.0.zip", "O endereço da versão nova não é do TOVIK Hub."},
    };
    for (const auto& c : cases) {
        auto u = updater();
        auto v = offer(c.entries, c.signIt);
        if (!c.url.empty()) v.url = c.url.starts_with("/") ? site.url() + c.url : c.url;
        try {
            u.baixarEConferir(v);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.sentence) << c.what;
        }
        EXPECT_TRUE(tempEmpty()) << c.what;
        EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "fora.txt")) << c.what;
    }
    auto v = offer(good());
    v.sha256 = std::string(64, '0');
    EXPECT_THROW(updater().baixarEConferir(v), TovikError);
    EXPECT_TRUE(tempEmpty());
}

TEST_F(Updater, NoKeyMeansNoUpdatesAndAnotherKeyRefuses) {
    Atualizacao::Opcoes o;
    o.site = site.url();
    Atualizacao none(o);
    EXPECT_EQ(none.indisponivel(), "As atualizações não estão disponíveis nesta versão.");
    auto v = offer(good());
    auto before = site.requests().size();
    EXPECT_THROW(none.baixarEConferir(v), TovikError);
    EXPECT_EQ(site.requests().size(), before);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> mine(std::move(key));
    SetUp();  // a second key pair
    std::string other = publicKey();
    key = std::move(mine);
    EXPECT_THROW(updater(other).baixarEConferir(offer(good())), TovikError);
}

TEST_F(Updater, VersionsAndTheManifestCheck) {
    EXPECT_TRUE(maisNova("1.10", "1.9"));
    EXPECT_FALSE(maisNova("2.0", "2"));
    EXPECT_TRUE(maisNova("1.2.1", "1.2"));
    EXPECT_FALSE(maisNova("1.2.x", "1.2.0"));
    EXPECT_FALSE(maisNova("1..3", "1.3"));
    int status = 200;
    std::string version = "2.0";
    site.answer([&](const fake::HubRequest&) {
        return fake::HubReply{status, R"({"versao":")" + version + R"(","url":"https://x/p.zip","sha256":"ab"})"};
    });
    auto u = updater();
    EXPECT_TRUE(u.conferir(false, "1.0"));
    clock += 600;
    u.conferir(false, "1.0");
    EXPECT_EQ(site.requests().size(), 1u);
    u.conferir(true, "1.0");
    EXPECT_EQ(site.requests().size(), 2u);
    status = 304;
    EXPECT_TRUE(u.conferir(true, "1.0"));
    status = 200;
    version = "1.0";
    EXPECT_FALSE(u.conferir(true, "1.0"));
}

TEST_F(Updater, TheSwapScriptIsPrivateAndQuotesItsPaths) {
    auto u = updater();
    fs::path install = temp / "o'app dir";
    auto script = u.escreverTroca(install, temp / "nova", 4242, false);
    EXPECT_EQ(fs::status(script).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(script.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    std::ifstream in(script);
    std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find("mv '" + temp.string() + "/o'\\''app dir' '" + temp.string() + "/o'\\''app dir.antigo' || exit 1"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("kill -0 4242"), std::string::npos);
    EXPECT_TRUE(Atualizacao::naoPodeTrocar("/usr/lib/mervex").has_value());
    fs::create_directories(install);
    EXPECT_FALSE(Atualizacao::naoPodeTrocar(install).has_value());
}

}  // namespace
}  // namespace tovik::online
