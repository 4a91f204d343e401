// Safe unpacking and the file digest shared by the updater and the model
// installer.
#include "platform/archive/archive.h"
#include "platform/temporary/private_folder.h"
#include "zip_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace tovik {
namespace {

namespace fs = std::filesystem;
using fake::ZipEntry;

// Gives each test a private folder that holds both the packages it writes and the places it
// unpacks them to.
class Unpacking : public ::testing::Test {
protected:
    // Declared before folder_, whose initializer reads its path; swapping the two would read an
    // object not yet built.
    PrivateFolder holder_{"archive-test-"};
    const fs::path folder_ = holder_.path();
    fs::path write(const std::string& name, const std::string& bytes) {
        fs::path file = folder_ / name;
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is returned.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
};

TEST_F(Unpacking, filesAndFoldersLandInsideWithTheirExecutableBit) {
    // "dados" has no entry of its own, so its folder must be made for the file inside it. The "./"
    // in front of the third name is harmless and must be accepted.
    const fs::path zip = write("bom.zip", fake::zipOf({{"pacote/", "", ZipEntry::folder},
                                                       {"pacote/dados/modelo.bin", "pesos"},
                                                       {"./pacote/rodar", "#!/bin/sh\n", ZipEntry::file, 0755}}));
    const fs::path into = folder_ / "saida";
    fs::create_directory(into);
    archive::unpackZip(zip, into, 1 << 20);
    std::ifstream in(into / "pacote/dados/modelo.bin");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "pesos");
    EXPECT_EQ(fs::status(into / "pacote/rodar").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    // The bit must come from the entry: the file written without a mode does not get it.
    EXPECT_EQ(fs::status(into / "pacote/dados/modelo.bin").permissions() & fs::perms::owner_exec, fs::perms::none);
}

// Each package must be refused with the same kind and sentence, and nothing may appear where its
// entry pointed inside the test's folder.
TEST_F(Unpacking, entriesThatCouldLeaveTheFolderAreRefusedBeforeTheyAreWritten) {
    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
    };
    // The deep case goes down two folders and up three, ending one above the target. In the last,
    // the link comes first and the second entry would be written through it, so the link itself
    // must be refused.
    const Case cases[] = {
        {"zip slip", {{"../fora.txt", "x"}}},
        {"deep zip slip", {{"a/b/../../../fora.txt", "x"}}},
        {"absolute", {{"/tmp/fora.txt", "x"}}},
        {"symlink", {{"link", "/etc", ZipEntry::symlink}, {"link/passwd", "x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made inside folder_, so that "../fora.txt" would land in folder_, where the check below
        // looks for it.
        const PrivateFolder saida(folder_, "saida-");
        const fs::path& into = saida.path();
        try {
            archive::unpackZip(write("ruim.zip", fake::zipOf(c.entries)), into, 1 << 20);
            // Reached only if no error was thrown; without it a package that unpacked would pass
            // unnoticed.
            ADD_FAILURE() << "unpacked";
        } catch (const archive::UnpackError& e) {
            EXPECT_EQ(e.kind(), archive::UnpackError::Kind::refused);
            EXPECT_STREQ(e.what(), "O pacote baixado tem um caminho recusado.");
        }
        EXPECT_FALSE(fs::exists(folder_ / "fora.txt"));
        EXPECT_FALSE(fs::exists(into / "link"));
    }
}

// The cap bounds the unpacked bytes of the whole package, not the size of the zip nor of each
// file.
TEST_F(Unpacking, aBombStopsAtTheCallersCapAsUnreadable) {
    const std::uintmax_t cap = 1 << 20;
    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
    };
    // The first goes over alone, with 32 MiB against 1 MiB. In the second each file has 700000
    // bytes, under the cap of 1048576, but together they make 1400000.
    const Case cases[] = {
        {"one file of zeros", {{"zeros.bin", std::string(std::size_t(32) << 20, '\0')}}},
        {"files each under the cap", {{"a.bin", std::string(700000, 'a')}, {"b.bin", std::string(700000, 'b')}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string zip = fake::zipOf(c.entries);
        EXPECT_LT(zip.size(), cap);  // small on the wire
        const PrivateFolder saida(folder_, "saida-");
        try {
            archive::unpackZip(write("bomba.zip", zip), saida.path(), cap);
            ADD_FAILURE() << "unpacked";
        } catch (const archive::UnpackError& e) {
            EXPECT_EQ(e.kind(), archive::UnpackError::Kind::unreadable);
            EXPECT_STREQ(e.what(), "O pacote baixado não abre.");
        }
        // Part of the output may remain after the error, so the sum on disk is what is held to the
        // cap.
        std::uintmax_t written = 0;
        for (const auto& f : fs::recursive_directory_iterator(saida.path()))
            if (f.is_regular_file()) written += f.file_size();
        EXPECT_LE(written, cap);
    }
    // Exactly the cap still unpacks.
    const PrivateFolder saida(folder_, "saida-");
    // The limit is inclusive: a package is refused for going past the cap, not for reaching it.
    archive::unpackZip(write("justo.zip", fake::zipOf({{"a.bin", std::string(cap, 'a')}})), saida.path(), cap);
    EXPECT_EQ(fs::file_size(saida.path() / "a.bin"), cap);
}

TEST_F(Unpacking, aFileThatIsNotAZipIsUnreadable) {
    // The second one starts as a real zip, but its first 60 bytes lack the directory that a zip
    // keeps at its end.
    for (const std::string& bytes : {std::string("não é zip"), fake::zipOf({{"a.txt", std::string(5000, 'a')}}).substr(0, 60)}) {
        try {
            archive::unpackZip(write("lixo.zip", bytes), folder_, 1 << 20);
            ADD_FAILURE() << "unpacked";
        } catch (const archive::UnpackError& e) {
            EXPECT_EQ(e.kind(), archive::UnpackError::Kind::unreadable);
        }
    }
}

TEST_F(Unpacking, digestOfNoBytesOfAWholeChunkAndOfAMissingFile) {
    // An empty file still has a digest, unlike a missing one, which throws below.
    EXPECT_EQ(archive::sha256(write("vazio", "")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Exactly 1 MiB of zeros: one full piece, then the end.
    EXPECT_EQ(archive::sha256(write("mega", std::string(1 << 20, '\0'))),
              "30e14955ebf1352266dc2ff8067e68104607e750abb9d3b36582b8af909fcb58");
    // The digest reports a missing file with the general TovikError, not with the UnpackError of
    // the unpacking.
    EXPECT_THROW(archive::sha256(folder_ / "nenhum"), TovikError);
}

}  // namespace
}  // namespace tovik
