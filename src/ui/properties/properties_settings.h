#pragma once
// The inspector's two settings that every window shows alike: the open
// whole-video groups ("secoesAbertas") and whether the quick guide was
// dismissed ("guiaVisto"). They are read from the editor's settings on
// every use and written there at once; a settings write signals nothing by
// itself, so this one object per process tells every open inspector.
// Main thread only.
#include <QObject>

#include <set>
#include <string>

namespace tovik {
class Editor;
}

namespace tovik::ui {

class InspectorSettings : public QObject {
    Q_OBJECT
public:
    static InspectorSettings& shared();

    // The stored text (its default when nothing is stored) and its set.
    std::string openGroupsText(Editor& ed) const;
    std::set<std::string> openGroups(Editor& ed) const;
    // The header of `title`, drawn open or closed, was clicked.
    void toggleGroup(Editor& ed, const std::string& title, bool wasOpen);

    bool guideSeen(Editor& ed) const;
    void setGuideSeen(Editor& ed);

signals:
    void openGroupsChanged();
    void guideSeenChanged();

private:
    InspectorSettings();
    // Where the values live when an editor has no settings (a headless run).
    std::string openGroups_;
    bool openGroupsStored_ = false;
    bool guideSeen_ = false;
};

}  // namespace tovik::ui
