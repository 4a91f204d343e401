/*
 * Keeps the rhythms and the built-in edits as tables made on first use, and writes one edit into a
 * project. An edit holds its caption and colour presets by name, so applying it looks both up in
 * their own lists. The order counts: the caption preset lays down a whole style, the highlight
 * then recolours it, and the colour look, zoom, switches and clip effects follow. Off values are
 * written too, so a second edit does not inherit the look, switches or effects of the first.
 */
#include "styles/edicao_pronta.h"

#include "document/caption_style.h"
#include "document/color_adjust.h"
#include "document/project.h"

#include <algorithm>

namespace tovik {

const std::vector<Ritmo>& EdicaoPronta::ritmos() {
    static const std::vector<Ritmo> table = {
        {"Natural", 1.2, 0.25},
        {"Dinâmico", 0.4, 0.1},
        {"Intenso", 0.25, 0.06},
    };
    return table;
}

const Ritmo& EdicaoPronta::ritmoDe(std::string_view nome) {
    const auto& table = ritmos();
    auto found = std::find_if(table.begin(), table.end(), [&](const Ritmo& r) { return r.nome == nome; });
    // The second row is "Dinâmico", so reordering the table would change what an unknown or empty
    // name falls back to.
    return found != table.end() ? *found : table[1];
}

const std::vector<EdicaoPronta>& EdicaoPronta::prontas() {
    // The lambda runs on the first call alone, so the random ids drawn here stay the same until
    // the program ends.
    static const std::vector<EdicaoPronta> list = [] {
        // Arguments go by position, and `barra` and `sons` are neighbouring bools that would swap
        // without a compile error. `destaque` is not set here, so a built-in edit keeps the colour
        // of its caption preset.
        auto make = [](std::string nome, std::string descricao, std::string legenda, std::string ritmo, bool zoom,
                       std::string filtro, bool barra, bool sons, std::optional<VideoEffect> efeito, bool fade,
                       std::string icone, std::string cor1, std::string cor2) {
            EdicaoPronta e;
            e.nome = std::move(nome);
            e.descricao = std::move(descricao);
            e.legenda = std::move(legenda);
            e.ritmo = std::move(ritmo);
            e.zoom = zoom;
            e.filtro = std::move(filtro);
            e.barra = barra;
            e.sons = sons;
            e.efeito = efeito;
            e.fade = fade;
            e.icone = std::move(icone);
            e.cores = {std::move(cor1), std::move(cor2)};
            return e;
        };
        const std::optional<VideoEffect> none;
        return std::vector<EdicaoPronta>{
            make("Viral", "Cortes rápidos, legenda verde e zoom", "Quorval", "Intenso", true, "Vivo", true, true, none,
                 false, "flame.fill", "#FF7A2F", "#E5264B"),
            make("Podcast", "Conversa com legenda em caixa", "Caixa", "Natural", false, "Cinema", false, false, none,
                 false, "mic.fill", "#7B4DF6", "#3A2A8C"),
            make("Clean", "Limpo, sem efeito nenhum", "Minimalista", "Natural", false, "Normal", false, false, none,
                 false, "sparkle", "#8E9BB3", "#4A5468"),
            make("Aula", "Explicação com marcador e barra", "Marcador", "Dinâmico", true, "Normal", true, false, none,
                 false, "graduationcap.fill", "#2E6BFF", "#1B3FA8"),
            make("Vendas", "Enérgico, com sons nas palavras fortes", "Destaque", "Dinâmico", true, "Quente", false,
                 true, none, false, "cart.fill", "#F2B33D", "#E0672B"),
            make("Cinema", "Faixas pretas, cor de filme e fade", "Elegante", "Natural", false, "Cinema", false, false,
                 VideoEffect::letterbox, true, "film.fill", "#1F8A70", "#12303A"),
            make("Vlog", "Cores vivas e legenda grande", "YouTuber", "Dinâmico", true, "Vivo", false, false, none,
                 false, "camera.fill", "#FF4FA3", "#8A3FD1"),
            make("Retrô", "VHS, cor antiga e legenda karaokê", "Karaokê", "Natural", false, "Vintage", false, false,
                 VideoEffect::vhs, false, "tv.fill", "#C2622D", "#5A2D0C"),
        };
    }();
    return list;
}

void EdicaoPronta::aplicar(Project& project, const std::vector<std::string>& fonts) const {
    const auto& captions = CaptionStyle::presets();
    auto caption = std::find_if(captions.begin(), captions.end(), [&](const CaptionPreset& p) { return p.name == legenda; });
    // A name that matches no preset leaves the project's caption style and font as they were.
    if (caption != captions.end()) {
        project.captionStyle = caption->style;
        project.font = presetFont(*caption, fonts);
    }
    if (destaque) {
        // Begins from the style just applied, else the project's own, else the defaults, so that
        // `color` alone changes. Done before the preset, it would be overwritten.
        CaptionStyle style = project.captionStyle.value_or(CaptionStyle());
        style.color = *destaque;
        project.captionStyle = style;
    }
    const auto& looks = ColorAdjust::presets();
    // No match clears an earlier look. "Normal" is shut out of the search, so it clears the look
    // even if a preset bears that name.
    auto look = std::find_if(looks.begin(), looks.end(),
                             [&](const ColorPreset& p) { return p.name == filtro && p.name != "Normal"; });
    project.color = look != looks.end() ? std::optional<ColorAdjust>(look->adjust) : std::nullopt;
    project.alternateZoom(zoom);
    // Off is stored as no value rather than false.
    const auto flag = [](bool on) { return on ? std::optional<bool>(true) : std::nullopt; };
    project.sfx = flag(sons);
    project.progressBar = flag(barra);
    project.fades = flag(fade);
    // Written even when `efeito` is empty, so an earlier effect goes away. A clip with no card
    // flag counts as an ordinary clip.
    for (Clip& clip : project.clips)
        if (!clip.card.value_or(false)) clip.effect = efeito;
}

}  // namespace tovik
