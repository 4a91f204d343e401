/*
 * Follows a temporary file from creation, with owner-only permissions and a name of its own, to
 * its removal when the owner leaves scope.
 */
#include "platform/media/temporary_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tovik::media {
namespace {

TEST(TemporaryFiles, arePrivateDistinctAndGoAwayWithTheirOwner) {
    std::filesystem::path kept;
    {
        TemporaryFile a("mervex-teste-", ".caf");
        TemporaryFile b("mervex-teste-", ".caf");
        EXPECT_NE(a.path(), b.path());
        EXPECT_EQ(a.path().extension(), ".caf");
        struct stat st {};
        ASSERT_EQ(::stat(a.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // The move hands over the file: it must outlive the move and vanish once the block ends.
        TemporaryFile moved = std::move(a);
        kept = moved.path();
        EXPECT_TRUE(std::filesystem::exists(kept));
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace tovik::media
