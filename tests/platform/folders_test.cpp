/*
 * Checks where the app's folders land and how files are read whole, inside a throwaway home. The
 * fixture points HOME and three XDG variables into one temporary folder before a test runs, so the
 * expected paths can be built from root_. The variables are process-wide and keep their values
 * after a test; SetUp writes them again for the next one.
 */
#include "platform/folders/folders.h"
#include "platform/folders/atomic_file.h"
#include "document/tovik_error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace tovik {
namespace {

namespace fs = std::filesystem;

class Folders : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart. Tests within one process
        // reuse the same path, which works because TearDown removes it each time.
        root_ = fs::temp_directory_path() / ("pastas-" + std::to_string(::getpid()));
        fs::create_directories(root_);
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(Folders, followTheXdgVariables) {
    EXPECT_EQ(folders::appData(), root_ / "data" / "TOVIK Mervex");
    EXPECT_EQ(folders::cache(), root_ / "cache" / "TOVIK Mervex");
    EXPECT_EQ(folders::config(), root_ / "config" / "TOVIK Mervex");
    EXPECT_EQ(folders::projects(), root_ / "Videos" / "TOVIK Mervex");
}

TEST_F(Folders, projectsFollowTheUsersVideosFolder) {
    fs::create_directories(root_ / "config");
    // The unnamed stream closes at the end of the statement, so the line is on disk before
    // projects() looks for it. $HOME in it stands for root_, which gives root_/Filmes.
    std::ofstream(root_ / "config" / "user-dirs.dirs") << "XDG_VIDEOS_DIR=\"$HOME/Filmes\"\n";
    EXPECT_EQ(folders::projects(), root_ / "Filmes" / "TOVIK Mervex");
}

TEST_F(Folders, createdMakesTheFolderOrSaysWhyNot) {
    auto made = folders::created(folders::cache() / "voz");
    EXPECT_TRUE(fs::is_directory(made));
    // A plain file where a parent folder should be makes creation fail for any user, root
    // included, which a permission bit would not.
    std::ofstream(root_ / "arquivo") << "x";
    EXPECT_THROW(folders::created(root_ / "arquivo" / "dentro"), TovikError);
}

// A kernel file reads as a disk that fails (/proc/self/mem) or one that
// never ends: named for what it is, whatever name leads to it.
TEST_F(Folders, aKernelFileIsNoFileToReadAndSaysSo) {
    fs::create_symlink("/proc/self/mem", root_ / "projeto.darivuvazar");
    const std::pair<fs::path, std::string> cases[] = {
        {"/proc/self/mem", "Não deu para abrir mem: não é um arquivo comum."},
        {root_ / "projeto.darivuvazar", "Não deu para abrir projeto.darivuvazar: não é um arquivo comum."},
        {"/sys/kernel/mm/transparent_hugepage/enabled", "Não deu para abrir enabled: não é um arquivo comum."},
    };
    for (const auto& [file, sentence] : cases) {
        // exists() follows the link, so the symlink case is skipped together with its target.
        if (!fs::exists(file)) continue;  // a container without that window
        try {
            readWholeFile(file, 64 << 20);
            ADD_FAILURE() << file << " was read";
        } catch (const TovikError& e) {
            EXPECT_EQ(e.what(), sentence);
        }
    }
}

}  // namespace
}  // namespace tovik
