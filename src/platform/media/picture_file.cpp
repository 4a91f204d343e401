/*
 * Turns a picture file into an Image and an Image into a picture file. Reading takes the first
 * frame from a VideoReader made for that one call and gives failures a common opening sentence.
 * Writing keeps a fixed order: the whole picture is encoded in memory, the bytes go to a partial,
 * the descriptor is closed, and the commit comes last, so an error in an earlier step throws
 * before the commit.
 */
#include "platform/media/picture_file.h"

#include "platform/media/av_error.h"
#include "platform/media/av_handles.h"
#include "platform/media/partial_file.h"
#include "platform/media/pixel_convert.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace tovik::media {

namespace {

// A name without an extension gives PNG, and so does one that is only ".jpg", which
// std::filesystem takes for a stem. The unsigned char matters for UTF-8 names: tolower on a
// negative value is undefined.
bool wantsJpeg(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".jpg" || ext == ".jpeg";
}

// One encoded picture: the whole file for PNG and JPEG.
av::Packet encoded(const Image& image, bool jpeg, const std::string& sentence) {
    auto check = [&](int code, const char* what) { return av::checked(code, sentence, what); };
    const AVCodec* encoder = avcodec_find_encoder(jpeg ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_PNG);
    if (!encoder)
        throw TovikError(sentence, jpeg ? "sem codificador JPEG" : "sem codificador PNG");
    av::Codec codec(avcodec_alloc_context3(encoder));
    if (!codec)
        throw std::bad_alloc();
    codec->width = image.width();
    codec->height = image.height();
    codec->time_base = AVRational{1, 25};
    av::Frame frame = av::makeFrame();
    frame->width = image.width();
    frame->height = image.height();
    if (jpeg) {
        // Full-range BT.601, what every JPEG reader assumes; a quantiser of
        // 3 is about quality 90.
        codec->pix_fmt = AV_PIX_FMT_YUVJ420P;
        codec->color_range = AVCOL_RANGE_JPEG;
        codec->flags |= AV_CODEC_FLAG_QSCALE;
        codec->global_quality = FF_QP2LAMBDA * 3;
        // The frame is labelled plain 4:2:0 while it is filled, because FromBgra's own pass looks
        // for that format; with even sides the scaler is then skipped. color_range carries the
        // range meanwhile. Afterwards the label goes back to the encoder's format, which has the
        // same memory layout.
        frame->format = AV_PIX_FMT_YUV420P;
        frame->color_range = AVCOL_RANGE_JPEG;
        frame->colorspace = AVCOL_SPC_BT470BG;
        check(av_frame_get_buffer(frame.get(), 0), "frame buffer");
        av::FromBgra().convert(image, frame.get());
        frame->format = AV_PIX_FMT_YUVJ420P;
        frame->quality = codec->global_quality;
    } else {
        codec->pix_fmt = AV_PIX_FMT_RGBA;
        frame->format = AV_PIX_FMT_RGBA;
        check(av_frame_get_buffer(frame.get(), 0), "frame buffer");
        // PNG stores straight alpha and our pixels are premultiplied; dividing the colours back in
        // a clone leaves the caller's image unchanged.
        Image straight = image.clone();
        av::unpremultiply(straight);
        for (int y = 0; y < image.height(); ++y) {
            const std::uint8_t* src = straight.row(y);
            std::uint8_t* dst = frame->data[0] + std::ptrdiff_t(y) * frame->linesize[0];
            for (int x = 0; x < image.width(); ++x, src += 4, dst += 4) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                dst[3] = src[3];
            }
        }
    }
    check(avcodec_open2(codec.get(), encoder, nullptr), "open encoder");
    check(avcodec_send_frame(codec.get(), frame.get()), "encode");
    // The null frame ends the input, so an encoder that holds pictures back still gives up its
    // packet below.
    check(avcodec_send_frame(codec.get(), nullptr), "flush");
    av::Packet packet = av::makePacket();
    check(avcodec_receive_packet(codec.get(), packet.get()), "encode");
    return packet;
}

}  // namespace

Image readPicture(const std::filesystem::path& path, PixelSize box) {
    VideoReader::Options options;
    options.maxSize = box;
    options.upright = true;
    options.threads = 1;
    try {
        VideoReader reader(path, options);
        if (auto frame = reader.next())
            return std::move(frame->image);
    } catch (const TovikError& e) {
        // The reader's own refusal to open says why; a failure to read does not.
        if (std::string_view(e.what()).starts_with("Não deu para abrir ")) throw;
        // A file with no video stream fails with "... não tem vídeo", for example; the caller gets
        // the common sentence instead and the cause stays in the detail.
        throw TovikError("Não deu para abrir " + av::shownName(path), e.detail());
    }
    throw TovikError("Não deu para abrir " + av::shownName(path), "nenhuma imagem em " + path.string());
}

void writePicture(const Image& image, const std::filesystem::path& target) {
    av::quietLogs();
    const std::string sentence = "Não deu para gravar " + av::shownName(target);
    if (image.empty())
        throw TovikError(sentence, "imagem vazia para " + target.string());
    // Encoded before the partial is constructed, so a failing encoder leaves no half-written file
    // to deal with.
    av::Packet packet = encoded(image, wantsJpeg(target), sentence);

    av::PartialFile partial(target, sentence);
    // An unnamed partial is reached through its /proc link, which O_NOFOLLOW refuses.
    int fd = ::open(partial.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | (partial.unnamed() ? 0 : O_NOFOLLOW));
    if (fd < 0)
        throw TovikError(sentence, "abrir " + partial.path().string() + ": " + std::strerror(errno));
    const std::uint8_t* data = packet->data;
    std::size_t left = std::size_t(packet->size);
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // close() may overwrite errno, so the cause is kept first.
            int error = errno;
            ::close(fd);
            throw TovikError(sentence, "gravar " + partial.path().string() + ": " + std::strerror(error));
        }
        // write() may take only part: if it accepts 4096 of 10000 bytes, the loop goes on with the
        // other 5904.
        data += n;
        left -= std::size_t(n);
    }
    // Some file systems report a failed write only at close, so its result decides whether the
    // commit happens.
    if (::close(fd) != 0)
        throw TovikError(sentence, "fechar " + partial.path().string() + ": " + std::strerror(errno));
    partial.commit();
}

}  // namespace tovik::media
