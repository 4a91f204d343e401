#pragma once
// Recognition in process with pocketsphinx (Debian's 0.8 library and its
// packaged models). Audio is cut into utterances of at most 20 s and decoded
// by one decoder per worker thread, a worker per usable processor (at most
// 3); the words come back in audio order. Each piece is heard with 1.5 s
// of the pieces it touches around it and keeps the words centred in it
// (what lies between pieces apart is never heard), and every piece
// starts from the cepstral mean of the whole audio, so a piece's words do
// not depend on which decoder heard it or what it heard before. A decoder loads its model in under
// a second and holds about 90 MB; decoders are kept for later calls of the
// process, so the model is loaded once per worker.
#include "platform/speech/speech.h"

#include <filesystem>
#include <optional>

namespace tovik::speech {

class PocketsphinxEngine : public Engine {
public:
    // The three parts of a model.
    struct Model {
        std::filesystem::path acoustic;    // a folder holding "mdef"
        std::filesystem::path language;    // an n-gram model (.lm.bin, .lm, .lm.DMP)
        std::filesystem::path dictionary;  // a pronunciation dictionary (.dict, .dic)

        // The model in `folder`: a sub-folder with "mdef" and one language model
        // and dictionary beside it, those named after the folder preferred
        // (en-us/en-us.lm.bin over en-us/en-us-phone.lm.bin). Nothing when a part is missing.
        static std::optional<Model> find(const std::filesystem::path& folder);
    };

    // `threads` decoders at most; 0: one per processor this process may use.
    // The decoders' threads run `niceness` nicer than the caller.
    explicit PocketsphinxEngine(Model model, int threads = 0, int niceness = 0);

    std::vector<Word> words(std::span<const float> samples, const Progress& progress = {},
                            const std::atomic<bool>* cancel = nullptr) override;
    std::vector<Word> words(const Samples& samples, std::span<const Piece> pieces,
                            const Progress& progress = {}, const std::atomic<bool>* cancel = nullptr) override;
    using Engine::words;
    double longestPiece() const override;
    int parallel() const override;
    bool piecesCostTheirLength() const override { return true; }
    // Loads decoders for `pieces` pieces (at most one per worker) onto the
    // process-wide shelf on threads of their own; a call that finds the shelf
    // empty waits for them rather than loading its own.
    void prepare(std::size_t pieces) override;

private:
    Model model_;
    int threads_;
    int niceness_;
};

// A recognised token as a word: nothing for silence and noise marks
// ("<s>", "</s>", "<sil>", "[NOISE]", "++BREATH++"), else the token without an
// alternate-pronunciation suffix ("read(2)" gives "read").
std::optional<std::string> pocketsphinxWord(std::string_view token);

}  // namespace tovik::speech
