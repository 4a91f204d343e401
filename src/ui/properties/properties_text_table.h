#pragma once
// The sections of the selected overlay as data: the header each kind opens
// with, which sections follow, and the text overlay's rows (its words,
// "Fonte", "Cor e contorno", "Sombra", "Fundo", "Posição e giro",
// "Animação" and "Mais"). Rows read and write through the overlay's
// binding by id; tests drive them without a window.
#include "ui/properties/properties_clip_table.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovik::ui::table {

// The opening rows of one overlay kind.
struct KindHeader {
    const char* title;
    const char* symbol;
    const char* hint;
};
const KindHeader& kindHeader(Overlay::Kind kind);

// The keyframe movement section follows every text and shape, and any
// other kind only in a window layout.
bool hasMovement(const Overlay& overlay);

// The names of the sections after the header, in order ("movimento" and
// "tempo" last, where they apply).
std::vector<std::string> overlaySectionNames(const Overlay& overlay);

// The narration settings the text's "Narrar este texto" reads: the voice
// ("vozNarracao", empty for none) and the rate ("velocidadeNarracao").
struct Narration {
    std::optional<std::string> voice;
    float rate = 0.5F;
};

// The text overlay's nine sections. `narration` is read when the button is
// pressed, so a voice chosen meanwhile in the audio tab counts.
Table textTable(const OverlayBinding& overlay, std::function<Narration()> narration);

// The option section of a shape, a scene card (of `card`'s layout), a sound
// and a zoom.
Table shapeTable(const OverlayBinding& overlay);
Table cardTable(const OverlayBinding& overlay, CardKind card);
Table soundTable(const OverlayBinding& overlay);
Table zoomTable(const OverlayBinding& overlay);

// The media overlay's section: layout, windows, sound, shape, frame,
// entrance, background removal and start.
Table mediaTable(const OverlayBinding& overlay);

// "Tirar o fundo" as the picker shows it: "", "pessoa", "#00FF00",
// "#0000FF" or "canto" (any other key colour).
std::string removalChoice(const Overlay& overlay);

// Jobs that prepare a media overlay's copy may end out of order: each gets
// a number per overlay and field, and a result older than the last applied
// one is dropped. Main thread only.
class PreparedOrder {
public:
    static PreparedOrder& shared();
    int issue(const Uuid& overlay, const std::string& field);
    // True (and remembered) when `number` is not older than the last applied.
    bool accept(const Uuid& overlay, const std::string& field, int number);

private:
    std::map<std::pair<Uuid, std::string>, std::pair<int, int>> numbers_;  // issued, applied
};

// A motion overlay's template gallery, "Textos" and "Aparência", laid out
// for `kind`. Every change is rendered before it lands (one step each).
Table motionTable(const OverlayBinding& overlay, MotionTemplate kind);

// What choosing a template changes: the template, sample items and number
// where the card has none, and no window for a call to action.
void chooseTemplate(Overlay& overlay, MotionTemplate kind, const Overlay& sample);

// "Movimento" (keyframed points at the playhead) and "Tempo na tela" (start,
// length, end, duplicate and delete). Their rows follow the playhead: draw
// them with a table widget that refreshes on the time signal.
Table movementTable(const OverlayBinding& overlay);
Table timingTable(const OverlayBinding& overlay);

// The hint over the points: how many there are and what to do next.
QString movementHint(int points);

// What a shape's or card's colour well shows with no colour of its own: the
// highlight of the project's caption style, else the accent yellow.
std::string defaultColour(const Project& project);

// A list card's entries as one text, a line each; a text back to entries
// (an empty text is none; empty lines stay as empty entries).
QString itemsText(const std::optional<std::vector<std::string>>& items);
std::optional<std::vector<std::string>> storedItems(const QString& text);

// The three alignments of a text that wraps, as stored: "left", none, "right".
int alignmentIndex(const std::optional<std::string>& align);
std::optional<std::string> storedAlignment(int index);

}  // namespace tovik::ui::table
