/*
 * Keeps the safe-area flag in memory beside the stored setting; a change is stored first, then
 * kept, then announced, so a listener that reads it back gets the new value.
 */
#include "ui/kit/preferences.h"

#include "platform/defaults/defaults.h"

namespace tovik::ui {

Preferences& Preferences::shared() {
    // Created on first use and not deleted, so it outlasts static destruction.
    static Preferences* preferences = new Preferences;
    return *preferences;
}

Preferences::Preferences() : areaSegura_(Defaults().flag("areaSegura").value_or(false)) {}

void Preferences::setAreaSegura(bool on) {
    Defaults defaults;
    defaults.setFlag("areaSegura", on);
    defaults.sync();
    areaSegura_ = on;
    emit areaSeguraChanged(on);
}

void Preferences::resetGuide() {
    Defaults defaults;
    defaults.setFlag("guiaVisto", false);
    defaults.sync();
    emit guideReset();
}

}  // namespace tovik::ui
