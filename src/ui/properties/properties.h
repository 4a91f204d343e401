#pragma once
// The studio's right-hand panel: the options of whatever is selected. The
// content is chosen by the selection, first match wins: the selected
// caption, several items, an overlay, a clip, else the whole video. The
// choice is reduced to a small key; the content is built again only when
// the key changes (another item, or an overlay whose kind, card or motion
// template changed the rows it needs) and otherwise updates itself on the
// Editor's signals. An item's content, once left, is kept hidden for a while:
// the next item that needs the same rows takes it over instead of building
// its own. The panel keeps no copy of the project.
#include "document/uuid.h"

#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace tovik {
class Editor;
}

namespace tovik::ui {

// Which content the panel shows and for which item.
struct InspectorKey {
    enum class What { caption, several, overlay, clip, video };
    What what = What::video;
    int caption = 0;      // the selected caption's first word
    Uuid id{};            // the overlay or clip
    int shape[3] = {-1, -1, -1};  // an overlay's kind, card and motion template (-1: none)
    friend bool operator==(const InspectorKey&, const InspectorKey&) = default;
};

// The first match of the selection (a selection id that names nothing is
// the whole video).
InspectorKey inspectorKey(const Editor& ed);

class Inspector : public QWidget {
    Q_OBJECT
public:
    static constexpr int largura = 288;  // the window's slot
    Inspector(Editor& ed, QWidget* parent);
    const InspectorKey& key() const { return key_; }
    // The content shown now (a test looks inside it).
    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    // What a content was built from, whichever item it shows.
    struct Build {
        InspectorKey::What what = InspectorKey::What::video;
        int shape[3] = {-1, -1, -1};
        int extra = 0;
        friend bool operator==(const Build&, const Build&) = default;
    };
    struct Kept {
        Build build;
        QWidget* content;
    };

    Editor& ed_;
    InspectorKey key_;
    bool built_ = false;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    Build build_;
    std::vector<Kept> kept_;  // hidden, the most recently left last
};

// The whole-video view: the quick guide until dismissed, one line, and the
// eight collapsible groups (properties_video.cpp).
QWidget* makeWholeVideoView(Editor& ed, QWidget* parent);

// A turn of the loop after `window` first paints, builds the whole-video
// view once, hidden, lays it out and paints it into an image, unless the
// process has made one already: the fonts, shaped texts, symbols and glyphs
// it needs are loaded before a person can open a project and reach it,
// instead of on the first open.
void warmInspectorAfterFirstPaint(QWidget* window, Editor& ed);

}  // namespace tovik::ui
