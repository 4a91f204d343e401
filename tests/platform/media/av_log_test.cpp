#include "media_fixture.h"

#include "document/tovik_error.h"
#include "platform/log/log.h"
#include "platform/media/video_reader.h"

#include <unistd.h>

#include <cstdlib>

namespace tovik::media {
namespace {

namespace fs = std::filesystem;

class FfmpegLines : public testing::MediaFolder {
protected:
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// A movie cut off before its index makes FFmpeg's demuxer complain in
// English; the complaint belongs in the diagnosis log, not on the terminal.
TEST_F(FfmpegLines, goToTheDiagnosisLogAndNotToStandardError) {
    const fs::path whole = make("inteiro.mp4", {"testsrc2=size=160x120:rate=30:duration=1"},
                                {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    const fs::path cut = folder_ / "cortado.mp4";
    {
        const std::string bytes = read(whole);
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, 2000);
    }
    const char* before = std::getenv("XDG_STATE_HOME");
    const std::string kept = before ? before : "";
    setenv("XDG_STATE_HOME", (folder_ / "estado").c_str(), 1);

    // Standard error into a file for the length of the open.
    const fs::path err = folder_ / "stderr.txt";
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int into = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(into, 0);
    ::dup2(into, 2);
    ::close(into);
    EXPECT_THROW(VideoReader reader(cut), TovikError);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);

    EXPECT_EQ(read(err), "");
    const std::string log = read(diagnosis::file());
    EXPECT_NE(log.find("FFmpeg"), std::string::npos) << log;
    EXPECT_NE(log.find("moov atom not found"), std::string::npos) << log;
    if (before)
        setenv("XDG_STATE_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace tovik::media
