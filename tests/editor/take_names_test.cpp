/*
 * Checks the names given to recordings, one pattern for takes and another for voice-overs, and the
 * search for a free name when a file already has the wanted one.
 */
#include "editor/take_names.h"

#include "editor/editor_fixture.h"

#include <QDateTime>

namespace tovik::testing {
namespace {

// Builds the moment from local time, so the expected names hold in whatever time zone the tests
// run.
TimePoint localMoment(int y, int mo, int d, int h, int mi, int s) {
    QDateTime when(QDate(y, mo, d), QTime(h, mi, s));
    return TimePoint(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
}

TEST(TakeNames, carryTheLocalMomentInTheirOwnPatterns) {
    const TimePoint when = localMoment(2026, 3, 14, 9, 5, 7);
    EXPECT_EQ(takeFileName(when), "Gravação 2026-03-14 09.05.07.mov");
    EXPECT_EQ(voiceOverFileName(when), "Gravação 14-03, 09h05h07.m4a");
}

TEST(TakeNames, aTakenNameGetsTheNextFreeNumberBeforeTheExtension) {
    app();
    fs::path folder = home() / "tests" / "freePath";
    // Files left by an earlier run would already hold the names and shift the numbering.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string name = "Gravação 2026-03-14 09.05.07.mov";
    EXPECT_EQ(freePath(folder, name), folder / name);
    writeText(folder / name, "primeira");
    // The first file counts as number one, so the numbering starts at 2.
    EXPECT_EQ(freePath(folder, name), folder / "Gravação 2026-03-14 09.05.07 2.mov");
    writeText(folder / "Gravação 2026-03-14 09.05.07 2.mov", "segunda");
    EXPECT_EQ(freePath(folder, name), folder / "Gravação 2026-03-14 09.05.07 3.mov");
    // The search only proposes a path; the existing file keeps its content.
    EXPECT_EQ(readText(folder / name), "primeira");
}

}  // namespace
}  // namespace tovik::testing
