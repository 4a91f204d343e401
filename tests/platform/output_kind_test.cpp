// A device, a FIFO or a folder is never taken for an output: the atomic
// writer refuses it with its sentence before making anything, and the node
// stays what it was. /dev/null is only ever reached through a link and
// judged by stat, never written.
#include "document/tovik_error.h"
#include "platform/folders/atomic_file.h"
#include "platform/folders/output_kind.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace tovik {
namespace {

namespace fs = std::filesystem;

class Outputs : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("saidas-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        ASSERT_EQ(::mkfifo((folder_ / "fila").c_str(), 0600), 0);
        fs::create_symlink("/dev/null", folder_ / "nulo");
        fs::create_directory(folder_ / "pasta");
        std::ofstream(folder_ / "comum") << "velho";
        fs::create_symlink(folder_ / "comum", folder_ / "atalho");
    }
    void TearDown() override { fs::remove_all(folder_); }

    static mode_t kindOf(const fs::path& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
    }

    fs::path folder_;
};

TEST_F(Outputs, onlyARegularFileOrANewNameIsAnOutput) {
    const struct {
        const char* name;
        std::string why;
    } cases[] = {
        {"fila", "é uma fila (FIFO), não um arquivo comum"},
        {"nulo", "é um dispositivo, não um arquivo comum"},
        {"pasta", "é uma pasta, não um arquivo"},
        {"comum", ""},
        {"atalho", ""},
        {"novo", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(partials::notAnOutput(folder_ / c.name), c.why) << c.name;
}

TEST_F(Outputs, theAtomicWriterRefusesANodeAndLeavesIt) {
    for (const char* name : {"fila", "nulo", "pasta"}) {
        const mode_t before = kindOf(folder_ / name);
        try {
            writeAtomically(folder_ / name, "{}");
            ADD_FAILURE() << "wrote " << name;
        } catch (const TovikError& e) {
            EXPECT_EQ(std::string(e.what()), "Não deu para salvar " + std::string(name) + ": " +
                                                 partials::notAnOutput(folder_ / name) + ".");
        }
        EXPECT_EQ(kindOf(folder_ / name), before) << name;
    }
    EXPECT_TRUE(fs::is_symlink(folder_ / "nulo"));
    EXPECT_EQ(kindOf("/dev/null"), S_IFCHR);
    // Nothing was left beside them.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) ++entries;
    EXPECT_EQ(entries, 5u);
}

}  // namespace
}  // namespace tovik
