// The tool definitions of the chat agent: names, descriptions and closed
// input schemas. Built anew at every call from fixed tables.
#include "ai/claude.h"
#include "compose/sound_effects.h"
#include "document/caption_style.h"
#include "document/enum_table.h"
#include "document/json_coding.h"
#include "editor/agent_support.h"
#include "editor/editor.h"

#include <algorithm>

namespace tovik {

namespace agent {

namespace {

template <class E>
std::vector<std::string> rawValues(const char* first = nullptr) {
    std::vector<std::string> out;
    if (first) out.emplace_back(first);
    for (const auto& c : enumCases<E>) out.emplace_back(c.raw);
    return out;
}

}  // namespace

std::vector<std::string> entrances() { return rawValues<TextAnimation>("pulo"); }

std::vector<std::string> captionStyles() {
    std::vector<std::string> out;
    for (const CaptionPreset& preset : CaptionStyle::presets()) out.push_back(preset.name);
    return out;
}

std::vector<std::string> transitions() { return rawValues<Transition>("nenhuma"); }
std::vector<std::string> effects() { return rawValues<VideoEffect>("nenhum"); }

std::vector<std::string> sounds() {
    std::vector<std::string> out;
    for (const auto& s : Composer::sounds) out.emplace_back(s.id);
    return out;
}

std::vector<std::string> shapes() { return {"circle", "arrow", "underline"}; }
std::vector<std::string> scenes() { return rawValues<CardKind>(); }
std::vector<std::string> formats() { return {"9:16", "1:1", "4:5", "16:9"}; }

std::vector<std::string> features() {
    return {"seguir_rosto",  "zoom_alternado",    "palavras_chave", "zoom_nas_palavras_chave",
            "titulo_no_comeco", "chamada_no_fim", "cortar_vicios",  "cortar_repeticoes",
            "tela_final",    "melhorar_voz",      "cor_automatica", "fundo_desfocado"};
}

bool listed(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace agent

namespace {

using Schema = Claude::Json;

Schema choice(const std::vector<std::string>& values) { return {{"type", "string"}, {"enum", values}}; }
Schema number() { return Claude::number(); }
Schema text() { return Claude::string(); }

// {"name", "description", "strict": true, "input_schema"} in that order.
Json tool(const char* name, const char* description, Schema properties) {
    Json definition = Json::object();
    definition["name"] = name;
    definition["description"] = description;
    definition["strict"] = true;
    definition["input_schema"] = Json(Claude::object(properties.is_null() ? Schema::object() : std::move(properties)));
    return definition;
}

}  // namespace

Json Editor::agentTools() {
    Json tools = Json::array();
    tools.push_back(tool("cortar_silencios", "Corta as pausas sem fala (com a pausa mínima e a folga dos ajustes).", {}));
    tools.push_back(tool("gerar_legendas", "Reconhece a fala e gera as legendas.", {}));
    tools.push_back(tool("apagar_trecho", "Apaga um intervalo da timeline (segundos).",
                         {{"inicio", number()}, {"fim", number()}}));
    tools.push_back(tool("por_texto", "Põe um texto na tela.",
                         {{"texto", text()},
                          {"inicio", number()},
                          {"duracao", number()},
                          {"posicao", choice({"topo", "meio", "baixo"})},
                          {"entrada", choice(agent::entrances())}}));
    tools.push_back(tool("por_zoom", "Zoom no vídeo (força de 1.05 a 2).",
                         {{"inicio", number()}, {"duracao", number()}, {"forca", number()}, {"suave", {{"type", "boolean"}}}}));
    tools.push_back(tool("estilo_da_legenda", "Troca o estilo da legenda por um pronto.",
                         {{"estilo", choice(agent::captionStyles())}}));
    tools.push_back(tool("transicao", "Transição na entrada de um trecho (número do corte, a partir de 1 = o 2º trecho).",
                         {{"corte", Claude::integer()}, {"tipo", choice(agent::transitions())}}));
    tools.push_back(tool("efeito", "Efeito de imagem num intervalo (o trecho é dividido nas pontas).",
                         {{"inicio", number()}, {"fim", number()}, {"efeito", choice(agent::effects())}}));
    tools.push_back(tool("som", "Efeito sonoro num instante.", {{"inicio", number()}, {"som", choice(agent::sounds())}}));
    tools.push_back(tool("forma", "Círculo, seta ou linha que se desenha na tela (x e y de 0 a 1; y 1 = topo).",
                         {{"forma", choice(agent::shapes())},
                          {"inicio", number()},
                          {"duracao", number()},
                          {"x", number()},
                          {"y", number()}}));
    tools.push_back(tool("cena",
                         "Cena animada por cima do vídeo (título, destaque, lista, número, comparação, nome e cargo).",
                         {{"tipo", choice(agent::scenes())},
                          {"texto", text()},
                          {"kicker", text()},
                          {"sub", text()},
                          {"itens", {{"type", "array"}, {"items", {{"type", "string"}}}}},
                          {"inicio", number()},
                          {"duracao", number()}}));
    tools.push_back(tool("formato", "Troca o formato do vídeo.", {{"formato", choice(agent::formats())}}));
    tools.push_back(tool("recurso", "Recursos automáticos do app.", {{"nome", choice(agent::features())}}));
    return tools;
}

}  // namespace tovik
