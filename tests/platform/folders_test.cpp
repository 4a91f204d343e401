#include "platform/folders/folders.h"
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
    std::ofstream(root_ / "config" / "user-dirs.dirs") << "XDG_VIDEOS_DIR=\"$HOME/Filmes\"\n";
    EXPECT_EQ(folders::projects(), root_ / "Filmes" / "TOVIK Mervex");
}

TEST_F(Folders, createdMakesTheFolderOrSaysWhyNot) {
    auto made = folders::created(folders::cache() / "voz");
    EXPECT_TRUE(fs::is_directory(made));
    std::ofstream(root_ / "arquivo") << "x";
    EXPECT_THROW(folders::created(root_ / "arquivo" / "dentro"), TovikError);
}

}  // namespace
}  // namespace tovik
