#include "platform/media/video_reader.h"

#include "platform/media/av_error.h"
#include "platform/media/decoder_feed.h"
#include "platform/media/input_file.h"
#include "platform/media/pixel_convert.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace tovik::media {

namespace {

// Reading on to a later time is cheaper than seeking when it is this near.
constexpr double kReadOnWithin = 2.0;

}  // namespace

// A picture and its time. Outside the anonymous namespace: the reader's
// state, a class of the header, queues them.
struct Decoded {
    av::Frame frame;
    double time = 0;
};

PixelSize fitted(PixelSize size, PixelSize box, bool enlarge) {
    if (size.width <= 0 || size.height <= 0 || box.width <= 0 || box.height <= 0)
        return size;
    double scale = std::min(double(box.width) / size.width, double(box.height) / size.height);
    if (scale >= 1 && !enlarge)
        return size;
    return {std::max(1, int(std::lround(size.width * scale))), std::max(1, int(std::lround(size.height * scale)))};
}

struct VideoReader::State {
    std::filesystem::path path;
    std::string readSentence;
    av::Input input;
    AVStream* stream = nullptr;
    av::Codec codec;
    av::Packet packet = av::makePacket();
    VideoTrack track;
    Options options;
    PixelSize outSize;     // what callers get
    PixelSize scaledSize;  // before the upright turn
    double period = 1.0 / 30;
    av::ToBgra toBgra;

    std::deque<Decoded> ready;  // decoded, not yet returned, in presentation order
    bool drained = false;       // the decoder has given its last frame
    bool flushing = false;      // the demuxer is at its end and the decoder was told
    double lastDecoded = 0;
    std::optional<Frame> last;  // the frame `next()` returned last
    // After a cancelled decode: the decoder stands inside a group of
    // pictures, and a later time in it reads on from there.
    bool resumable = false;
    long seeks = 0;
    long decoded = 0;
    // Frames presented before this (stream time base) that no other frame
    // refers to are not decoded: the way to a far target skips them.
    std::int64_t unseenBefore = AV_NOPTS_VALUE;
    // The latest packet time sent to be skipped when unseen, since the last
    // seek: a frame landed on before it may not be the one shown.
    std::int64_t skippedUpTo = AV_NOPTS_VALUE;
    // The key frame of the last seek, not yet handed to options.keyFrame: a
    // reference to the decoder's picture, nothing copied.
    av::Frame pendingKey;
    double pendingKeyTime = 0;

    // The index entry of the key frame at or before `seconds`; -1 without an
    // index or before the first key frame.
    int keyFrameAt(double seconds) const {
        if (avformat_index_get_entries_count(stream) <= 0)
            return -1;
        // Half a millisecond of slack: a key frame's time in ticks rounds both ways.
        return av_index_search_timestamp(
            stream, av::timestampOf(seconds - reorder() + kSameFrameTime / 2, stream->time_base, input.get()),
            AVSEEK_FLAG_BACKWARD);
    }

    // Indexes and seeks go by decode time, which runs ahead of presentation
    // by the frames the decoder holds back for reordering.
    double reorder() const { return std::max(0, stream->codecpar->video_delay) * period; }

    // Whether reaching `seconds` from the last frame costs less by decoding on
    // than by seeking: no key frame lies between them.
    bool readsOn(double seconds) const {
        double from = 0;
        if (last) {
            from = last->time;
            if (seconds <= from)
                return false;
        } else {
            // Where a cancelled decode stopped: the next frame it would give.
            if (!resumable || drained)
                return false;
            from = ready.empty() ? lastDecoded : ready.front().time;
            if (seconds + kSameFrameTime < from)
                return false;
        }
        if (avformat_index_get_entries_count(stream) > 0) {
            const int target = keyFrameAt(seconds);
            return target >= 0 && target == keyFrameAt(from);
        }
        return seconds - from < kReadOnWithin;
    }

    // The decoder's next frame in presentation order, or none at the end.
    std::optional<Decoded> decode() {
        if (drained)
            return std::nullopt;
        av::Frame frame = av::makeFrame();
        for (;;) {
            int r = avcodec_receive_frame(codec.get(), frame.get());
            if (r == 0)
                break;
            if (r == AVERROR_EOF) {
                drained = true;
                return std::nullopt;
            }
            if (r != AVERROR(EAGAIN))
                throw av::error(readSentence, r, "decode " + path.string());
            if (flushing) {  // a decoder that asks for more after the end
                drained = true;
                return std::nullopt;
            }
            if (options.cancelled && options.cancelled()) {
                last.reset();
                resumable = true;
                handKeyFrame();
                throw Cancelled();
            }
            av::feedDecoder(input.get(), codec.get(), stream->index, packet.get(), flushing, readSentence, path,
                            unseenBefore, &skippedUpTo);
        }
        std::int64_t ts = frame->best_effort_timestamp;
        double time = ts == AV_NOPTS_VALUE ? lastDecoded + period : av::secondsOf(ts, stream->time_base, input.get());
        lastDecoded = time;
        ++decoded;
        return Decoded{std::move(frame), time};
    }

    bool fill(std::size_t count) {
        while (ready.size() < count) {
            auto d = decode();
            if (!d)
                return false;
            ready.push_back(std::move(*d));
        }
        return true;
    }

    // Drops ready frames that another frame at or before `seconds` replaces.
    void advanceTo(double seconds) {
        while (fill(2) && ready[1].time <= seconds + kSameFrameTime)
            ready.pop_front();
    }

    // Skips unseen frames on the way to `seconds`: those a frame and a half
    // or more before it (or before the track's end, for a time past it).
    // Whether that was safe shows once there: the frame landed on must lie
    // after every frame that may have been skipped (always so at a steady
    // frame rate; a long gap in a variable one may not be).
    void skipUntil(double seconds) {
        if (track.duration > 0)
            seconds = std::min(seconds, track.start + track.duration);
        unseenBefore = av::timestampOf(seconds - 1.5 * period, stream->time_base, input.get());
    }
    bool skippedSafely() const {
        return ready.empty() || skippedUpTo == AV_NOPTS_VALUE ||
               ready.front().time >= av::secondsOf(skippedUpTo, stream->time_base, input.get()) - kSameFrameTime;
    }

    void rewind(std::int64_t ts) {
        int r = av_seek_frame(input.get(), stream->index, ts, AVSEEK_FLAG_BACKWARD);
        if (r < 0)
            r = avformat_seek_file(input.get(), stream->index, INT64_MIN, ts, ts, 0);
        if (r < 0)
            throw av::error(readSentence, r, "seek " + path.string());
        ++seeks;
        resumable = false;
        skippedUpTo = AV_NOPTS_VALUE;
        avcodec_flush_buffers(codec.get());
        ready.clear();
        drained = false;
        flushing = false;
    }

    void seek(double seconds) {
        skipUntil(seconds);
        seekFrom(seconds);
        if (!skippedSafely()) {
            unseenBefore = skippedUpTo = AV_NOPTS_VALUE;
            seekFrom(seconds);
        }
    }

    void seekFrom(double seconds) {
        last.reset();
        // The index may land after the wanted frame (key frames indexed by
        // decode time, sparse indexes); step further back until the first
        // frame decoded is not later than the target.
        const std::int64_t streamStart = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        for (double back = 0;; back = back == 0 ? 1 : back * 2) {
            double from = seconds - back;
            bool atStart = from <= track.start;
            rewind(atStart ? streamStart : av::timestampOf(from, stream->time_base, input.get()));
            if (!fill(1) || atStart || ready.front().time <= seconds + kSameFrameTime)
                break;
        }
        pendingKey.reset();
        if (options.keyFrame && !ready.empty()) {
            pendingKey = av::makeFrame();
            if (av_frame_ref(pendingKey.get(), ready.front().frame.get()) < 0)
                pendingKey.reset();
            pendingKeyTime = ready.front().time;
        }
        advanceTo(seconds);
    }

    void handKeyFrame() {
        if (!pendingKey)
            return;
        const av::Frame key = std::move(pendingKey);
        options.keyFrame(convert(key.get(), pendingKeyTime, period).image, pendingKeyTime);
    }

    Frame convert(const Decoded& d, double duration) { return convert(d.frame.get(), d.time, duration); }
    Frame convert(const AVFrame* frame, double time, double duration) {
        Image image = toBgra.convert(frame, scaledSize.width, scaledSize.height);
        if (options.upright)
            image = av::rotated(image, track.rotation);
        return Frame{std::move(image), time, duration};
    }

    std::optional<Frame> next() {
        if (!fill(1))
            return std::nullopt;
        fill(2);
        double duration = ready.size() >= 2 ? ready[1].time - ready[0].time : period;
        if (duration <= 0)
            duration = period;
        Frame frame = convert(ready.front(), duration);
        ready.pop_front();
        if (pendingKey && std::abs(pendingKeyTime - frame.time) < kSameFrameTime / 2) {
            pendingKey.reset();  // landed on the key frame: already converted
            options.keyFrame(frame.image, frame.time);
        }
        last = frame;
        resumable = false;
        return frame;
    }
};

VideoReader::VideoReader(const std::filesystem::path& path, Options options) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.path = path;
    s.options = options;
    s.readSentence = "Não deu para ler o vídeo " + av::shownName(path);
    s.input = av::openInput(path);
    s.stream = av::videoStream(s.input.get());
    if (!s.stream)
        throw TovikError(av::shownName(path) + " não tem vídeo", "sem faixa de vídeo: " + path.string());
    s.track = av::describeVideo(s.input.get(), s.stream);
    if (s.track.width <= 0 || s.track.height <= 0)
        throw TovikError("Não deu para abrir " + av::shownName(path), "vídeo sem tamanho: " + path.string());
    // Before the decoder opens: it allocates whole frames at the coded size.
    av::checkFrameSize(path, s.track);
    if (s.track.frameRate.num > 0)
        s.period = 1.0 / s.track.frameRate.value();
    // Other streams are never read.
    for (unsigned i = 0; i < s.input->nb_streams; ++i)
        if (s.input->streams[i] != s.stream)
            s.input->streams[i]->discard = AVDISCARD_ALL;
    s.codec = av::openDecoder(s.stream, options.threads, "Não deu para abrir " + av::shownName(path));

    PixelSize natural = options.upright ? PixelSize{s.track.uprightWidth(), s.track.uprightHeight()}
                                        : PixelSize{s.track.width, s.track.height};
    if (options.size.width > 0 && options.size.height > 0)
        s.outSize = options.size;
    else if (options.maxSize.width > 0 && options.maxSize.height > 0)
        s.outSize = fitted(natural, options.maxSize);
    else
        s.outSize = natural;
    bool turned = options.upright && s.track.rotation % 180 != 0;
    s.scaledSize = turned ? PixelSize{s.outSize.height, s.outSize.width} : s.outSize;
}

VideoReader::VideoReader(const std::filesystem::path& path) : VideoReader(path, Options{}) {}

VideoReader::~VideoReader() = default;
VideoReader::VideoReader(VideoReader&&) noexcept = default;
VideoReader& VideoReader::operator=(VideoReader&&) noexcept = default;

const VideoTrack& VideoReader::track() const noexcept { return state_->track; }
PixelSize VideoReader::outputSize() const noexcept { return state_->outSize; }
int VideoReader::keyFrameBefore(double seconds) const { return state_->keyFrameAt(seconds); }
long VideoReader::seeks() const noexcept { return state_->seeks; }
long VideoReader::decoded() const noexcept { return state_->decoded; }

void VideoReader::seek(double seconds) { state_->seek(seconds); }
void VideoReader::handKeyFrame() { state_->handKeyFrame(); }

std::optional<VideoReader::Frame> VideoReader::next() { return state_->next(); }

VideoReader::Frame VideoReader::frame(double seconds) {
    State& s = *state_;
    if (s.last && s.last->shows(seconds))
        return *s.last;
    if ((s.last || s.resumable) && s.readsOn(seconds)) {
        const std::optional<Frame> last = s.last;
        s.skipUntil(seconds);
        s.advanceTo(seconds);
        if (s.ready.empty() && last)
            return *last;  // past the end: the last frame stays
        if (!s.ready.empty() && s.skippedSafely())
            return *s.next();
    }
    s.seek(seconds);
    auto frame = s.next();
    if (!frame)
        throw TovikError(s.readSentence, "nenhum quadro em " + std::to_string(seconds) + " de " + s.path.string());
    return std::move(*frame);
}

}  // namespace tovik::media
