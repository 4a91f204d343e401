/*
 * Exercises the settings store on a real file: typed reads and writes, damaged content and
 * overrides from the environment. Values are written through one object and often read through a
 * second one, which shows that they reached the disk. A read gives nothing when the key is missing
 * or its text does not fit the type asked for, so the caller can tell "absent" from false or 0.
 */
#include "platform/defaults/defaults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tovik {
namespace {

namespace fs = std::filesystem;

// Each test gets its own path and starts without the test variable, which could be inherited from
// the shell and would override saved values.
class DefaultsFile : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = fs::temp_directory_path() / ("mervex-defaults-" + std::to_string(::getpid()) + ".conf");
        unsetenv("MERVEX_TEST_VALUE");
    }
    void TearDown() override {
        unsetenv("MERVEX_TEST_VALUE");
        fs::remove(file_);
    }
    fs::path file_;
};

TEST_F(DefaultsFile, valuesSurviveAnotherObjectOnTheSameFile) {
    {
        Defaults d(file_);
        d.setText("roteiro", "Olá, ação!");
        d.setFlag("usarClaude", true);
        d.setNumber("velocidadeRoteiro", 1.25);
        d.setText("fala/motor/pt-BR", "whisper");
        // Writes the values out before the second object opens the file.
        d.sync();
    }
    Defaults d(file_);
    EXPECT_EQ(d.text("roteiro"), "Olá, ação!");
    EXPECT_EQ(d.flag("usarClaude"), true);
    EXPECT_EQ(d.number("velocidadeRoteiro"), 1.25);
    // Only the part below the group is returned: "fala/motor/pt-BR" gives "pt-BR".
    EXPECT_EQ(d.keys("fala/motor"), std::vector<std::string>{"pt-BR"});
    EXPECT_FALSE(d.text("nada"));
    d.remove("roteiro");
    EXPECT_FALSE(d.text("roteiro"));
}

TEST_F(DefaultsFile, aValueOfTheWrongKindReadsAsAbsent) {
    Defaults d(file_);
    d.setText("usarClaude", "talvez");
    d.setText("letraRoteiro", "grande");
    d.setText("tempo", "1,5");  // a decimal comma is not a number here
    EXPECT_FALSE(d.flag("usarClaude"));
    EXPECT_FALSE(d.number("letraRoteiro"));
    EXPECT_FALSE(d.number("tempo"));
    // "inf" can be parsed as a floating-point number, so it must be turned away explicitly.
    d.setText("infinito", "inf");
    EXPECT_FALSE(d.number("infinito"));
}

// A serialized value in a damaged file may claim gigabytes; these settings
// hold texts only, so such an entry is dropped and the others are read.
TEST_F(DefaultsFile, aSerializedValueIsDroppedAndTheRestIsRead) {
    // An array rather than a string, because the text holds real NUL bytes that would end a C
    // string early.
    constexpr char damaged[] =
        "[fala]\npedidos=@Variant(\\\n\0\0\0001\\x7f\\0\\0\\0\\x1b)\nurl=http://127.0.0.1:9\n"
        "outro=\"\\x40Variant(\\0\\0\\0\\x7f\\xff\\xff\\xff\\xff)\"\nlista=a, @Variant(\\0\\0\\0\\x7f)\n"
        "[General]\nroteiro=Use @Variant( no texto\n";
    // sizeof counts the closing NUL of the literal, so one byte is taken off.
    std::ofstream(file_, std::ios::binary).write(damaged, sizeof damaged - 1);
    Defaults d(file_);
    EXPECT_EQ(d.text("fala/url"), "http://127.0.0.1:9");
    EXPECT_FALSE(d.text("fala/pedidos"));
    EXPECT_FALSE(d.text("fala/outro"));
    EXPECT_FALSE(d.text("fala/lista"));
    // The tag in the middle of a sentence is ordinary text and must not cost the user the entry.
    EXPECT_EQ(d.text("roteiro"), "Use @Variant( no texto");
    // A text of ours that starts like a tag is escaped by Qt and kept.
    d.setText("letra", "@Variant(x)");
    d.sync();
    EXPECT_EQ(Defaults(file_).text("letra"), "@Variant(x)");
}

TEST_F(DefaultsFile, aSetEnvironmentVariableOverridesAndAnEmptyOneDoesNot) {
    Defaults d(file_);
    d.setText("fala/url", "http://guardado");
    EXPECT_EQ(d.text("fala/url", "MERVEX_TEST_VALUE"), "http://guardado");
    // Set but empty counts as not set, so the saved address still wins.
    setenv("MERVEX_TEST_VALUE", "", 1);
    EXPECT_EQ(d.text("fala/url", "MERVEX_TEST_VALUE"), "http://guardado");
    setenv("MERVEX_TEST_VALUE", "http://ambiente", 1);
    EXPECT_EQ(d.text("fala/url", "MERVEX_TEST_VALUE"), "http://ambiente");
    // Nothing is saved under "qualquer", so this false comes from the variable; an absent value
    // would not compare equal to false.
    setenv("MERVEX_TEST_VALUE", "false", 1);
    EXPECT_EQ(d.flag("qualquer", "MERVEX_TEST_VALUE"), false);
}

}  // namespace
}  // namespace tovik
