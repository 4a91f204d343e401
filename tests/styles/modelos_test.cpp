// The user's ready-made edits file: newest first, at most 40, replaced by id,
// nothing lost when the file is damaged.
#include "document/json_coding.h"
#include "styles/modelos.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tovik {
namespace {

namespace fs = std::filesystem;

// Each test works on a list file inside a new temporary folder, saves and forgets edits through
// Modelos, and looks at the result both as decoded names and as the raw text on disk. The raw text
// matters where the exact bytes are the point: an empty list, a rewrite that changes nothing, and
// a damaged file that is set aside.
class ModelosStore : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/modelos_test_XXXXXX";
        root_ = mkdtemp(pattern);
        file_ = root_ / "TOVIK Mervex" / "modelos.json";
    }
    void TearDown() override { fs::remove_all(root_); }

    static EdicaoPronta edit(const std::string& nome) {
        // The copy of a built-in supplies all the required fields; the fresh id makes it a new
        // entry, where a repeated one would replace the entry saved before.
        EdicaoPronta e = EdicaoPronta::prontas()[0];
        e.id = Uuid::random();
        e.nome = nome;
        return e;
    }
    std::string text() const {
        std::ifstream in(file_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const EdicaoPronta& e : Modelos::ler(file_)) out.push_back(e.nome);
        return out;
    }

    fs::path root_, file_;
};

TEST_F(ModelosStore, savesGoFirstReplaceByIdAndKeepForty) {
    EXPECT_TRUE(Modelos::ler(file_).empty());
    EdicaoPronta a = edit("A");
    Modelos::guardar(file_, a);  // the folder is made on the way
    EXPECT_EQ(names(), (std::vector<std::string>{"A"}));
    Modelos::guardar(file_, edit("B"));
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "A"}));
    a.nome = "A2";
    // The id is still that of "A", so the old entry goes and the renamed one moves to the front
    // instead of keeping its place.
    Modelos::guardar(file_, a);
    EXPECT_EQ(names(), (std::vector<std::string>{"A2", "B"}));

    // With "A2" and "B" already there this makes 42 saves' worth of entries, and the limit of 40
    // drops the two oldest.
    for (int i = 0; i < 40; ++i) Modelos::guardar(file_, edit(std::to_string(i)));
    auto all = names();
    ASSERT_EQ(all.size(), 40u);
    EXPECT_EQ(all.front(), "39");
    EXPECT_EQ(all.back(), "0");  // "A2" and "B" fell off the end
}

TEST_F(ModelosStore, forgettingRewritesEvenWhenNothingMatches) {
    // There is no file yet, and forgetting still writes one that holds an empty list.
    Modelos::esquecer(file_, Uuid::random());
    EXPECT_EQ(text(), "[]");
    EdicaoPronta a = edit("A");
    Modelos::guardar(file_, a);
    Modelos::guardar(file_, edit("B"));
    const std::string before = text();
    Modelos::esquecer(file_, Uuid::random());
    EXPECT_EQ(text(), before);
    Modelos::esquecer(file_, a.id);
    EXPECT_EQ(names(), (std::vector<std::string>{"B"}));
}

TEST_F(ModelosStore, aDamagedFileReadsAsNothingAndIsKeptAsideOnTheNextSave) {
    Modelos::guardar(file_, edit("A"));
    Json list = parseJsonText(text());
    // The text stays valid JSON but its only edit lacks a required key, so the damage shows up in
    // decoding and not in parsing.
    list[0].erase("cores");
    const std::string damaged = jsonText(list);
    { std::ofstream(file_) << damaged; }
    EXPECT_TRUE(Modelos::ler(file_).empty());

    Modelos::guardar(file_, edit("B"));
    EXPECT_EQ(names(), (std::vector<std::string>{"B"}));
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(file_.parent_path())) {
        // rfind with position 0 can match only at the start of the name, so this is a prefix test;
        // what follows the prefix is left open.
        if (entry.path().filename().string().rfind("modelos.json.danificado-", 0) != 0) continue;
        ++aside;
        std::ifstream in(entry.path());
        std::stringstream s;
        s << in.rdbuf();
        // The copy has to equal the damaged text byte for byte, so nothing was decoded and written
        // anew on the way.
        EXPECT_EQ(s.str(), damaged);
    }
    EXPECT_EQ(aside, 1);
}

}  // namespace
}  // namespace tovik
