// Narration, voice-over and the recorder over real engines: espeak-ng speaks,
// and lavfi graphs paced in real time stand in for the camera and the
// microphone.
#include "audio/narration.h"
#include "editor/editor_fixture.h"
#include "editor/recorder.h"
#include "editor/take_names.h"
#include "platform/capture/devices.h"
#include "platform/media/asset.h"
#include "platform/media/media_fixture.h"
#include "editor/recording.h"

namespace tovik::testing {
namespace {

// The realtime and arealtime filters hold the graphs to wall-clock pace, so a take lasts as long
// as the test really waits. Without them lavfi would hand over frames as fast as it can make them.
const char* kCamera = "testsrc2=size=320x240:rate=30,realtime";
const char* kMic = "sine=frequency=440:sample_rate=48000,arealtime";

// ffprobe's answer for one entry of the first stream of a kind.
std::string probe(const fs::path& file, const std::string& stream, const std::string& entry) {
    // stream is an ffprobe selector such as "v:0" or "a:0". With wrappers and keys turned off the
    // output is the bare value and a line end, so the loop below leaves text that compares whole:
    // "aac", or "48000" for a number.
    std::string text = run({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries", "stream=" + entry,
                            "-of", "default=noprint_wrappers=1:nokey=1", file.string()});
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// A folder that was never created gives an empty list instead of the exception directory_iterator
// would throw, so "no file was left" can be checked either way. The order of the entries is
// unspecified.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> out;
    if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path());
    return out;
}

class Narrating : public EditorTest {};

TEST_F(Narrating, aTextBecomesASoundOverlayAtTheMomentAsOneStep) {
    Editor& e = opened(withClips({2, 3}));
    // Counted after opening, so the check below measures only what the narration adds to the
    // history.
    std::size_t steps = e.history().size();
    e.recording().addNarration("\n  Olá, tudo bem?  \n", std::nullopt, 0.5f, 2.5);
    // The label is up as soon as addNarration returns. Checking it first matters: the wait below
    // would also pass at once for a job that never started.
    EXPECT_EQ(e.busy(), "Gravando a narração…");
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    ASSERT_FALSE(e.error()) << *e.error();
    ASSERT_EQ(e.project().overlays.size(), 1u);
    const Overlay& o = e.project().overlays[0];
    EXPECT_EQ(o.kind, Overlay::Kind::sound);
    EXPECT_EQ(o.text, "Olá, tudo bem?");
    EXPECT_NEAR(o.sourceStart, 2.5, 1e-9);
    EXPECT_FALSE(o.file);
    EXPECT_EQ(o.y, 0.75);
    EXPECT_EQ(o.scale, 1.25);
    EXPECT_EQ(o.mediaStart, 0);
    ASSERT_TRUE(o.media);
    fs::path file = o.media->path();
    EXPECT_EQ(file.parent_path(), Speech::folder());
    EXPECT_TRUE(fs::exists(file));
    // The length of synthesized speech is not known beforehand, so the overlay is held to what its
    // own file measures, within 10 ms.
    EXPECT_NEAR(o.duration, media::probe(file).duration, 0.01);
    EXPECT_EQ(e.selection(), o.id);
    EXPECT_EQ(e.history().size(), steps + 1);
    e.undo();
    EXPECT_TRUE(e.project().overlays.empty());
    EXPECT_TRUE(fs::exists(file));  // undo keeps the sound file
}

// Three refusals: a text that is empty once trimmed, a moment at 9 s on a 2 s timeline, and a
// project with no clips. Reading busy() right after each call is enough, because a narration that
// does start sets it before returning.
TEST_F(Narrating, nothingToSayOrNowhereToPutItStartsNoJob) {
    Editor& e = opened(withClips({2}));
    e.recording().addNarration(" \n\t \r\n", std::nullopt, 0.5f);
    EXPECT_FALSE(e.busy());
    e.recording().addNarration("Depois do fim", std::nullopt, 0.5f, 9.0);
    EXPECT_FALSE(e.busy());
    Editor& empty = opened(Project());
    empty.recording().addNarration("Sem vídeo", std::nullopt, 0.5f);
    EXPECT_FALSE(empty.busy());
    // One look at the end covers all three calls, since any of them that spoke would have left a
    // sound here.
    EXPECT_TRUE(filesIn(Speech::folder()).empty());
}

// A voice id that matches no installed voice must not fail the job: the narration still arrives as
// an overlay and no error is shown.
TEST_F(Narrating, aVoiceNotInstalledSpeaksWithTheDefaultVoice) {
    Editor& e = opened(withClips({2}));
    e.recording().addNarration("Bom dia", std::string("roa/voz-apagada"), 0.5f, 0.5);
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    EXPECT_FALSE(e.error());
    EXPECT_EQ(e.project().overlays.size(), 1u);
}

class VoiceOverTest : public EditorTest {
protected:
    // Each string is a lavfi graph acting as one microphone, so an empty list means a machine
    // without any. The playhead is left at 1.5 s, which is where a finished take is expected to
    // land.
    Editor& withDevices(std::vector<std::string> mics) {
        EditorServices s = services();
        s.devices = std::make_shared<capture::GraphDevices>(std::vector<std::string>{}, std::move(mics));
        Editor& e = opened(withClips({4}), s);
        e.setTime(1.5);
        return e;
    }
    // The microphone delivers in real time.
    static void waitFor(Editor& e, double seconds) {
        // Waits on the recorder's own time, not the test clock, and copes with a voice-over that
        // has already ended. The result of the wait is dropped, so a microphone that never gets
        // this far shows up only in the caller's later checks.
        spinUntil(
            [&] { return e.recording().voiceOver && e.recording().voiceOver->recorder->currentTime() >= seconds; });
    }
};

TEST_F(VoiceOverTest, recordsTheMicrophoneIntoAnM4aAndPlacesItWhereRecordingStarted) {
    Editor& e = withDevices({kMic});
    e.recording().startVoiceOver();
    ASSERT_FALSE(e.error()) << *e.error();
    ASSERT_TRUE(e.recording().voiceOver);
    EXPECT_TRUE(e.recording().voiceOverSince());
    // The video plays at normal speed during the take, so the speaker can follow it, but muted, so
    // its sound cannot reach a real microphone.
    EXPECT_TRUE(playerOf(e).muted());
    EXPECT_EQ(playerOf(e).rate(), 1);
    auto first = e.recording().voiceOver->recorder;
    e.recording().startVoiceOver();  // a second start changes nothing
    EXPECT_EQ(e.recording().voiceOver->recorder, first);
    waitFor(e, 0.6);
    // Read before stopping, because stopVoiceOver clears voiceOver and the address goes with it.
    fs::path file = e.recording().voiceOver->url.path();
    e.recording().stopVoiceOver();
    EXPECT_FALSE(e.recording().voiceOver || e.recording().voiceOverSince());
    // Stopping gives the player back as it was: sound on and picture still.
    EXPECT_FALSE(playerOf(e).muted());
    EXPECT_EQ(playerOf(e).rate(), 0);
    ASSERT_EQ(e.project().overlays.size(), 1u);
    const Overlay& o = e.project().overlays[0];
    EXPECT_EQ(o.text, "Gravação");
    EXPECT_NEAR(o.sourceStart, 1.5, 1e-9);
    // Only a lower bound: the microphone keeps delivering between the end of the wait and the
    // stop, so the take may run a little longer than 0.6 s.
    EXPECT_GE(o.duration, 0.6);
    EXPECT_EQ(o.media->path(), file);
    EXPECT_EQ(file.parent_path(), Speech::folder());
    EXPECT_EQ(file.extension(), ".m4a");
    EXPECT_EQ(probe(file, "a:0", "codec_name"), "aac");
    EXPECT_EQ(probe(file, "a:0", "channels"), "1");
    EXPECT_EQ(probe(file, "a:0", "sample_rate"), "48000");
    EXPECT_EQ(e.selection(), o.id);
}

TEST_F(VoiceOverTest, aTakeOfTheSameSecondNeverReplacesAnEarlierOne) {
    Editor& e = withDevices({kMic});
    fs::create_directories(Speech::folder());
    // Takes the very name the recording would choose, since the test clock does not move between
    // here and the start. The new take must then go to the same stem with " 2" added.
    fs::path earlier = Speech::folder() / voiceOverFileName(clock->now());
    writeText(earlier, "gravação anterior");
    e.recording().startVoiceOver();
    ASSERT_TRUE(e.recording().voiceOver);
    EXPECT_EQ(e.recording().voiceOver->url.path(), Speech::folder() / (earlier.stem().string() + " 2.m4a"));
    waitFor(e, 0.5);
    e.recording().stopVoiceOver();
    EXPECT_EQ(readText(earlier), "gravação anterior");
}

// The stop follows the start at once, so there is next to nothing in the take. Both halves are
// checked: no overlay in the project and no file left behind in the folder.
TEST_F(VoiceOverTest, aVeryShortTakeLeavesNoOverlayAndNoFile) {
    Editor& e = withDevices({kMic});
    e.recording().startVoiceOver();
    ASSERT_TRUE(e.recording().voiceOver);
    e.recording().stopVoiceOver();
    EXPECT_TRUE(e.project().overlays.empty());
    EXPECT_TRUE(filesIn(Speech::folder()).empty());
}

TEST_F(VoiceOverTest, withoutAMicrophoneOnlyTheSentenceIsShown) {
    Editor& e = withDevices({});
    e.recording().startVoiceOver();
    EXPECT_EQ(e.error(), "O microfone não começou a gravar");
    EXPECT_FALSE(e.recording().voiceOver || e.recording().voiceOverSince());
    // A start that fails must leave the player neither muted nor running, as if the voice-over had
    // never been asked for.
    EXPECT_FALSE(playerOf(e).muted());
    EXPECT_EQ(playerOf(e).rate(), 0);
    EXPECT_TRUE(filesIn(Speech::folder()).empty());
}

class RecorderTest : public EditorTest {
protected:
    // The recorder gets the fixture's clock, so the countdown moves only when a test advances it,
    // while the device graphs go on in real time.
    std::unique_ptr<Recorder> make(std::vector<std::string> cameras, std::vector<std::string> mics) {
        return std::make_unique<Recorder>(clock, std::make_shared<capture::GraphDevices>(cameras, mics));
    }
    void SetUp() override {
        EditorTest::SetUp();
        // A take left from an earlier run could share a name with a new one and push it to a " 2"
        // suffix, and would also break the checks for an empty folder.
        fs::remove_all(Recorder::folder());
    }
};

TEST_F(RecorderTest, countsDownThenRecordsATakeThatProbesAsAMovie) {
    auto rec = make({kCamera}, {kMic});
    std::vector<fs::path> finished;
    rec->finished = [&](const fs::path& f) { finished.push_back(f); };
    rec->record();  // before start: nothing
    EXPECT_FALSE(rec->countdown());
    rec->start();
    EXPECT_EQ(rec->allowed(), true);
    ASSERT_EQ(rec->cameras().size(), 1u);
    EXPECT_EQ(rec->camera(), rec->cameras().front());
    EXPECT_EQ(rec->mic(), rec->mics().front());  // no system default: the first

    // Starts the teleprompter three test seconds before the take. If recording did not restart it,
    // rolling() would still hold this earlier moment when it is compared below.
    rec->rehearse();
    rec->record();
    EXPECT_EQ(rec->countdown(), 3);
    rec->record();  // ignored during the countdown
    clock->advance(1000);
    EXPECT_EQ(rec->countdown(), 2);
    clock->advance(1000);
    EXPECT_EQ(rec->countdown(), 1);
    EXPECT_FALSE(rec->recording());
    // The third second ends the countdown and starts the take within the same advance, so
    // recording() is checked with no wait.
    clock->advance(1000);
    EXPECT_FALSE(rec->countdown());
    ASSERT_TRUE(rec->recording()) << rec->error().value_or("");
    EXPECT_EQ(rec->rolling(), clock->now());  // the teleprompter restarts with the take
    EXPECT_TRUE(spinUntil([&] { return rec->picture().has_value(); }));
    // A real sleep, because the graphs ignore the test clock: advancing that would put no frames
    // or sound into the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    rec->stopRecording();
    EXPECT_FALSE(rec->recording());
    EXPECT_FALSE(rec->rolling());
    // Read straight after stopRecording, so the callback has to have run by the time that call
    // returns.
    ASSERT_EQ(finished.size(), 1u) << rec->error().value_or("");
    EXPECT_EQ(finished[0], Recorder::folder() / takeFileName(clock->now()));
    EXPECT_EQ(probe(finished[0], "v:0", "codec_name"), "h264");
    EXPECT_EQ(probe(finished[0], "a:0", "codec_name"), "aac");
    EXPECT_FALSE(rec->error());
    rec->stop();
}

TEST_F(RecorderTest, twoTakesInOneSecondGetTwoFiles) {
    auto rec = make({kCamera}, {kMic});
    std::vector<fs::path> finished;
    rec->finished = [&](const fs::path& f) { finished.push_back(f); };
    rec->start();
    const TimePoint start = clock->now();
    for (int take = 0; take < 2; ++take) {
        // Undoes the 3000 ms the previous countdown added. Each take then begins at start plus 3 s
        // and asks for the same file name.
        clock->set(start);  // both takes start in the same second
        rec->record();
        clock->advance(3000);
        ASSERT_TRUE(rec->recording());
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        rec->stopRecording();
    }
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[1].filename().string(), finished[0].stem().string() + " 2.mov");
    EXPECT_TRUE(fs::exists(finished[0]) && fs::exists(finished[1]));
    rec->stop();
}

TEST_F(RecorderTest, aCameraChosenDuringATakeWaitsForTheNextChoiceOutsideIt) {
    // The two cameras differ in width, 320 against 160, which is how the checks below tell which
    // one filled the file and which one feeds the preview.
    auto rec = make({kCamera, "testsrc2=size=160x120:rate=30,realtime"}, {kMic});
    std::vector<fs::path> finished;
    rec->finished = [&](const fs::path& f) { finished.push_back(f); };
    rec->start();
    rec->record();
    clock->advance(3000);
    ASSERT_TRUE(rec->recording());
    rec->setCamera(rec->cameras()[1]);
    EXPECT_EQ(rec->camera(), rec->cameras()[1]);  // shown at once
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    rec->stopRecording();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(probe(finished[0], "v:0", "width"), "320");  // the take kept the old camera
    rec->setMic(rec->mics()[0]);  // the next choice outside a take applies both
    // Needs a wait, since the newly opened camera has to deliver a frame before the preview
    // changes size.
    EXPECT_TRUE(spinUntil([&] { return rec->picture() && rec->picture()->width() == 160; }));
    rec->stop();
}

TEST_F(RecorderTest, stoppingDuringTheCountdownCancelsItAndNoTakeStarts) {
    auto rec = make({kCamera}, {kMic});
    rec->start();
    rec->record();
    clock->advance(1000);
    rec->stop();
    EXPECT_FALSE(rec->countdown());
    // Two seconds of the countdown were left, so five more would set off any timer that survived
    // the stop.
    clock->advance(5000);
    EXPECT_FALSE(rec->recording());
    EXPECT_TRUE(filesIn(Recorder::folder()).empty());
}

TEST_F(RecorderTest, withNoDeviceTheTakeFailsWithItsSentenceAndNoFile) {
    auto rec = make({}, {});
    rec->start();
    EXPECT_FALSE(rec->camera() || rec->mic());
    rec->record();
    // Runs the clock through the whole countdown, to the moment the take would begin. The failure
    // must leave its sentence and no empty movie.
    clock->advance(3000);
    EXPECT_FALSE(rec->recording());
    EXPECT_EQ(rec->error(), "Nenhuma câmera ou microfone ligado para gravar");
    EXPECT_TRUE(filesIn(Recorder::folder()).empty());
}

// rehearse works as a switch: the first call starts the teleprompter at the current time, the
// second clears it. Neither needs start() or a device.
TEST_F(RecorderTest, rehearsingTwiceFromRestLeavesTheTeleprompterStill) {
    auto rec = make({}, {});
    rec->rehearse();
    EXPECT_EQ(rec->rolling(), clock->now());
    rec->rehearse();
    EXPECT_FALSE(rec->rolling());
}

}  // namespace
}  // namespace tovik::testing
