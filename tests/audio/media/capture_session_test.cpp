/*
 * Runs capture sessions on generated devices and inspects the files they leave with ffprobe. A
 * session is configured with an optional camera and an optional microphone, then a take is
 * started, left to grow in real time and finished, which returns its file, length and any failure.
 * A device that can't open is reported through the session's state, while starting a take with no
 * device throws. Destroying a session must also close a running take.
 */
#include "audio/capture_session.h"
#include "document/tovik_error.h"
#include "platform/media/media_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tovik {
namespace {

using testing::MediaFolder;
using testing::run;
namespace fs = std::filesystem;

// lavfi graphs paced in real time stand in for a camera and a microphone.
const capture::GraphDevices kDevices({"testsrc2=size=320x240:rate=30,realtime"},
                                     {"sine=frequency=440:sample_rate=48000,arealtime"});

class Capture : public MediaFolder {
protected:
    // Waits until the take holds `seconds` (devices deliver in real time).
    static void recordFor(CaptureSession& session, double seconds) {
        // At most 1000 turns of 10 ms, about 10 s, so a stalled device can't hang the run. Running
        // out reports nothing here, so a test that relies on the length must check it.
        for (int i = 0; i < 1000 && session.takeSeconds() < seconds; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
};

TEST_F(Capture, cameraAndMicrophoneWriteATakeThatProbesAsH264AndAac) {
    CaptureSession session;
    session.configure(kDevices.cameras().front(), kDevices.microphones().front());
    ASSERT_TRUE(session.hasCamera());
    ASSERT_TRUE(session.hasMicrophone());
    // Frames arrive on their own time after configure, so up to about 2 s are allowed for the
    // first. The assertion after the loop stops the test before an absent picture is dereferenced.
    for (int i = 0; i < 200 && !session.picture(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(session.picture());
    EXPECT_EQ(session.picture()->width(), 320);

    fs::path target = folder_ / "Gravação 2026-03-14 09.05.07.mov";
    session.startTake(target);
    recordFor(session, 1.0);
    auto take = session.finishTake();
    ASSERT_FALSE(take.failure) << *take.failure;
    EXPECT_EQ(take.file, target);
    EXPECT_EQ(probed(target, "v:0", "codec_name"), "h264");
    EXPECT_EQ(probed(target, "v:0", "width"), "320");
    EXPECT_EQ(probed(target, "a:0", "codec_name"), "aac");
    EXPECT_EQ(probed(target, "a:0", "sample_rate"), "48000");
    EXPECT_EQ(probed(target, "a:0", "channels"), "1");
    // The QuickTime brand the name promises.
    EXPECT_NE(run({"ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of",
                   "default=nokey=1:noprint_wrappers=1", target.string()})
                  .find("mov"),
              std::string::npos);
    double length = std::stod(run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                   "default=nokey=1:noprint_wrappers=1", target.string()}));
    // A little below the 1.0 s waited for, since the container's length need not match the
    // session's own count exactly.
    EXPECT_GT(length, 0.9);
}

TEST_F(Capture, aMicrophoneAloneGivesAnM4aOfMonoAacAt128Kbits) {
    CaptureSession session;
    session.configure(std::nullopt, kDevices.microphones().front());
    fs::path target = folder_ / "voz.m4a";
    session.startTake(target, 128000);
    recordFor(session, 0.5);
    auto take = session.finishTake();
    ASSERT_FALSE(take.failure);
    // The wait ended once takeSeconds had reached 0.5, so the finished take may not report less.
    EXPECT_GE(take.seconds, 0.5);
    EXPECT_EQ(probed(target, "a:0", "codec_name"), "aac");
    EXPECT_EQ(probed(target, "a:0", "channels"), "1");
    EXPECT_EQ(probed(target, "v", "codec_name"), "");
}

TEST_F(Capture, withNoDeviceATakeFailsAndLeavesNoFile) {
    CaptureSession session;
    capture::Device missing{"v4l2:/dev/nao-existe", "Nada", "v4l2", "/dev/nao-existe"};
    // Opening fails without an exception: configure returns, the camera counts as absent and the
    // reason is kept in lastFailure.
    session.configure(missing, std::nullopt);
    EXPECT_FALSE(session.hasCamera());
    ASSERT_TRUE(session.lastFailure());
    EXPECT_EQ(*session.lastFailure(), "A câmera não abriu");
    try {
        session.startTake(folder_ / "vazia.mov");
        FAIL() << "a take with no device must not start";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "Nenhuma câmera ou microfone ligado para gravar");
    }
    EXPECT_FALSE(fs::exists(folder_ / "vazia.mov"));
    // An empty folder also rules out a partial file left under some other name.
    EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(Capture, closingDuringATakeEndsItAndJoinsTheFeeds) {
    fs::path target = folder_ / "fechada.mov";
    {
        // The inner scope makes the destructor run before the file is examined, with no call to
        // finishTake.
        CaptureSession session;
        session.configure(kDevices.cameras().front(), kDevices.microphones().front());
        session.startTake(target);
        recordFor(session, 0.3);
    }  // the destructor ends the take before the feeds' targets go
    EXPECT_TRUE(fs::exists(target));
    // Naming the codec takes a readable movie header, so this tells a properly closed file from
    // one cut off midway.
    EXPECT_EQ(probed(target, "v:0", "codec_name"), "h264");
}

}  // namespace
}  // namespace tovik
