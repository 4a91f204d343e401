#pragma once
// The overlays on the canvas: adding them at the playhead, the overlay
// clipboard, move, resize, rotate and keyframes, text overlays, saved text
// styles, the logo and the LUT. Gestures are plain changes; the view holds
// the editor's gesture open from press to release, so a whole drag is one
// step however it pauses. Discrete commands are one step each.
#include "document/project.h"
#include "editor/editor_types.h"
#include "editor/feature.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovik {

class Overlays : public Feature {
    Q_OBJECT

public:
    using Feature::Feature;

    // --- Adding overlays (overlay_adding.cpp) ---
    // Each add anchors a new overlay at the playhead as one undo step and
    // selects it; with no clip at the playhead nothing happens.
    void add(Overlay::Kind kind);
    void addCard(CardKind kind);
    // `id` names an entry of `Composer::sounds`; an unknown id adds nothing.
    void addSound(const std::string& id);
    void addEmoji(const std::string& emoji);
    // The typing a new text opens with ended. Cancelled, and with nothing
    // done since the text was added, the text goes and the history is as
    // before it. Any other text, or one already changed, stays as it is.
    void endNewText(const Uuid& id, bool cancelled);
    // The emojis the text tab offers, in its order; the heart, the warning
    // sign and the star carry the emoji presentation selector U+FE0F.
    static const std::vector<std::string>& emojis();
    // Each of `emojis`' name in words, in the same order: what a screen
    // reader says and a tooltip shows for a symbol that has no text.
    static const std::vector<std::string>& emojiNames();
    // Lays the built-in text look at `position` of `TextPreset::all()` on the
    // selected text (text_looks.cpp). With no text selected, a new text is
    // added first, as its own step, so one undo takes the look off and a
    // second takes the text away. Nothing where no clip plays.
    void applyTextLook(int position);
    // The overlay clipboard (`copied`). Each returns whether it did anything,
    // so that a key that found nothing to do can go on to other handlers.
    bool copyOverlay();
    bool pasteOverlay();
    bool duplicateOverlay();

    // --- Overlay geometry, timing and keyframes (overlay_geometry.cpp) ---
    // Seconds from the overlay's start to the playhead when the playhead is
    // within it (1 ms either side); the time base of its keyframes.
    std::optional<double> keyTime(const Overlay& overlay) const;
    // The selected overlay's size as a resize gesture starts from: its key
    // scale when keyframed, a text's font size, a shape's or a media
    // window's size factor (within the inspector's ranges when resized).
    std::optional<double> overlaySize() const;
    // Gestures: plain changes, one step per held gesture (`Editor::beginGesture`).
    void resizeOverlay(double from, double by);
    void setKeyScale(double scale);
    // Moves the selected text, shape or windowed media, or else the captions;
    // snaps to the centre lines and shows them in `guides`.
    void moveText(double y, std::optional<double> x);
    // Whether `moveText` moves this overlay (a text, a shape, windowed media)
    // rather than the captions.
    static bool movable(const Overlay& overlay);
    void setRotation(double degrees);
    // Discrete commands: one undo step each.
    void addKey();
    void clearKeys();
    void setOverlayStart(double start, bool keepEnd);
    void setOverlayEnd(double end);

    // --- Overlay text, styles, logo and LUT (overlay_text.cpp) ---
    // Selects the text overlay `id`, pauses, brings the playhead inside it
    // and asks the canvas to open it for typing (`pendingEdit`). Nothing for
    // another kind of overlay or one that shows nowhere.
    void editText(const Uuid& id);
    // Keeps the selected text's look at the front of the saved text styles,
    // named after its first words. Not undoable: the styles are the user's.
    void saveTextStyle();
    void deleteTextStyle(const Uuid& id);
    // Plays from 0.5 s before the selected overlay.
    void playOverlay();
    // Asks for a picture and makes it the project's logo, where it lies.
    void chooseLogo();
    // Asks for a cube LUT file and calls `useLUT` with it.
    void chooseLUT();
    // Copies a cube file into `lutFolder()` and makes it the project's colour
    // look, clearing a named look, as one undo step. A file that is not a
    // cube text sets `error` and changes nothing.
    void useLUT(const std::filesystem::path& file);
    // The projects folder + "LUTs": copies shared by every project.
    static std::filesystem::path lutFolder();


    // --- Observable state ---
    const std::optional<Uuid>& pendingEdit() const { return pendingEdit_; }
    void setPendingEdit(std::optional<Uuid> v) { assign(pendingEdit_, std::move(v), &Overlays::pendingEditChanged); }
    Guides guides() const { return guides_; }
    void setGuides(Guides v) { assign(guides_, std::move(v), &Overlays::guidesChanged); }

    // --- Plain state ---
    std::vector<CopiedOverlay> copied;

signals:
    void pendingEditChanged();
    void guidesChanged();

private:
    // The text `add` made last and the history's length right after it.
    struct NewText {
        Uuid id;
        std::size_t steps = 0;
    };
    std::optional<NewText> newText_;
    std::optional<Uuid> pendingEdit_;
    Guides guides_;
};

}  // namespace tovik
