/*
 * Checks that a cached file is accepted only while it matches the record written beside it. Each
 * test makes a file, records it with optional facts, then damages the file or the record and asks
 * again. Any doubt must read as not intact, so that a caller never takes a broken file for a good
 * one.
 */
#include "platform/folders/cache_check.h"

#include "cache_damage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace tovik {
namespace {

namespace fs = std::filesystem;

class CacheCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        root_ = fs::temp_directory_path() / ("conferencia-" + std::to_string(::getpid()));
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    // A made file of `size` bytes, recorded.
    fs::path made(std::size_t size, const cached::Facts& facts = {}) {
        // The name is the same on every call, so each call replaces the previous file and its
        // record.
        const fs::path file = root_ / "feito.bin";
        std::string bytes(size, '\0');
        // i * 31 alone repeats every 256 bytes; i / 977 shifts it along the file, so byte 0 is 0
        // and byte 1024 is 1.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = char(i * 31 + i / 977);
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(size));
        // The stream above is already closed, so the record is taken from the complete file.
        cached::record(file, facts);
        return file;
    }
    fs::path root_;
};

TEST_F(CacheCheck, aFileIsIntactUntilItChangesInAnyWay) {
    // Small (read whole), and larger than the two blocks read.
    for (std::size_t size : {std::size_t(1000), std::size_t(300'000)}) {
        for (testing::Damage d : testing::kDamages) {
            SCOPED_TRACE(std::to_string(size) + " " + testing::nameOf(d));
            // Made anew for each damage, so that one kind cannot hide another.
            const fs::path file = made(size, {{"duracao", "2.5"}});
            EXPECT_TRUE(cached::intact(file));
            EXPECT_EQ(cached::factsOf(file).at("duracao"), "2.5");
            testing::damage(file, d);
            EXPECT_FALSE(cached::intact(file));
            // The facts go with the file: a duration recorded for other bytes must not be used.
            EXPECT_TRUE(cached::factsOf(file).empty());
        }
    }
}

TEST_F(CacheCheck, noRecordADamagedRecordOrOtherFactsMeanNotIntact) {
    fs::path file = made(5000, {{"formato", "caf"}});
    EXPECT_TRUE(cached::intact(file, {{"formato", "caf"}}));
    // A fact with another value and a fact never recorded both count as a mismatch.
    EXPECT_FALSE(cached::intact(file, {{"formato", "wav"}}));
    EXPECT_FALSE(cached::intact(file, {{"quadros", "10"}}));

    for (testing::Damage d : testing::kDamages) {
        SCOPED_TRACE(testing::nameOf(d));
        file = made(5000);
        // Here the file stays whole and only its record is damaged.
        testing::damage(cached::recordOf(file), d);
        EXPECT_FALSE(cached::intact(file));
    }
    file = made(5000);
    fs::remove(cached::recordOf(file));
    EXPECT_FALSE(cached::intact(file));
    EXPECT_FALSE(cached::intact(root_ / "nunca-feito.bin"));

    file = made(5000);
    cached::forget(file);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(cached::recordOf(file)));
    // Recording a file that is not there writes no record.
    cached::record(file);
    EXPECT_FALSE(fs::exists(cached::recordOf(file)));
}

}  // namespace
}  // namespace tovik
