/*
 * Lays the user's non-empty values over the built-in settings. An empty entry counts as absent:
 * the cascade keeps its packaged path, while the model and configuration stay unset.
 */
#include "platform/faces/settings.h"

#include "platform/defaults/defaults.h"

namespace tovik::faces {

Settings Settings::load(const Defaults& defaults) {
    Settings s;
    if (auto cascade = defaults.text("rosto/cascata", "MERVEX_FACE_CASCADE"); cascade && !cascade->empty())
        s.cascade = *cascade;
    if (auto model = defaults.text("rosto/modelo", "MERVEX_FACE_MODEL"); model && !model->empty()) s.model = *model;
    if (auto config = defaults.text("rosto/configuracao", "MERVEX_FACE_CONFIG"); config && !config->empty())
        s.config = *config;
    return s;
}

Settings Settings::load() { return load(Defaults()); }

}  // namespace tovik::faces
