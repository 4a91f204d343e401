#pragma once
// The contents of the inspector's whole-video groups and its quick guide.
// Each maker builds a group's rows when the group opens; the inspector
// deletes the widget when the group closes, so a closed group costs nothing.
// A content widget reads the Editor, listens to its signals and updates its
// rows in place; it keeps no copy of the project.
#include <functional>
#include <optional>

class QWidget;

namespace tovik {
class Editor;
struct Project;
struct Size;
}

namespace tovik::ui {

// What the format group needs to know about the main video's shape.
struct VideoFlags {
    bool fitsFrame = false;  // already the shape of the project's frame
    bool liesDown = false;   // clearly wider than tall
    friend bool operator==(const VideoFlags&, const VideoFlags&) = default;
};

// A size with a zero side counts as unknown: both flags false.
VideoFlags videoFlags(const Project& project, const std::optional<Size>& video);

// The guide shown until "Entendi"; `dismissed` stores that and tells every
// inspector.
QWidget* makeQuickGuide(Editor& ed, std::function<void()> dismissed, QWidget* parent);

QWidget* makeVisualGroup(Editor& ed, QWidget* parent);   // "Visual"
QWidget* makeFormatGroup(Editor& ed, QWidget* parent);   // "Formato e enquadramento"
QWidget* makeCaptionsGroup(Editor& ed, QWidget* parent); // "Legendas"
QWidget* makeCutsGroup(Editor& ed, QWidget* parent);     // "Cortes automáticos"
QWidget* makeSoundGroup(Editor& ed, QWidget* parent);    // "Som"
QWidget* makeImageGroup(Editor& ed, QWidget* parent);    // "Imagem e cor"
QWidget* makeBrandGroup(Editor& ed, QWidget* parent);    // "Sua marca"
QWidget* makeExportGroup(Editor& ed, QWidget* parent);   // "Exportação"

}  // namespace tovik::ui
