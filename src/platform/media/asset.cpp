#include "platform/media/asset.h"

#include "platform/media/av_error.h"
#include "platform/media/input_file.h"

#include <string_view>

namespace tovik::media {

Asset probe(const std::filesystem::path& path) {
    av::Input input = av::openInput(path);
    Asset asset;
    asset.path = path;
    if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
        asset.duration = double(input->duration) / AV_TIME_BASE;
    if (const AVStream* v = av::videoStream(input.get())) {
        asset.video = av::describeVideo(input.get(), v);
        av::checkFrameSize(path, *asset.video);
    }
    if (const AVStream* a = av::audioStream(input.get()))
        asset.audio = av::describeAudio(input.get(), a);
    const std::string_view demuxer = input->iformat->name;
    asset.still = demuxer == "image2" || demuxer.ends_with("_pipe");
    if (!asset.video && !asset.audio)
        throw TovikError("Não deu para abrir " + av::shownName(path),
                         "sem faixa de áudio nem de vídeo: " + path.string());
    return asset;
}

}  // namespace tovik::media
