/*
 * Asks one AI provider for the draft of an explainer video and returns it as a JSON object. A
 * single field table drives both schemas, the one for Claude and the one for the local model, and
 * also the check made by ExplainerDraftAnswer::decode. The account's backend replies in plain
 * text, so explainerDraftFromReply first cuts out the object, limits its size and depth and parses
 * it, then applies that same check. explainerDraft chooses the provider and lets its failure reach
 * the caller.
 */
#include "ai/explainer_draft.h"

#include "ai/answer_json.h"
#include "ai/task_support.h"
#include "document/json_limits.h"

#include <vector>

namespace tovik::AI {

namespace {

// Shared by the three providers: the local model gets it alone, while Claude and the backend get
// it with their own rules appended. Those additions start with a space because they are joined
// directly to this text.
constexpr const char* explainerBase =
    "Você escreve roteiros de vídeos explicativos curtos (Reels de 40 a 55 segundos) feitos em animação: uma "
    "verdade de negócio como gancho, um exemplo concreto com um personagem cliente vivendo a dor, o mecanismo, a "
    "comparação entre o jeito errado e o certo, a virada numa frase forte e o que fazer, terminando com uma chamada "
    "para comentar. Português do Brasil, conversa com quem assiste (você), frases curtas. Nada de jargão "
    "(\"solução\", \"potencialize\", \"otimize\", \"revolucione\"). Nunca invente números, pesquisas ou "
    "porcentagens. Personagens e empresas são fictícios. Cada fala tem no máximo 22 palavras e a soma das falas "
    "fica entre 100 e 140 palavras.";
// explainerClaudeSchema gives no allowed values for these three fields and no list lengths, so
// this sentence is what tells Claude about them. The icon names are absent here because that
// schema does list them.
constexpr const char* explainerClaudeRules =
    " Em `lugar` use sala, escritorio, loja, consultorio ou rua; em `acaoDor` dor, pensando ou preocupado; em "
    "`tela` busca, whatsapp ou direct. Listas com 3 itens.";

// The backend receives no schema, so this text carries the whole format. It is kept by hand: a
// field added to the table but not here would make decode refuse replies that follow these
// instructions exactly.
constexpr const char* explainerAccountRules =
    " Responda só com um objeto JSON, sem crases e sem texto fora dele, com os campos: titulo, gancho, destaque, "
    "lugar (sala|escritorio|loja|consultorio|rua), acaoDor (dor|pensando|preocupado), falaDor, tela "
    "(busca|whatsapp|direct), busca, mensagens (3 textos), opcoes (3 nomes), falaCelular, tituloCards, cards (3 "
    "textos), icone1, icone2, icone3 (check|x|estrela|relogio|dinheiro|pessoa|alerta|mensagem|grafico|lupa|foto|raio), "
    "falaCards, ruim, itensRuins (3), bom, itensBons (3), falaComparacao, virada, destaqueVirada, tituloSolucao, "
    "solucao (3), falaSolucao, recompensa.";

// The field table copies this list into its three icon entries on first use. The table must
// therefore not be requested from another file's static initialiser, when this vector may not have
// been built yet.
const std::vector<std::string> kExplainerIcons = {"check", "x",      "estrela",  "relogio", "dinheiro", "pessoa",
                                          "alerta", "mensagem", "grafico", "lupa",    "foto",     "raio"};

struct ExplainerDraftField {
    const char* name;
    // True means an array of strings, false a single string; the schemas and decode both branch on
    // it.
    bool list;
    const char* guide;
    std::vector<std::string> values;  // the only answers the local model may give
};

// Built once, on the first call, and then shared by reference. Its order is also the key order of
// the schemas and of the finished draft, since ordered_json keeps insertion order.
const std::vector<ExplainerDraftField>& explainerDraftFields() {
    static const std::vector<ExplainerDraftField> table = {
        {"titulo", false, "Título curto do vídeo, até 6 palavras", {}},
        {"gancho", false, "Fala do gancho: pergunta ou verdade de negócio que o dono reconhece na hora, até 14 palavras", {}},
        {"destaque", false, "Uma palavra do gancho para destacar", {}},
        {"lugar", false, "Onde a dor acontece", {"sala", "escritorio", "loja", "consultorio", "rua"}},
        {"acaoDor", false, "Como o personagem cliente aparece", {"dor", "pensando", "preocupado"}},
        {"falaDor", false, "Fala da cena da dor do cliente, até 16 palavras", {}},
        {"tela", false, "O que aparece no celular do cliente", {"busca", "whatsapp", "direct"}},
        {"busca", false, "O que o cliente digita na busca, até 4 palavras, minúsculas", {}},
        {"mensagens", true, "Mensagens curtas que o cliente manda (WhatsApp ou Direct), até 8 palavras cada", {}},
        {"opcoes", true, "Nomes fictícios de 3 empresas do nicho; a última é a do dono, mal cuidada", {}},
        {"falaCelular", false, "Fala da cena do celular, até 22 palavras", {}},
        {"tituloCards", false, "Título dos cards do mecanismo, até 5 palavras", {}},
        {"cards", true, "Os 3 itens do mecanismo, até 4 palavras cada", {}},
        {"icone1", false, "Ícone do 1º item", kExplainerIcons},
        {"icone2", false, "Ícone do 2º item", kExplainerIcons},
        {"icone3", false, "Ícone do 3º item", kExplainerIcons},
        {"falaCards", false, "Fala da cena dos cards, até 20 palavras", {}},
        {"ruim", false, "Título da coluna do jeito errado, até 2 palavras", {}},
        {"itensRuins", true, "3 sinais do jeito errado, até 3 palavras cada", {}},
        {"bom", false, "Título da coluna do jeito certo, até 2 palavras", {}},
        {"itensBons", true, "3 sinais do jeito certo, até 3 palavras cada", {}},
        {"falaComparacao", false, "Fala da comparação, até 22 palavras", {}},
        {"virada", false, "A virada: frase curta e forte que resume a lição, até 14 palavras", {}},
        {"destaqueVirada", false, "Uma palavra da virada para destacar", {}},
        {"tituloSolucao", false, "Título do que fazer, até 4 palavras", {}},
        {"solucao", true, "3 passos do que fazer, até 4 palavras cada", {}},
        {"falaSolucao", false, "Fala do que fazer, até 22 palavras", {}},
        {"recompensa", false, "O que a pessoa recebe ao comentar, até 6 palavras, começando por artigo (o, a, um, uma)", {}},
    };
    return table;
}

// The answer kept as JSON once every field is there with its kind; the
// explainer reads it into its own record.
struct ExplainerDraftAnswer {
    nlohmann::ordered_json value;
    static constexpr const char* schemaName = "RascunhoExplicativo";
    static nlohmann::ordered_json schema() {
        nlohmann::ordered_json properties = nlohmann::ordered_json::object();
        for (const auto& f : explainerDraftFields()) {
            nlohmann::ordered_json p = f.list ? answer::arraySchema({{"type", "string"}}, f.guide, 3, 3)
                                      : answer::textSchema(f.guide);
            // Added only when there are choices, because an empty enum would permit no value at
            // all. `lugar` gets its five places, while `titulo` stays free text.
            if (!f.values.empty()) p["enum"] = f.values;
            properties[f.name] = p;
        }
        return answer::closedObject(properties);
    }
    // Checks presence and kind only. List lengths and allowed values are left to the schemas and
    // prompt texts, so code that uses the draft should not take them as verified by this step.
    static ExplainerDraftAnswer decode(const nlohmann::ordered_json& value) {
        // This also catches text that failed to parse, since the discarded value handed over by
        // explainerDraftFromReply is not an object.
        if (!value.is_object()) throw std::runtime_error("o rascunho não é um objeto");
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (const auto& f : explainerDraftFields()) {
            auto it = value.find(f.name);
            if (it == value.end()) throw std::runtime_error(std::string("draft lacks ") + f.name);
            bool ok = f.list ? it->is_array() : it->is_string();
            // One item of another kind spoils the list: ["a", 3] is refused. The loop runs only
            // after the array test, so a field of the wrong kind is never walked.
            if (ok && f.list)
                for (const auto& item : *it) ok = ok && item.is_string();
            if (!ok) throw std::runtime_error(std::string("campo do rascunho de tipo errado: ") + f.name);
            // Copying field by field drops keys that the table does not know and puts the rest in
            // table order, however the model arranged them.
            out[f.name] = *it;
        }
        return {std::move(out)};
    }
};

// Differs from ExplainerDraftAnswer::schema in carrying no guides and no list lengths, and in
// restricting only the icons. Those are recognised by the prefix "icone", so a new field whose
// name starts that way would also be limited to the icon list.
nlohmann::ordered_json explainerClaudeSchema() {
    nlohmann::ordered_json properties = nlohmann::ordered_json::object();
    for (const auto& f : explainerDraftFields()) {
        if (f.list) properties[f.name] = {{"type", "array"}, {"items", Claude::string()}};
        else if (std::string_view(f.name).starts_with("icone")) properties[f.name] = {{"type", "string"}, {"enum", kExplainerIcons}};
        else properties[f.name] = Claude::string();
    }
    return Claude::object(properties);
}

}  // namespace

std::string explainerPrompt(const std::string& assunto, const std::string& negocio, const std::string& palavra) {
    return "Assunto: " + assunto + "\nNegócio ou nicho de quem assiste: " + (negocio.empty() ? "pequenas empresas" : negocio) +
           "\nPalavra da chamada: " + palavra;
}

std::string explainerAccountSystem() { return std::string(explainerBase) + explainerAccountRules; }

nlohmann::ordered_json explainerDraftFromReply(const std::string& reply) {
    const auto open = reply.find('{');
    const auto close = reply.rfind('}');
    // `Claro! {"titulo":"X"} Pronto` is cut to `{"titulo":"X"}`. In a reply such as "} {" the last
    // closing brace comes before the first opening one, so nothing is cut.
    const std::string kept =
        open != std::string::npos && close != std::string::npos && open < close ? reply.substr(open, close - open + 1)
                                                                                 : reply;
    // A reply nested deeper than any draft is refused before it is built.
    if (kept.size() > kPeerJsonMaxBytes || jsonNestsDeeperThan(kept))
        throw TovikError(std::string(explainerOffFormatSentence), "resposta grande demais ou aninhada fundo demais");
    // The false argument turns off parse exceptions: bad JSON yields a discarded value, which
    // decode then rejects inside the try below.
    nlohmann::ordered_json value = nlohmann::ordered_json::parse(kept, nullptr, false);
    try {
        return ExplainerDraftAnswer::decode(value).value;
    } catch (const std::exception& e) {
        // Every decode failure gives the same sentence, with the particular cause, such as the
        // missing field's name, kept as the second argument.
        throw TovikError(std::string(explainerOffFormatSentence), e.what());
    }
}

nlohmann::ordered_json explainerDraft(const std::string& assunto, const std::string& negocio, const std::string& palavra,
                              const Providers& providers, const AccountText* account) {
    const std::string user = explainerPrompt(assunto, negocio, palavra);
    if (providers.claude().enabled())
        return providers.claude()
            .json<ExplainerDraftAnswer>(std::string(explainerBase) + explainerClaudeRules, user, explainerClaudeSchema(), "medium",
                         support::maxTokens, providers.cancel())
            .value;
    // Both functions are tested before use because calling an empty std::function throws. If one
    // is unset, or the user is signed out, control moves on to the local model.
    if (account && account->signedIn && account->signedIn() && account->reply)
        return explainerDraftFromReply(account->reply(explainerAccountSystem(), user, 3000, 120));
    // Testing here, before a session is opened, makes the error carry this task's own sentence,
    // which also offers pasting a finished script.
    if (!providers.localAvailable())
        throw TovikError(std::string(explainerNoAISentence), "sem chave do Claude e sem modelo local");
    // The base rules are enough here because the schema made from the table brings the guides, the
    // allowed values and the list lengths.
    return Session::open(explainerBase, providers).respond<ExplainerDraftAnswer>(user).value;
}

}  // namespace tovik::AI
