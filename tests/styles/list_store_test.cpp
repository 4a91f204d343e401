// A list file far larger than any list (grown to 4 GiB, sparse) is never
// read: it reads as nothing at once, and the next save keeps it aside whole.
#include "cache_damage.h"
#include "styles/referencias.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace tovik {
namespace {

TEST(ListStore, aFileLargerThanAnyListIsNotReadAndIsKeptAsideOnTheNextSave) {
    char pattern[] = "/tmp/lista_grande_XXXXXX";
    const std::filesystem::path root = mkdtemp(pattern);
    const std::filesystem::path file = root / "referencias.json";
    Referencia first;
    first.id = Uuid::random();
    first.nome = "Primeira";
    Referencias::guardar(file, first);
    ASSERT_EQ(Referencias::ler(file).itens.size(), 1u);

    testing::damage(file, testing::Damage::grown);
    EXPECT_TRUE(Referencias::ler(file).itens.empty());

    Referencia second = first;
    second.id = Uuid::random();
    second.nome = "Segunda";
    Referencias::guardar(file, second);
    const auto list = Referencias::ler(file).itens;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front().nome, "Segunda");
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        if (entry.path().filename().string().starts_with("referencias.json.danificado-")) {
            ++aside;
            EXPECT_EQ(entry.file_size(), testing::kGrownSize);
        }
    EXPECT_EQ(aside, 1);
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace tovik
