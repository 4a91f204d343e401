#include "ui/player/preview_player.h"

#include "compose/built.h"
#include "compose/preview_workers.h"
#include "compose/time_base.h"
#include "editor/main_thread.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

namespace tovik::ui {

QImage toQImage(const Image& image) {
    if (image.empty()) return {};
    // Our BGRA premultiplied bytes are Qt's ARGB32 premultiplied words on a
    // little-endian machine; the copy of the Image keeps the buffer alive.
    auto* hold = new Image(image);
    return QImage(static_cast<const uchar*>(hold->data()), hold->width(), hold->height(), hold->stride(),
                  QImage::Format_ARGB32_Premultiplied, [](void* p) { delete static_cast<Image*>(p); }, hold);
}

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr std::size_t kAheadFrames = kRate * 3 / 10;  // sound mixed ahead of the card
constexpr std::size_t kChunk = kRate / 50;

// Where a paused picture is taken: at the end of the video there is nothing
// left to draw, so the end shows the last frame the export writes.
double stillTime(const Composer::Built& built, double seconds) {
    using namespace Composer;
    if (built.duration <= 0 || seconds < built.duration) return seconds;
    const FrameRate rate = built.video.frameRate;
    const std::int64_t frames = framesBefore(ticks(built.duration), rate);
    return frames > 0 ? Composer::seconds(frameTime(frames - 1, rate)) : 0.0;
}

double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// What the sound card pulls: samples the mixer keeps about 0.3 s ahead.
// When the mix falls behind the card hears silence, so its clock keeps running.
// Outside the anonymous namespace: the sound card's side, a class the header
// names, holds one.
class MixFeed : public QIODevice {
public:
    void start(std::shared_ptr<const Composer::Built> built, double position) {
        stop();
        mix_.start(std::move(built), position);
        open(QIODevice::ReadOnly);
    }
    void stop() {
        mix_.stop();
        if (isOpen()) close();
    }
    ~MixFeed() override { stop(); }

    qint64 bytesAvailable() const override { return qint64(kAheadFrames * kChannels * sizeof(float)) + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const std::size_t want = std::size_t(maxSize) / sizeof(float) / kChannels * kChannels;
        float* out = reinterpret_cast<float*>(data);
        const std::size_t got = mix_.read(out, want);
        std::fill(out + got, out + want, 0.f);
        return qint64(want * sizeof(float));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    Composer::MixAhead mix_{kRate, kChannels, kAheadFrames, kChunk};
};

// The sound card's side: a sink over the mix, and its processed-audio count.
class AudioOut {
public:
    // Nothing when the machine has no sound output or it cannot play float stereo.
    static std::unique_ptr<AudioOut> open() {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return nullptr;
        QAudioFormat format;
        format.setSampleRate(kRate);
        format.setChannelCount(kChannels);
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format)) return nullptr;
        auto out = std::unique_ptr<AudioOut>(new AudioOut);
        out->sink_ = std::make_unique<QAudioSink>(device, format);
        out->sink_->setBufferSize(int(kRate / 10 * kChannels * sizeof(float)));
        return out;
    }
    void start(std::shared_ptr<const Composer::Built> built, double position) {
        sink_->stop();
        feed_.start(std::move(built), position);
        sink_->start(&feed_);
    }
    void stop() {
        sink_->stop();
        feed_.stop();
    }
    void setMuted(bool muted) { sink_->setVolume(muted ? 0 : 1); }
    double elapsed() const { return double(sink_->processedUSecs()) / 1e6; }
    bool failed() const {
        const QAudio::Error e = sink_->error();
        return e == QAudio::OpenError || e == QAudio::IOError || e == QAudio::FatalError;
    }
    QAudioSink* sink() const { return sink_.get(); }

private:
    AudioOut() = default;
    MixFeed feed_;
    std::unique_ptr<QAudioSink> sink_;
};

PreviewPlayer::PreviewPlayer(QObject* parent) : PreviewPlayer(Options{}, parent) {}

PreviewPlayer::PreviewPlayer(Options options, QObject* parent)
    : QObject(parent), options_(options), clock_(wallSeconds) {
    if (options_.sound) audio_ = AudioOut::open();
    if (audio_)
        connect(audio_->sink(), &QAudioSink::stateChanged, this, [this] {
            // A sound card that fails hands the clock to the wall.
            if (!audio_ || !audio_->failed()) return;
            const double at = currentTime();
            clock_.setMaster({});
            soundPlays_ = false;
            if (rate_ != 0) clock_.start(at, rate_);
            QMetaObject::invokeMethod(this, [this] { audio_.reset(); }, Qt::QueuedConnection);
        });
    display_ = new QTimer(this);
    display_->setTimerType(Qt::PreciseTimer);
    display_->setInterval(8);
    connect(display_, &QTimer::timeout, this, &PreviewPlayer::tick);
    observerTimer_ = new QTimer(this);
    observerTimer_->setTimerType(Qt::PreciseTimer);
    observerTimer_->setInterval(1000 / 30);
    connect(observerTimer_, &QTimer::timeout, this, [this] {
        if (rate_ == 0 || !observer_) return;
        // Past the end the play is over, whichever timer sees it first: a
        // loaded machine can run this one before the display's, and the
        // observer was then told a time past the end, then the end.
        const double now = currentTime();
        if (rate_ > 0 && built_ && now >= built_->duration) {
            stopAt(built_->duration);
            return;
        }
        observer_(now);
    });
    frames_ = std::make_unique<Composer::PreviewFrames>(
        options_.workers, options_.scale,
        onMainThread<>(this, [this] { present(); }));
}

PreviewPlayer::~PreviewPlayer() {
    frames_.reset();  // the workers stop before the player goes
    if (audio_) audio_->stop();
}

double PreviewPlayer::currentTime() const { return rate_ != 0 ? clock_.position() : position_; }

QSizeF PreviewPlayer::renderSize() const {
    if (!built_) return {1080, 1920};
    return {built_->size.width, built_->size.height};
}

void PreviewPlayer::tick() {
    if (clock_.watch()) soundStalled();
    double now = currentTime();
    if (rate_ > 0 && built_ && now >= built_->duration) {
        stopAt(built_->duration);
        return;
    }
    frames_->setNow(now);
    present();
}

void PreviewPlayer::present() {
    auto shown = frames_->show();
    if (!shown) return;
    frame_ = toQImage(shown->image);
    frameTime_ = shown->seconds;
    frameExact_ = shown->exact;
    emit frameChanged();
}

void PreviewPlayer::restartScheduler(bool quickFirst) {
    using Mode = Composer::PreviewFrames::Mode;
    frames_->restart(rate_ != 0 ? Mode::play : built_ ? Mode::still : Mode::none, currentTime(),
                     built_ ? stillTime(*built_, position_) : position_, quickFirst);
}

void PreviewPlayer::setStrip(const std::string& file, double step, std::vector<Image> frames) {
    frames_->near().setStrip(file, step, std::move(frames));
}

void PreviewPlayer::setEntered(const std::string& id) {
    if (id == entered_) return;
    entered_ = id;
    frames_->setEntered(id);
    // The paused picture is drawn again; it stays on screen until then.
    if (rate_ == 0 && built_) restartScheduler();
}

void PreviewPlayer::tell(double seconds) {
    if (observer_) observer_(seconds);
}

void PreviewPlayer::soundStalled() {
    // The clock already runs on the wall. The sound is started again once at
    // the time reached, so it comes back in step; a sink that stalls again
    // stays off for the rest of this play.
    if (!audio_) return;
    const double at = currentTime();
    if (soundRestarts_ > 0) {
        audio_->stop();
        soundPlays_ = false;
        return;
    }
    ++soundRestarts_;
    audio_->start(built_, at);
    audio_->setMuted(muted_);
    clock_.setMaster([out = audio_.get()] { return out->elapsed(); });
    clock_.start(at, rate_);
}

void PreviewPlayer::stopAt(double seconds) {
    position_ = seconds;
    rate_ = 0;
    clock_.stop(seconds);
    if (audio_) audio_->stop();
    display_->stop();
    observerTimer_->stop();
    restartScheduler();
    tell(seconds);
}

void PreviewPlayer::replaceItem(std::shared_ptr<const Composer::Built> built) {
    if (rate_ != 0) stopAt(currentTime());
    built_ = std::move(built);
    if (built_) position_ = std::clamp(position_, 0.0, std::max(0.0, built_->duration));
    frames_->setItem(built_);
    if (!built_) {
        frame_ = QImage();
        emit frameChanged();
    }
    restartScheduler();
}

void PreviewPlayer::seek(double seconds) {
    // Before the first build arrives the position is kept as asked; the
    // build clamps it to its length.
    const double limit = built_ ? std::max(0.0, built_->duration) : std::numeric_limits<double>::max();
    position_ = std::isfinite(seconds) ? std::clamp(seconds, 0.0, limit) : 0.0;
    if (rate_ != 0) {
        if (audio_ && soundPlays_) {
            audio_->start(built_, position_);
            clock_.setMaster([out = audio_.get()] { return out->elapsed(); });
        }
        clock_.start(position_, rate_);
    }
    // Only a paused seek shows a stand-in first: a new build or scale shows
    // the same moment again and keeps the picture on screen until it is exact.
    restartScheduler(rate_ == 0);
    tell(position_);
}

void PreviewPlayer::setRate(double rate) {
    if (!built_ || !(rate > 0)) rate = 0;
    if (rate == rate_) return;
    if (rate == 0) {
        stopAt(currentTime());
        return;
    }
    if (rate_ == 0 && built_->duration > 0 && position_ >= built_->duration) position_ = 0;
    const double from = currentTime();
    rate_ = rate;
    soundRestarts_ = 0;
    soundPlays_ = audio_ && rate == 1;
    // Sound plays at normal speed only; other speeds run on the wall clock.
    if (soundPlays_) {
        audio_->start(built_, from);
        audio_->setMuted(muted_);
        clock_.setMaster([out = audio_.get()] { return out->elapsed(); });
    } else {
        if (audio_) audio_->stop();
        clock_.setMaster({});
    }
    clock_.start(from, rate);
    lastObserved_ = -1;
    display_->start();
    observerTimer_->start();
    restartScheduler();
    tell(from);
}

void PreviewPlayer::setMuted(bool muted) {
    muted_ = muted;
    if (audio_) audio_->setMuted(muted);
}

void PreviewPlayer::setScale(double scale) {
    scale = std::clamp(scale, 0.1, 1.0);
    if (scale == options_.scale) return;
    options_.scale = scale;
    frames_->setScale(scale);
    restartScheduler();
}

}  // namespace tovik::ui
