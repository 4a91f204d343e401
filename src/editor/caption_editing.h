#pragma once
// Caption editing: the look of every caption or of one, the presets, the
// words of a caption, fixes of the spoken pieces, keyword marks, and the
// copied text style. Plain changes gather into one undo step per pause;
// presets and cuts are steps of their own.
#include "document/caption_style.h"
#include "document/project.h"
#include "editor/editor_types.h"
#include "editor/feature.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovik {

class CaptionEditing : public Feature {
    Q_OBJECT

public:
    using Feature::Feature;

    // --- Caption editing (caption_commands.cpp) ---
    // The look the caption controls show and change: the target caption's
    // look with scope `current`, else the project's style and font.
    CaptionLook editedLook() const;
    // Runs `step` on the edited look and applies the result in the current
    // scope: on every word of the target caption, else on the project. A
    // plain change that the commit point gathers into one step per pause.
    void editCaption(const std::function<void(CaptionLook&)>& step);
    // The caption size pinched from `start` by `factor`, limited to 30–220.
    void resizeCaption(double start, double factor);
    // The caption font picked from the menu; "Sistema" stores no font.
    void pickCaptionFont(const std::string& family);
    // A caption preset by its position in `CaptionStyle::presets()`; a moved
    // caption keeps its place. One undo step.
    void applyCaptionPreset(int index);
    // The font a preset brings on this computer; nothing is the system font.
    static std::optional<std::string> presetFont(int index);
    // The preset that `look` equals, positions aside.
    static std::optional<int> currentPreset(const CaptionLook& look);
    void clearCaptionLooks();
    void clearTargetLook();
    // Replaces the selected caption's words by `text`; blank deletes them.
    void editCaption(const std::string& text);
    // Corrects the spoken piece at `index` of `spoken()`.
    void fixWord(int index, const std::string& text);
    // Cuts the picked pieces (`wordSel`) out of the video.
    void cutSelectedWords();
    // Removes every keyword emphasis and emoji mark.
    void clearMarks();
    // Removes the whole transcript.
    void clearCaptions();
    // Remembers the selected text overlay's style.
    void copyStyle();
    bool hasCopiedStyle() const { return copiedStyle.has_value(); }
    // Gives the remembered style (else the selected text's) to every text
    // overlay with `all`, else to the selected ones.
    void pasteStyle(bool all);


    // --- Observable state ---
    const CaptionScope& captionScope() const { return captionScope_; }
    void setCaptionScope(CaptionScope v) { assign(captionScope_, std::move(v), &CaptionEditing::captionScopeChanged); }

    // --- Plain state ---
    std::optional<Overlay> copiedStyle;

signals:
    void captionScopeChanged();

private:
    CaptionScope captionScope_ = CaptionScope::all;
};

}  // namespace tovik
