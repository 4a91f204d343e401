/*
 * Finds when each word of a script's narration is spoken in a recording. The engine lists the
 * words, text to speech turns their spoken forms into sounds, and the aligner searches the voice
 * for them. It reaches the engine through falas, so a thread that does not own the shared context
 * needs a MotorDaThread alive around the call.
 */
#include "explainer/alinhamento.h"

#include "document/json_coding.h"
#include "document/tovik_error.h"
#include "explainer/explicativo.h"
#include "document/project_limits.h"
#include "platform/speech/alignment.h"
#include "platform/speech/pocketsphinx_engine.h"
#include "platform/speech/settings.h"
#include "platform/tts/tts.h"

namespace tovik::Explicativo {

std::vector<Word> alinhadas(const Json& roteiro, std::span<const float> voz, const std::string& idioma,
                            const std::atomic<bool>* cancelar) {
    // The English acoustic model times any language well enough: the words
    // are known, only where they fall is asked.
    const auto modelo = speech::PocketsphinxEngine::Model::find(speech::packagedEnglishModel);
    if (!modelo)
        throw TovikError("Para acertar o tempo das cenas com a narração, instale o pacote pocketsphinx-en-us.",
                         "nenhum modelo em " + speech::packagedEnglishModel.string());
    const std::vector<Fala> palavras = falas(roteiro);
    std::vector<std::string> ditas;
    ditas.reserve(palavras.size());
    for (const Fala& f : palavras) ditas.push_back(f.dita);
    // The lists run in parallel by index: sound i belongs to word i, so nothing may be dropped or
    // reordered between here and the search.
    const std::vector<std::string> sons = tts::pronunciations(ditas, idioma);
    std::vector<speech::Expected> esperadas;
    esperadas.reserve(palavras.size());
    for (std::size_t i = 0; i < palavras.size(); ++i) esperadas.push_back({palavras[i].escrita, sons[i]});
    // Each scene's words are one phrase: a reader may leave one out.
    std::size_t primeira = 0;
    if (roteiro.contains("cenas") && roteiro["cenas"].is_array())
        for (const Json& cena : roteiro["cenas"]) {
            // Sending a one-scene script through falas counts that scene's words. Scenes of 4, 0
            // and 3 words mark words 0 and 4.
            const std::size_t n = falas(Json{{"cenas", Json::array({cena})}}).size();
            if (n && primeira < esperadas.size()) esperadas[primeira].opensPhrase = true;
            primeira += n;
        }
    const auto achadas = speech::align(modelo->acoustic, voz, esperadas, cancelar);
    // An empty entry is a word the search skipped; it leaves no placeholder.
    std::vector<Word> out;
    for (const auto& w : achadas)
        if (w)
            for (Word& piece : heldWords(Word{.text = w->text, .start = w->start, .end = w->end}))
                out.push_back(std::move(piece));
    return out;
}

}  // namespace tovik::Explicativo
