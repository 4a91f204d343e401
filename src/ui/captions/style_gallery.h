#pragma once
// The style galleries' pictures and the caption preset gallery. The samples
// are drawn once per process (compose/style_galleries.h) and shown at two
// pixels per point; tiles only look them up. Drawing starts on workers once
// the studio has painted for the first time, so the first gallery shown
// waits only for what is left.
#include "document/caption_style.h"
#include "document/text_presets.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;

namespace tovik {
class Editor;
}

namespace tovik::ui {

// One picture per caption preset (23) and per text look (18), in table
// order; a null picture where the sample drew nothing.
const std::vector<QImage>& captionSamples();
const std::vector<QImage>& textSamples();
// A saved text style's sample, drawn on its first request and kept by the
// style's id; a failed drawing is tried again on the next request. Main
// thread only.
QImage savedStyleSample(const SavedTextStyle& style);

// Starts drawing the galleries' samples on workers after `studio` first paints.
void warmGalleriesAfterFirstPaint(QWidget* studio);

// One tile of the caption preset gallery: the sample on a grey ground, the
// ring when it is the current preset, the name under it.
class PresetTile : public QAbstractButton {
    Q_OBJECT
public:
    PresetTile(int position, const QString& name, QWidget* parent);
    void setCurrent(bool current);
    bool current() const { return current_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int position_;
    bool current_ = false;
    QImage scaled_;  // the sample fitted to the strip, made at the first paint of a size
};

// The content of the captions panel's "Estilo" section: the current
// preset's name over a two-column grid of every preset. A click applies the
// preset in the scope's place.
class CaptionPresetGallery : public QWidget {
    Q_OBJECT
public:
    CaptionPresetGallery(Editor& ed, QWidget* parent);
    // Names the preset `look` matches and rings its tile.
    void showLook(const CaptionLook& look);
    std::optional<int> current() const { return current_; }

private:
    QLabel* header_;
    std::vector<PresetTile*> tiles_;
    std::optional<int> current_;
    bool shownOnce_ = false;
};

}  // namespace tovik::ui
