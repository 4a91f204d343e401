/*
 * Turns cut and sound settings into the indices, labels and stored forms the panel uses. The
 * functions keep no state between calls, so each answer follows from its arguments and the rhythm
 * list. The note reads the project's switch first and asks for the automatic sounds only when it
 * is on.
 */
#include "ui/properties/properties_sound_rules.h"

#include "document/auto_additions.h"
#include "document/number_text.h"
#include "document/project.h"
#include "document/stored_form.h"
#include "editor/templates.h"

#include <cmath>
#include <map>

namespace tovik::ui::sound {

int rhythmIndex(double minSilence, double pad) {
    const auto& rhythms = EdicaoPronta::ritmos();
    // Both differences must be under 0.01, and the first match wins when two rhythms lie that
    // close.
    for (std::size_t i = 0; i < rhythms.size(); ++i)
        if (std::abs(rhythms[i].minSilence - minSilence) < 0.01 && std::abs(rhythms[i].pad - pad) < 0.01)
            return int(i);
    return -1;
}

std::string pauseLabel(double minSilence) { return "Pausa mínima: " + decimal(minSilence, 1) + " s"; }

std::string padLabel(double pad) { return "Folga: " + decimal(pad, 2) + " s"; }

std::optional<double> storedMusicStart(double seconds) {
    // Negated because a comparison with NaN is false: testing seconds <= 0 would let NaN through.
    if (!(seconds > 0)) return std::nullopt;  // NaN too
    return stored::always(seconds);
}

std::string musicStartLabel(std::optional<double> start) {
    return "Começa em " + clock(start.value_or(0)) + " da música";
}

std::string soundsNote(const Project& project) {
    if (!project.sfx.value_or(false))
        return "Ligue para tocar sozinho: whoosh em zooms e transições, pop quando entra texto, cena ou foto, ding "
               "nas palavras-chave.";
    const std::vector<Project::AutoSound> cues = project.autoSounds();
    if (cues.empty())
        return "Ligado, mas ainda não há zoom, transição, texto nem palavra-chave no vídeo: nenhum som toca. Use "
               "Inserir ou a Edição automática.";
    std::map<std::string, int> counts;
    for (const auto& cue : cues) ++counts[cue.name];
    // Parts in this order whatever the cue times; an unknown cue counts in
    // the total only.
    static constexpr std::pair<const char*, const char*> words[] = {{"vush", "whoosh"}, {"pop", "pop"}, {"ding", "ding"}};
    std::string parts;
    // Two vush and one ding give "3 sons no vídeo: 2 whoosh, 1 ding". With only unknown cues,
    // parts stays empty and the colon goes too.
    for (const auto& [cue, word] : words) {
        auto found = counts.find(cue);
        if (found == counts.end()) continue;
        if (!parts.empty()) parts += ", ";
        parts += std::to_string(found->second) + " " + word;
    }
    return std::to_string(cues.size()) + " sons no vídeo" + (parts.empty() ? "" : ": " + parts) +
           ". Toque a prévia para ouvir.";
}

}  // namespace tovik::ui::sound
