/*
 * Answers the Editor's questions about media files through the media and Silence functions. A file
 * that cannot be read is reported in two ways: uprightSize and the frame reader's at() turn a
 * standard exception into nothing, while the other calls let it reach the caller. StandardMedia
 * holds no data of its own; a reader from frames() keeps its file's VideoReader for repeated at()
 * calls.
 */
#include "editor/services.h"

#include "audio/silence.h"
#include "document/tovik_error.h"
#include "platform/media/asset.h"
#include "platform/media/video_reader.h"

namespace tovik {

namespace {

class ReaderFrames : public MediaAccess::Frames {
public:
    // Opening happens here, outside the catch in at(), so a failure to open leaves frames() as an
    // exception.
    ReaderFrames(const std::filesystem::path& file, media::PixelSize box) : reader_(file, options(box)) {}

    std::optional<Image> at(double seconds) override {
        try {
            return reader_.frame(seconds).image;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

private:
    static media::VideoReader::Options options(media::PixelSize box) {
        media::VideoReader::Options o;
        o.maxSize = box;
        o.upright = true;
        return o;
    }
    media::VideoReader reader_;
};

}  // namespace

double StandardMedia::duration(const std::filesystem::path& file) const { return media::probe(file).duration; }

double StandardMedia::videoDuration(const std::filesystem::path& file) const {
    media::Asset asset = media::probe(file);
    const std::string refused = "Não deu para abrir " + file.filename().string() + ": ";
    // The order picks the sentence: a picture is named as such before the tests for a video track
    // and a length.
    if (asset.still)
        throw TovikError(refused + "é uma imagem, não um vídeo.", file.string());
    if (!asset.video)
        throw TovikError(refused + "o arquivo não tem imagem, só som.", file.string());
    // Written as a negation so that a NaN length is refused along with zero and negative ones.
    if (!(asset.duration > 0))
        throw TovikError(refused + "o vídeo não tem duração.", file.string());
    return asset.duration;
}

std::optional<double> StandardMedia::readableEnd(const std::filesystem::path& file) const {
    return media::readableEnd(file);
}

std::optional<Size> StandardMedia::uprightSize(const std::filesystem::path& file) const {
    try {
        auto asset = media::probe(file);
        // Sound without picture gives the same empty answer as a file that fails to probe.
        if (!asset.video) return std::nullopt;
        return Size{double(asset.video->uprightWidth()), double(asset.video->uprightHeight())};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Silence::Sound StandardMedia::sound(const std::filesystem::path& file) const { return Silence::sound(file); }
std::vector<float> StandardMedia::levels(const std::filesystem::path& file) const { return Silence::levels(file); }

std::unique_ptr<MediaAccess::Frames> StandardMedia::frames(const std::filesystem::path& file,
                                                           media::PixelSize box) const {
    return std::make_unique<ReaderFrames>(file, box);
}

}  // namespace tovik
