/*
 * Runs the updater against a local fake site: comparing versions, reading the manifest,
 * downloading and checking a signed zip, and swapping an installation through a shell script. The
 * `Updater` fixture holds the key pair, the package, its signature and the manifest as plain
 * members, and the site's handler reads them when a request arrives, so a test changes what is
 * served by assigning to them. `HandOver` adds an installed copy and a live process, which lets
 * the script really run. An offer has to be found with `conferir` before `instalar` can use it,
 * and `aguardar` has to return before a test reads the outcome.
 */
#include "fake_hub.h"
#include "online/atualizacao.h"
#include "online/digest.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

extern char** environ;

namespace tovik::online {
namespace {

namespace fs = std::filesystem;

std::string b64(const std::string& bytes) {
    // Base64 turns each started group of three bytes into four characters, and EVP_EncodeBlock
    // adds a closing zero byte, hence the extra one. A 64-byte signature needs 4 * 22 + 1 = 89
    // bytes here and is cut to 88 below.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(bytes.data()),
                            int(bytes.size()));
    out.resize(std::size_t(n));
    return out;
}

// For a symlink `content` is the path it points to; for a folder it is ignored.
struct Entry {
    std::string name;
    std::string content;
    enum { file, dir, symlink } kind = file;
    int mode = 0644;
};

// Builds the archive in memory and writes names as given, without any check, so that a test can
// make packages with climbing or absolute paths. The buffer has a fixed size of 1 MiB, which the
// whole archive has to fit.
std::string zip(const std::vector<Entry>& entries) {
    std::vector<char> buffer(1 << 20);
    size_t used = 0;
    std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), &archive_write_free);
    archive_write_set_format_zip(a.get());
    archive_write_open_memory(a.get(), buffer.data(), buffer.size(), &used);
    for (const auto& e : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.name.c_str());
        archive_entry_set_perm(entry.get(), e.mode);
        if (e.kind == Entry::symlink) {
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), e.content.c_str());
        } else if (e.kind == Entry::dir) {
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
        } else {
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            // The size has to be set before the header is written, since it is part of it.
            archive_entry_set_size(entry.get(), la_int64_t(e.content.size()));
        }
        archive_write_header(a.get(), entry.get());
        if (e.kind == Entry::file) archive_write_data(a.get(), e.content.data(), e.content.size());
    }
    // Closing writes the zip's directory at the end and flushes what libarchive still holds.
    // Before this call neither the buffer nor `used` is complete.
    archive_write_close(a.get());
    return std::string(buffer.data(), used);
}

class Updater : public ::testing::Test {
protected:
    fake::Hub site;
    // The process id keeps test programs that run side by side out of each other's folder. Tests
    // in one process share the name, so `SetUp` empties it first.
    fs::path temp = fs::temp_directory_path() / ("atualizacao_test_" + std::to_string(getpid()));
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
    std::string packageBytes;
    std::string signature;
    std::string manifest;
    // The updater's time in seconds. It stands still until a test moves it.
    double clock = 1'800'000'000;

    // Also called in the middle of a test to get a second key pair, so it has to work on a fixture
    // already in use: it clears the folder, replaces the key and registers the handler again.
    void SetUp() override {
        fs::remove_all(temp);
        fs::create_directories(temp);
        EVP_PKEY* k = nullptr;
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                        &EVP_PKEY_CTX_free);
        EVP_PKEY_keygen_init(ctx.get());
        EVP_PKEY_keygen(ctx.get(), &k);
        key.reset(k);
        // The members are read at the time of the request, not when the handler is set, so a
        // package offered later in the test is the one served.
        site.answer([this](const fake::HubRequest& r) -> fake::HubReply {
            if (r.target == "/pkg/mervex-2.0.zip") return {200, packageBytes};
            if (r.target == "/pkg/mervex-2.0.zip.sig") return {200, signature};
            // A redirect from the site itself to a plain http address elsewhere.
            if (r.target == "/moved.zip") return {301, "", {{"Location", "http://exemplo.com/mervex-2.0.zip"}}};
            if (r.target == "/downloads/tovik-mervex.json") return {200, manifest};
            return {404, ""};
        });
    }
    void TearDown() override { fs::remove_all(temp); }

    std::string publicKey() {
        unsigned char raw[32];
        size_t size = 32;
        // The raw Ed25519 public key is 32 bytes, which become 44 base64 characters.
        EVP_PKEY_get_raw_public_key(key.get(), raw, &size);
        return b64(std::string(reinterpret_cast<char*>(raw), size));
    }
    std::string sign(const std::string& bytes) {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        // Ed25519 takes no separate digest, so that argument is null, and it signs the whole
        // message in one call instead of in updates.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
        unsigned char sig[64];
        size_t size = 64;
        EVP_DigestSign(ctx.get(), sig, &size, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        return std::string(reinterpret_cast<char*>(sig), size);
    }
    // An empty `chave` means the fixture's own key. An updater without any key therefore cannot be
    // made here; tests that need one fill in `Opcoes` themselves.
    Atualizacao updater(std::string chave = "") {
        Atualizacao::Opcoes o;
        o.site = site.url();
        o.chavePublica = chave.empty() ? publicKey() : chave;
        o.temporaria = temp;
        o.agora = [this] { return clock; };
        return Atualizacao(o);
    }
    // Makes the package the site serves from now on, replacing the one before, and returns the
    // matching offer. The hash is taken from the real bytes even when `signIt` is false, so such a
    // package fails on its signature alone.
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
    // The same hash in capital letters must still match, as hex digits mean the same in either
    // case.
    v.sha256 = [&] { std::string s = v.sha256; for (char& c : s) c = char(std::toupper(c)); return s; }();
    auto folder = u.baixarEConferir(v);
    EXPECT_TRUE(fs::exists(folder / "bin/mervex"));
    // Owner rights and nothing for group or others, that is mode 0700.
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
        // An address that starts with a slash is a path on the fake site; any other replaces the
        // whole address of the offer.
        if (!c.url.empty()) v.url = c.url.starts_with("/") ? site.url() + c.url : c.url;
        try {
            u.baixarEConferir(v);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const std::exception& e) {
            // The exact sentence tells which check stopped the package. With a bare "it threw", a
            // zip with a climbing path could pass this test by failing somewhere else.
            EXPECT_EQ(std::string(e.what()), c.sentence) << c.what;
        }
        // The unpacked folder sits directly in `temp`, so "../fora.txt" would land in `temp`
        // itself and be noticed here. The next check looks for the file with the absolute path,
        // where the system's temporary folder is /tmp.
        EXPECT_TRUE(tempEmpty()) << c.what;
        EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "fora.txt")) << c.what;
    }
    auto v = offer(good());
    // Package and signature are good here and just the hash in the offer is wrong, so the
    // signature does not make up for it.
    v.sha256 = std::string(64, '0');
    EXPECT_THROW(updater().baixarEConferir(v), TovikError);
    EXPECT_TRUE(tempEmpty());

    // A package or a signature larger than one can be stops as it arrives.
    v = offer(good());
    Atualizacao::Opcoes small;
    small.site = site.url();
    small.chavePublica = publicKey();
    small.temporaria = temp;
    // One byte less than the package, which puts the limit right at its edge.
    small.maiorPacote = packageBytes.size() - 1;
    Atualizacao tight(small);
    try {
        tight.baixarEConferir(v);
        ADD_FAILURE() << "a package over the limit was taken";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "A versão nova oferecida é maior do que um pacote do app pode ser.");
    }
    EXPECT_TRUE(tempEmpty());
    // A real signature takes 88 characters. The package is still the good one, so the refusal
    // comes from the signature's size.
    signature = std::string(5000, 'A');
    try {
        updater().baixarEConferir(v);
        ADD_FAILURE() << "a signature over the limit was taken";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "A versão nova oferecida é maior do que um pacote do app pode ser.");
    }
    EXPECT_TRUE(tempEmpty());
}

TEST_F(Updater, NoKeyMeansNoUpdatesAndAnotherKeyRefuses) {
    Atualizacao::Opcoes o;
    o.site = site.url();
    Atualizacao none(o);
    EXPECT_EQ(none.indisponivel(), "As atualizações não estão disponíveis nesta versão.");
    auto v = offer(good());
    // Counted before and compared after, to show that without a key the refusal comes before any
    // request.
    auto before = site.requests().size();
    EXPECT_THROW(none.baixarEConferir(v), TovikError);
    EXPECT_EQ(site.requests().size(), before);
    // The first key is set aside because `SetUp` replaces it. After it is put back, `offer` signs
    // with the first key while the updater is given the second one's public half.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> mine(std::move(key));
    SetUp();  // a second key pair
    std::string other = publicKey();
    key = std::move(mine);
    EXPECT_THROW(updater(other).baixarEConferir(offer(good())), TovikError);
}

TEST_F(Updater, VersionsAndTheManifestCheck) {
    // Pieces compare as numbers, so 10 is above 9, and a missing piece counts as zero, which makes
    // 2.0 and 2 equal.
    EXPECT_TRUE(maisNova("1.10", "1.9"));
    EXPECT_FALSE(maisNova("2.0", "2"));
    EXPECT_TRUE(maisNova("1.2.1", "1.2"));
    // A version with a piece that is not a number, or with an empty piece, is not newer than
    // anything here.
    EXPECT_FALSE(maisNova("1.2.x", "1.2.0"));
    EXPECT_FALSE(maisNova("1..3", "1.3"));
    // Pieces of 19 digits and more compare exactly, with no integer to overflow.
    EXPECT_TRUE(maisNova("1.99999999999999999999", "1.99999999999999999998"));
    EXPECT_TRUE(maisNova("10000000000000000000", "9999999999999999999"));
    // Leading zeros do not count. Without dropping them, a comparison by length would take the 22
    // characters as the larger number.
    EXPECT_FALSE(maisNova("0009223372036854775808", "9223372036854775808"));
    EXPECT_TRUE(maisNova("1." + std::string(400, '9'), "1.2"));
    EXPECT_FALSE(maisNova("1.2", "1." + std::string(400, '9')));
    int status = 200;
    std::string version = "2.0";
    // The handler captures `status` and `version` by reference, so the assignments below change
    // the next answer.
    site.answer([&](const fake::HubRequest&) {
        return fake::HubReply{status, R"({"versao":")" + version + R"(","url":"https://x/p.zip","sha256":"ab"})"};
    });
    auto u = updater();
    EXPECT_TRUE(u.conferir(false, "1.0"));
    // Ten minutes after a check, an unforced one sends nothing and the request count stays at 1.
    // With `true` the check goes out regardless of the time.
    clock += 600;
    u.conferir(false, "1.0");
    EXPECT_EQ(site.requests().size(), 1u);
    u.conferir(true, "1.0");
    EXPECT_EQ(site.requests().size(), 2u);
    // Status 304 means the manifest has not changed, so the offer from the earlier answer has to
    // stand.
    status = 304;
    EXPECT_TRUE(u.conferir(true, "1.0"));
    status = 200;
    // The site now offers the version that is already installed, so the earlier offer of 2.0 has
    // to go.
    version = "1.0";
    EXPECT_FALSE(u.conferir(true, "1.0"));
}

TEST_F(Updater, TheSwapScriptIsPrivateAndQuotesItsPaths) {
    auto u = updater();
    // The apostrophe would end a single-quoted word in the shell, and the space would split an
    // unquoted one.
    fs::path install = temp / "o'app dir";
    auto script = u.escreverTroca(install, temp / "nova", 4242, false);
    EXPECT_EQ(fs::status(script).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(script.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    std::ifstream in(script);
    std::string text(std::istreambuf_iterator<char>(in), {});
    // Inside single quotes an apostrophe is written by closing the quotes, adding an escaped one
    // and opening them again: o'app becomes 'o'\''app'. If moving the old folder aside fails, the
    // script must stop there, before it touches anything else.
    EXPECT_NE(text.find("mv '" + temp.string() + "/o'\\''app dir' '" + temp.string() + "/o'\\''app dir.antigo' || exit 1"),
              std::string::npos)
        << text;
    // Signal 0 is not delivered; the command merely tells whether the process still exists.
    EXPECT_NE(text.find("kill -0 4242"), std::string::npos);
    EXPECT_TRUE(Atualizacao::naoPodeTrocar("/usr/lib/mervex").has_value());
    fs::create_directories(install);
    std::ofstream(install / "tovik-mervex.json") << R"({"identificador":"br.com.tovik.mervex","versao":"1.0"})";
    // The folder is accepted once it holds a file with the app's own identity and can be written.
    EXPECT_FALSE(Atualizacao::naoPodeTrocar(install).has_value());
}

// An installation of version 1.0 in the temporary folder, a stand-in for the
// running process, and the package of 2.0 whose program leaves a mark when
// it starts.
class HandOver : public Updater {
protected:
    // Space and apostrophe again, this time in paths that a real shell has to handle.
    fs::path install = temp / "programas" / "Mervex d'Ana";
    // Zero once the process has ended, which is how `TearDown` knows whether to stop it.
    pid_t running = 0;
    int quits = 0;
    std::vector<std::string> states;

    void SetUp() override {
        // The base comes first because it empties `temp`, where the installation is made.
        Updater::SetUp();
        fs::create_directories(install / "bin");
        // Not a program, just a text by which tests recognise the old copy.
        std::ofstream(install / "bin/mervex") << "velho";
        std::ofstream(install / "tovik-mervex.json") << R"({"identificador":"br.com.tovik.mervex","versao":"1.0"})";
        char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("600"), nullptr};
        ASSERT_EQ(posix_spawnp(&running, "sleep", nullptr, nullptr, argv, environ), 0);
    }
    void TearDown() override {
        if (running > 0) quit();
        Updater::TearDown();
    }
    // What the application does when asked to quit: its process ends.
    void quit() {
        ++quits;
        kill(running, SIGTERM);
        // Reaping is needed, not just tidy: a child that has ended but was not waited for still
        // answers to `kill -0`, and the script would go on waiting for it.
        waitpid(running, nullptr, 0);
        running = 0;
    }
    Entrega entrega() {
        Entrega e;
        e.instalacao = install;
        // Read at the time of the call, so the process has to be running already.
        e.pid = long(running);
        e.sair = [this] { quit(); };
        return e;
    }
    // Offers 2.0 through the manifest.
    Versao offer2(bool signIt = true) {
        auto entries = good();
        // Takes the place of the plain "ELF" program from `good`. The mode matters because the
        // script starts this file, and the mark it makes lies one level above bin, in the
        // installation's root.
        entries[1] = {"bin/mervex", "#!/bin/sh\ntouch \"$(dirname \"$0\")/../aberto\"\n", Entry::file, 0755};
        Versao v = offer(entries, signIt);
        manifest = R"({"versao":"2.0","url":")" + v.url + R"(","sha256":")" + v.sha256 + R"("})";
        return v;
    }
    // Updater files left in the temporary folder.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(temp))
            if (e.path().filename().string().starts_with("darivuvazar-")) out.push_back(e.path().filename());
        return out;
    }
    static bool waitFor(const std::function<bool()>& done) {
        // Polls every 10 ms for up to 20 s. The swap script runs as a process of its own and may
        // finish after `aguardar` has returned, so its results cannot be read at once.
        for (int i = 0; i < 2000 && !done(); ++i) usleep(10'000);
        return done();
    }
};

TEST_F(HandOver, TheCheckedVersionReplacesTheInstallationAfterTheAppQuits) {
    auto u = updater();
    offer2();
    ASSERT_TRUE(u.conferir(true, "1.0"));
    std::vector<double> shares;
    // Changes arrive more often than the text does, as the share moves too, so a text equal to the
    // last one kept is skipped. That leaves one entry for each stage.
    u.aoMudar([&] {
        if (auto text = u.instalando(); text && (states.empty() || states.back() != *text)) states.push_back(*text);
        if (auto share = u.progresso()) shares.push_back(*share);
    });
    // Set explicitly so that the mode compared after the swap does not depend on the umask.
    fs::permissions(install, fs::perms(0755));
    auto e = entrega();
    e.abrir = true;
    EXPECT_TRUE(u.instalar(e));
    EXPECT_FALSE(u.instalar(e));  // one installation at a time
    u.aguardar();
    EXPECT_EQ(u.erro(), std::nullopt);
    EXPECT_EQ(u.instalando(), std::nullopt);
    EXPECT_EQ(states, (std::vector<std::string>{"Baixando a versão 2.0…", "Conferindo a versão 2.0…"}));
    ASSERT_FALSE(shares.empty());
    EXPECT_EQ(shares.back(), 1.0);
    EXPECT_EQ(quits, 1);
    // The path matches as a prefix, so the request for the .sig file is counted as well.
    EXPECT_EQ(site.requests("/pkg/mervex-2.0.zip").size(), 2u);  // the package and its signature

    // The script waited for the process, swapped the folders, started the new
    // program and removed itself and the unpacked copy.
    ASSERT_TRUE(waitFor([&] { return fs::exists(install / "aberto"); }));
    // The script deletes its own files last, after starting the program, so this needs a second
    // wait.
    ASSERT_TRUE(waitFor([&] { return leftovers().empty(); })) << leftovers().front();
    std::ifstream in(install / "bin/mervex");
    std::string program(std::istreambuf_iterator<char>(in), {});
    // The old file held just "velho"; the word "aberto" comes from the new one.
    EXPECT_NE(program.find("aberto"), std::string::npos);
    EXPECT_FALSE(fs::exists(install.string() + ".antigo"));
    EXPECT_EQ(fs::status(install).permissions() & fs::perms::all, fs::perms(0755));  // not the private folder's 0700
    EXPECT_EQ(u.nova()->versao, "2.0");
}

TEST_F(HandOver, AFailedInstallationSaysWhyKeepsTheOfferAndLeavesNothing) {
    auto u = updater();
    // The manifest is fine, so the offer is found and the failure comes from the download's check.
    offer2(false);  // a bad signature
    ASSERT_TRUE(u.conferir(true, "1.0"));
    EXPECT_TRUE(u.instalar(entrega()));
    u.aguardar();
    EXPECT_EQ(u.erro(), "O arquivo baixado não confere. Tente de novo.");
    EXPECT_EQ(u.instalando(), std::nullopt);
    EXPECT_TRUE(u.nova());
    // The app is asked to quit after the checks have passed. A refused package must leave it
    // running.
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(leftovers().empty());
    std::ifstream in(install / "bin/mervex");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "velho");
}

TEST_F(HandOver, InstallationsItMayNotReplaceAreRefusedBeforeAnyDownload) {
    const std::string kSistema = "Esta instalação é de um pacote do sistema: atualize pelo gerenciador de pacotes.";
    const std::string kSemIdentidade =
        "Esta cópia do TOVIK Mervex não veio do pacote do site e não se atualiza sozinha: baixe a versão nova no site.";
    // A package's file list that names the installation's program.
    fs::path lists = temp / "dpkg";
    fs::create_directories(lists);
    // This copy has a valid identity and can be written, so the package list is the one thing that
    // speaks against it.
    fs::path owned = temp / "opt" / "tovik-mervex";
    fs::create_directories(owned / "bin");
    std::ofstream(owned / "tovik-mervex.json") << R"({"identificador":"br.com.tovik.mervex","versao":"1.0"})";
    // The format of dpkg's lists: one path on each line, folders included.
    std::ofstream(lists / "tovik-mervex.list") << "/.\n/opt\n" << (owned / "bin/mervex").string() << "\n";
    fs::path stranger = temp / "outro";
    fs::create_directories(stranger);
    std::ofstream(stranger / "tovik-mervex.json") << R"({"identificador":"outro.app"})";

    struct Case {
        fs::path instalacao;
        std::string sentence;
    };
    std::vector<Case> cases{
        {"/usr/lib/tovik-mervex", kSistema},
        {owned, kSistema},
        {stranger, kSemIdentidade},
        {temp / "nada", kSemIdentidade},
    };
    // Neither an empty nor a relative path names a definite installation, and both get the same
    // answer as a folder without identity.
    cases.push_back({"", kSemIdentidade});
    cases.push_back({"relativa/mervex", kSemIdentidade});
    cases.push_back({"", kSemIdentidade});
    cases.push_back({"relativa/mervex", kSemIdentidade});
    for (const auto& c : cases)
        EXPECT_EQ(Atualizacao::naoPodeTrocar(c.instalacao, lists), c.sentence) << c.instalacao;
    // The same lists do not stop an installation whose program they do not name.
    EXPECT_EQ(Atualizacao::naoPodeTrocar(install, lists), std::nullopt);

    // Through `instalar`: the sentence, and nothing downloaded or started.
    auto u = updater();
    offer2();
    ASSERT_TRUE(u.conferir(true, "1.0"));
    auto e = entrega();
    e.instalacao = stranger;
    // True means that the installation was begun, not that it worked. The refusal shows up in
    // `erro` once `aguardar` returns.
    EXPECT_TRUE(u.instalar(e));
    u.aguardar();
    EXPECT_EQ(u.erro(), kSemIdentidade);
    EXPECT_EQ(u.instalando(), std::nullopt);
    Atualizacao::Opcoes semChave;
    semChave.site = site.url();
    semChave.temporaria = temp;
    Atualizacao none(semChave);
    // Without a key the check still finds the new version; it is the installation that is refused.
    ASSERT_TRUE(none.conferir(true, "1.0"));
    EXPECT_TRUE(none.instalar(entrega()));
    none.aguardar();
    EXPECT_EQ(none.erro(), "As atualizações não estão disponíveis nesta versão.");
    // Covers both updaters. The manifest lies under another path, so its requests do not count
    // here.
    EXPECT_TRUE(site.requests("/pkg").empty());
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(leftovers().empty());
}

// Without the rights to write the installation's folder: checked in a child
// process as an unprivileged user, since the superuser may write anywhere.
TEST(UpdaterRights, AnInstallationThisUserCannotWriteIsRefused) {
    fs::path root = fs::temp_directory_path() / ("atualizacao_rights_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "mervex");
    std::ofstream(root / "mervex/tovik-mervex.json") << R"({"identificador":"br.com.tovik.mervex","versao":"1.0"})";
    fs::permissions(root / "mervex", fs::perms(0555));
    // The parent is closed as well, because the swap renames the folder inside it.
    fs::permissions(root, fs::perms(0555));
    pid_t child = fork();
    if (child == 0) {
        // The group goes first, since after giving up the user id the process may no longer change
        // it. Exit code 3 tells a failed change of user apart from a wrong answer, which gives 1.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        auto why = Atualizacao::naoPodeTrocar(root / "mervex");
        // `_exit` ends the child at once, without running the test program's exit handlers or the
        // remaining tests a second time.
        _exit(why && why->starts_with("Sem permissão para gravar na pasta do TOVIK Mervex") ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    // The rights come back before the deletion, which needs them, and the checks wait until after
    // it so that a failure leaves no locked folder behind.
    fs::permissions(root, fs::perms(0755));
    fs::permissions(root / "mervex", fs::perms(0755));
    fs::remove_all(root);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tovik::online
