// The user's settings file, hand-edited or damaged, through every reader of
// settings: the plain readers on every key it holds, and the speech, face,
// removal, person and backend settings built from it. A value of the wrong
// kind reads as absent; numbers come back finite and within their ranges.
#include "harnesses.h"

#include "online/conta.h"
#include "platform/defaults/defaults.h"
#include "platform/defaults/number_ranges.h"
#include "platform/faces/settings.h"
#include "platform/neural/inpaint_model.h"
#include "platform/neural/person_model.h"
#include "platform/speech/settings.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tovik::fuzz {

namespace {

namespace fs = std::filesystem;

const fs::path& settingsFolder() {
    static const fs::path folder = privateFolder("settings");
    return folder;
}

void everyKey(const Defaults& defaults) {
    for (std::string group : {"", "fala", "fala/motor", "fala/pocketsphinx", "hub", "atualizacao", "remocao", "rosto", "fundo"}) {
        for (const auto& name : defaults.keys(group)) {
            const std::string key = group.empty() ? name : group + "/" + name;
            (void)defaults.text(key);
            (void)defaults.flag(key);
            auto n = defaults.number(key);
            if (!n) continue;
            require(std::isfinite(*n), "a number setting is finite");
            const double kept = withinRange(key, *n);
            for (const auto& range : kNumberRanges)
                if (range.key == key) require(kept >= range.least && kept <= range.most, "a number is kept in its range");
        }
    }
}

}  // namespace

int fuzzSettings(const uint8_t* data, size_t size) {
    // A new name each time: the settings layer caches files by name and time.
    static unsigned long serial = 0;
    const fs::path file = settingsFolder() / ("mervex-" + std::to_string(serial++) + ".conf");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    {
        const Defaults defaults(file);
        everyKey(defaults);

        const auto speech = speech::Settings::load(defaults);
        require(speech.requests >= 1 && speech.requests <= 16, "1 to 16 transcription requests at once");
        require(!speech.timeout || (*speech.timeout >= 1 && *speech.timeout <= 3600), "a time limit within its range");
        require(speech.threads >= 0, "no negative number of decoders");
        (void)faces::Settings::load(defaults);
        (void)neural::InpaintSettings::load(defaults);
        const auto person = neural::PersonSettings::load(defaults);
        require(person.side >= 16 && person.side <= 2048, "the person model's side within its range");
        const auto hub = online::HubSettings::from(defaults);
        (void)hub.configurado();
        if (auto state = defaults.text("contaTOVIK")) (void)online::decodificarEstado(*state);
    }
    std::error_code ec;
    fs::remove(file, ec);
    return 0;
}

}  // namespace tovik::fuzz
