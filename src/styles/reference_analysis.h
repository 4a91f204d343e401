#pragma once
// Watching a reference video the way an editor would: six frames a second
// at most 540 px, cuts from 32 × 32 grey thumbnails, text on every third
// frame, the largest face on every frame, colour on every sixth, then the
// speech and the beat. Everything is measured from the file; no AI.
#include "platform/image/image.h"
#include "styles/referencia.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovik::analise {

// What the analysis asks of other subsystems. Each may throw: a failed
// transcription gives no words, a failed beat search no tempo.
struct Servicos {
    // Timed words of the file's speech.
    std::function<std::vector<Word>(const std::filesystem::path&)> transcrever;
    // Beat times of the file's music, seconds.
    std::function<std::vector<double>(const std::filesystem::path&)> batidas;
    // Texts read on a frame shown at `t` (fractions, y from the bottom).
    std::function<std::vector<Referencia::Texto>(const Image&, double t)> ler;
    // The tallest face's height as a fraction of the frame, if any.
    std::function<std::optional<double>(const Image&)> rosto;

    // Tesseract and the face detector of the user's settings, made once per
    // call and used on the analysing thread; speech and beats from the caller.
    static Servicos padrao(std::function<std::vector<Word>(const std::filesystem::path&)> transcrever,
                           std::function<std::vector<double>(const std::filesystem::path&)> batidas);
};

// The frame shape of a displayed size.
Format formato(int width, int height);
// The grey 32 × 32 thumbnail, values 0–1 in row order.
std::vector<float> cinza(const Image& image);
// Cut times from (time, thumbnail) of every frame in order.
std::vector<double> cortes(const std::vector<std::pair<double, std::vector<float>>>& frames);
// Punch-in times from (time, face height) of the frames with a face.
std::vector<double> zooms(const std::vector<std::pair<double, double>>& faces, const std::vector<double>& cortes);
// Beats per minute when the beat is steady and keeps its phase over the
// clip (speech onsets do not), else nothing.
std::optional<double> bpm(const std::vector<double>& beats);

// The analysis of a local video. `step` gets step texts from this thread.
// Throws TovikError "Esse arquivo não tem vídeo." for a file without a video
// track, its own sentence for one of half a second or less, and the media
// layer's errors.
Referencia analisar(const std::filesystem::path& file, bool ouvir, const std::function<void(std::string)>& step,
                    const Servicos& servicos);

}  // namespace tovik::analise
