/*
 * Checks how the cache folder is measured and cleared, and how byte counts are worded. Each
 * CacheFolder test starts with no cache; those that need content write files of known length and
 * compare cacheSize() with the sum. clearCache() first asks through the answering shell, whose
 * confirms flag decides whether anything is deleted, and the recorded alert carries the measured
 * size.
 */
#include "answering_shell.h"
#include "editor/project_files.h"
#include "editor_fixture.h"

#include "editor/byte_count.h"

namespace tovik::testing {
namespace {

class CacheFolder : public EditorTest {
protected:
    std::shared_ptr<AnsweringShell> shell = std::make_shared<AnsweringShell>();

    // The removal runs after the base set-up and, in TearDown, before the base one, because the
    // cache path lies under the fixture's home().
    void SetUp() override {
        EditorTest::SetUp();
        fs::remove_all(tovik::ProjectFiles::cache());
    }
    void TearDown() override {
        fs::remove_all(tovik::ProjectFiles::cache());
        EditorTest::TearDown();
    }

    Editor& editor() { return make(servicesWith(shell)); }

    // Counts on writeText to create the missing parent folders, since SetUp has removed the cache.
    static void fill(const fs::path& file, size_t bytes) { writeText(file, std::string(bytes, 'x')); }

    std::string message(const std::string& size) const {
        return "Voz tratada, fundos trocados e vídeos com objeto removido (" + size +
               "). Os projetos continuam iguais: o app refaz quando precisar, o que leva um tempo.";
    }
};

TEST_F(CacheFolder, theCacheIsItsOwnFolderInTheUsersCacheFolder) {
    EXPECT_EQ(tovik::ProjectFiles::cache(), home() / "cache" / "TOVIK Mervex");
}

TEST_F(CacheFolder, aMissingCacheMeasuresZeroAndConfirmingStillReports) {
    Editor& e = editor();
    EXPECT_EQ(tovik::ProjectFiles::cacheSize(), 0u);
    shell->confirms = true;
    e.files().clearCache();
    ASSERT_EQ(shell->alerts.size(), 1u);
    EXPECT_EQ(shell->alerts[0].title, "Limpar os arquivos guardados?");
    EXPECT_EQ(shell->alerts[0].message, message("0 bytes"));
    EXPECT_EQ(shell->alerts[0].action, "Limpar");
    EXPECT_EQ(e.notice(), "Arquivos guardados limpos");
    EXPECT_FALSE(fs::exists(tovik::ProjectFiles::cache()));  // nothing here creates it
}

TEST_F(CacheFolder, clearingDeletesOnlyVoicesBackgroundsAndRemovals) {
    const fs::path c = tovik::ProjectFiles::cache();
    for (const char* kept : {"chroma", "reverso", "motion", "DRAV Box"}) fill(c / kept / "a.mov", 1000);
    // A hidden file one folder down shows that measuring goes into subfolders and leaves out no
    // dot files.
    for (const char* gone : {"voz", "fundo", "remocao"}) fill(c / gone / "sub" / ".oculto.m4a", 2000);
    fill(c / "solto.bin", 500);
    writeText(tovik::ProjectFiles::folder() / "Aula.darivuvazar", "{}");
    EXPECT_EQ(tovik::ProjectFiles::cacheSize(), 4u * 1000 + 3 * 2000 + 500);

    Editor& e = editor();
    e.files().clearCache();  // cancelled
    // The 10,500 bytes are 10.5 KB, shown rounded up as 11 KB.
    EXPECT_EQ(shell->alerts.at(0).message, message("11 KB"));
    EXPECT_FALSE(e.notice());
    EXPECT_EQ(tovik::ProjectFiles::cacheSize(), 10500u);

    shell->confirms = true;
    e.files().clearCache();
    EXPECT_EQ(e.notice(), "Arquivos guardados limpos");
    for (const char* gone : {"voz", "fundo", "remocao"}) EXPECT_FALSE(fs::exists(c / gone)) << gone;
    for (const char* kept : {"chroma", "reverso", "motion", "DRAV Box"})
        EXPECT_TRUE(fs::exists(c / kept / "a.mov")) << kept;
    EXPECT_TRUE(fs::exists(c / "solto.bin"));
    EXPECT_TRUE(fs::exists(tovik::ProjectFiles::folder() / "Aula.darivuvazar"));
    // The four kept files and the loose one remain: 4 × 1000 + 500.
    EXPECT_EQ(tovik::ProjectFiles::cacheSize(), 4500u);
}

TEST_F(CacheFolder, symbolicLinksAreNeitherCountedNorFollowed) {
    const fs::path c = tovik::ProjectFiles::cache();
    const fs::path outside = folder_ / "fora";
    fill(outside / "grande.mov", 5000);
    fill(c / "motion" / "a.mov", 100);
    fs::create_directories(c);
    fs::create_directory_symlink(outside, c / "motion" / "atalho");
    fs::create_symlink(outside / "grande.mov", c / "motion" / "b.mov");
    fs::create_directory_symlink(outside, c / "voz");
    // Only a.mov counts; following any of the three links would add the 5000 bytes outside.
    EXPECT_EQ(tovik::ProjectFiles::cacheSize(), 100u);

    shell->confirms = true;
    editor().files().clearCache();
    // symlink_status looks at the link itself, where a plain exists on the path would report on
    // its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(c / "voz")));
    EXPECT_EQ(readText(outside / "grande.mov").size(), 5000u);  // the link went, not what it pointed at
}

TEST(ByteCount, readsInDecimalUnitsWithADecimalComma) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // The unit is settled after rounding: 999,499 bytes is 999 KB, but 999,500 would round to 1000
    // KB and so becomes 1,0 MB, just as 999.96 GB becomes 1,0 TB. KB shows no decimals; larger
    // units show one, with 1.25 GB rounded up to 1,3 GB.
    for (Case c : {Case{0, "0 bytes"}, Case{1, "1 byte"}, Case{999, "999 bytes"}, Case{1000, "1 KB"},
                   Case{12345, "12 KB"}, Case{999'499, "999 KB"}, Case{999'500, "1,0 MB"},
                   Case{1'234'567, "1,2 MB"}, Case{1'250'000'000, "1,3 GB"}, Case{999'960'000'000, "1,0 TB"},
                   Case{3'400'000'000'000, "3,4 TB"}})
        EXPECT_EQ(byteCount(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace tovik::testing
