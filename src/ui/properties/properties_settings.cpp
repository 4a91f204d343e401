/*
 * Keeps the open groups and the guide flag in the editor's settings, or in this object's own
 * members when the editor has none. Reads sync the settings first and writes sync them afterwards,
 * so no window works from an old copy. Each change ends in a signal from the one shared object;
 * the signals carry no value, so a listener has to read again.
 */
#include "ui/properties/properties_settings.h"

#include "document/open_groups.h"
#include "editor/editor.h"
#include "platform/defaults/defaults.h"
#include "ui/kit/preferences.h"

namespace tovik::ui {

namespace {

constexpr const char* kOpenGroups = "secoesAbertas";
constexpr const char* kGuideSeen = "guiaVisto";

// The editor's settings, re-read: another window or the menu's guide reset
// may have written the file through another settings object.
Defaults* settingsOf(Editor& ed) {
    Defaults* defaults = ed.services().defaults.get();
    if (defaults) defaults->sync();
    return defaults;
}

}  // namespace

InspectorSettings& InspectorSettings::shared() {
    static auto* settings = new InspectorSettings;
    return *settings;
}

InspectorSettings::InspectorSettings() {
    // The menu's "show the guide again" writes the flag itself.
    connect(&Preferences::shared(), &Preferences::guideReset, this, [this] {
        // Only the member is cleared here, since the stored flag is written by the menu.
        guideSeen_ = false;
        emit guideSeenChanged();
    });
}

std::string InspectorSettings::openGroupsText(Editor& ed) const {
    if (Defaults* defaults = settingsOf(ed))
        return defaults->text(kOpenGroups).value_or(std::string(defaultOpenGroups));
    // The flag tells a stored text that happens to be empty from nothing stored yet, which gives
    // the default.
    return openGroupsStored_ ? openGroups_ : std::string(defaultOpenGroups);
}

std::set<std::string> InspectorSettings::openGroups(Editor& ed) const { return openedGroups(openGroupsText(ed)); }

void InspectorSettings::toggleGroup(Editor& ed, const std::string& title, bool wasOpen) {
    // The new text starts from a fresh read, so groups toggled in another window are kept.
    const std::string after = toggledGroups(openGroupsText(ed), title, wasOpen);
    if (Defaults* defaults = ed.services().defaults.get()) {
        defaults->setText(kOpenGroups, after);
        defaults->sync();
    } else {
        openGroups_ = after;
        openGroupsStored_ = true;
    }
    emit openGroupsChanged();
}

bool InspectorSettings::guideSeen(Editor& ed) const {
    if (Defaults* defaults = settingsOf(ed)) return defaults->flag(kGuideSeen).value_or(false);
    return guideSeen_;
}

void InspectorSettings::setGuideSeen(Editor& ed) {
    if (Defaults* defaults = ed.services().defaults.get()) {
        defaults->setFlag(kGuideSeen, true);
        defaults->sync();
    }
    guideSeen_ = true;
    emit guideSeenChanged();
}

}  // namespace tovik::ui
