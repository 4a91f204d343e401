#pragma once
// The window's preview player: the export's renderer at a preview scale on
// worker threads that render a few frames ahead, the build's audio mix
// through the sound card, whose processed-audio count is the master clock
// (the wall clock when there is no sound device or it fails). Late frames are
// dropped, never queued; a seek shows the frame at exactly its time. Each
// worker keeps its decoders open between frames, so scrubbing forward inside
// a group of pictures decodes on without seeking. While paused, a seek first
// shows the nearest picture at hand (a film-strip frame or a frame decoded
// lately) and a newer seek abandons the decode of the older one.
#include "compose/preview_workers.h"
#include "editor/services.h"
#include "ui/player/playback_clock.h"

#include <QImage>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace tovik::ui {

class AudioOut;

// The picture of an Image without copying its pixels: the QImage holds a
// share of the buffer for as long as it lives.
QImage toQImage(const Image& image);

class PreviewPlayer : public QObject, public Player {
    Q_OBJECT
public:
    struct Options {
        int workers = 2;
        double scale = 0.5;  // of the render size
        bool sound = true;   // false: always on the wall clock, silent
    };
    explicit PreviewPlayer(QObject* parent = nullptr);
    PreviewPlayer(Options options, QObject* parent = nullptr);
    ~PreviewPlayer() override;

    void replaceItem(std::shared_ptr<const Composer::Built> built) override;
    bool hasItem() const override { return built_ != nullptr; }
    void seek(double seconds) override;
    double currentTime() const override;
    double rate() const override { return rate_; }
    void setRate(double rate) override;
    // Reverse play would seek on every frame: not offered.
    bool canPlayReverse() const override { return false; }
    bool muted() const override { return muted_; }
    void setMuted(bool muted) override;
    void observeTime(std::function<void(double)> observer) override { observer_ = std::move(observer); }

    // The item's render size (1080 × 1920 without an item).
    QSizeF renderSize() const;
    double scale() const { return options_.scale; }
    // The scale frames are rendered at; the view asks for what it shows.
    void setScale(double scale);
    // The frame on screen (null before the first) and the time it shows
    // (at the very end, the last frame's); not exact while a scrub's
    // stand-in shows, until the exact frame replaces it.
    const QImage& frame() const { return frame_; }
    double frameTime() const { return frameTime_; }
    bool frameExact() const { return frameExact_; }
    // The film strip of a source file, for scrubs to show at once: frame k
    // shows k × `step` seconds. No frames forgets it.
    void setStrip(const std::string& file, double step, std::vector<Image> frames);
    // The overlay the person edits (its id; none when empty): a paused
    // picture draws it as it stands once in, so what was just added or
    // picked shows even on its first moment, where its entrance starts from
    // nothing. Playing shows the entrance.
    void setEntered(const std::string& id);
    long droppedFrames() const { return frames_->dropped(); }
    // Whether the sound card is the clock.
    bool onSoundClock() const { return !clock_.onWall(); }

signals:
    void frameChanged();

private:
    void tick();
    void present();
    void restartScheduler(bool quickFirst = false);
    void stopAt(double seconds);
    // Tells the time observer where the player now is.
    void tell(double seconds);
    void soundStalled();

    Options options_;
    std::shared_ptr<const Composer::Built> built_;
    PlaybackClock clock_;
    std::unique_ptr<AudioOut> audio_;
    double rate_ = 0;
    bool soundPlays_ = false;  // the mix goes to the sound card in this play
    int soundRestarts_ = 0;    // after stalls, in this play
    bool muted_ = false;
    double position_ = 0;  // while paused
    double lastObserved_ = -1;
    std::function<void(double)> observer_;
    QTimer* display_ = nullptr;
    QTimer* observerTimer_ = nullptr;
    QImage frame_;
    double frameTime_ = 0;
    bool frameExact_ = true;
    std::string entered_;

    // The frame workers, made last and stopped first.
    std::unique_ptr<Composer::PreviewFrames> frames_;
};

}  // namespace tovik::ui
