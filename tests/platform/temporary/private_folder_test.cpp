// The one private temporary folder of the updater, the model installer, the
// browser's profile and the uploads.
#include "platform/temporary/private_folder.h"

#include "document/tovik_error.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace tovik {
namespace {

namespace fs = std::filesystem;

TEST(PrivateFolder, isFreshOnlyForThisUserAndGoesWithEverythingInIt) {
    // Declared outside the block so the path can still be checked once the folder's destructor has
    // run.
    fs::path kept;
    {
        PrivateFolder folder("private-folder-test-");
        kept = folder.path();
        struct stat info {};
        ASSERT_EQ(::stat(kept.c_str(), &info), 0);
        // The mask keeps the nine permission bits: the owner may do everything, group and others
        // nothing.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(kept.filename().string().rfind("private-folder-test-", 0), 0u);
        EXPECT_EQ(kept.parent_path(), fs::temp_directory_path());
        // The same parent and prefix twice still have to give two names. Both objects are declared
        // after folder, so they are destroyed before it, while their parent still exists.
        PrivateFolder inner(kept, "x-"), other(kept, "x-");
        EXPECT_NE(inner.path(), other.path());
        EXPECT_EQ(inner.path().parent_path(), kept);
        fs::create_directories(kept / "a" / "b");
        std::ofstream(kept / "a" / "b" / "c.txt") << "x";
    }
    EXPECT_FALSE(fs::exists(kept));
}

TEST(PrivateFolder, movingHandsTheFolderOverAndReleasingKeepsIt) {
    PrivateFolder first("private-folder-test-");
    const fs::path a = first.path();
    PrivateFolder second(std::move(first));
    EXPECT_TRUE(first.path().empty());
    EXPECT_EQ(second.path(), a);

    PrivateFolder third("private-folder-test-");
    const fs::path b = third.path();
    third = std::move(second);  // the folder third held goes
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(third.path(), a);

    // After release no object owns the folder, so the caller has to remove it, as the end of this
    // test does.
    const fs::path released = third.release();
    EXPECT_TRUE(third.path().empty());
    { PrivateFolder gone = std::move(third); }
    // gone was built from an object that held nothing, so its destructor left this folder alone.
    EXPECT_TRUE(fs::is_directory(released));
    fs::remove_all(released);
}

TEST(PrivateFolder, aParentThatIsNotThereIsATovikError) {
    // A missing parent is not created on the way.
    EXPECT_THROW(PrivateFolder(fs::path("/nonexistent-parent-of-a-test"), "x-"), TovikError);
}

}  // namespace
}  // namespace tovik
