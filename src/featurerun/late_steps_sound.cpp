// The run's music, the automatic colour and the automatic music volume, and
// the engines every later step waits for.
#include "document/envelope.h"
#include "editor/worker.h"
#include "featurerun/late_steps.h"
#include "featurerun/report_lines.h"
#include "tools/colour_measures.h"

#include <filesystem>
#include <memory>
#include <mutex>

namespace tovik::featurerun {

namespace {

Url absoluteFileUrl(const std::filesystem::path& path) {
    return Url::file(std::filesystem::absolute(path).lexically_normal().string());
}

std::mutex& enginesLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<const LateEngines>& chosenEngines() {
    static std::shared_ptr<const LateEngines> engines;
    return engines;
}

}  // namespace

LateEngines LateEngines::standard() {
    LateEngines engines;
    engines.autoColor = [](const Project& p) { return tools::autoColor(p); };
    engines.levels = [](const std::filesystem::path& file) { return Silence::levels(file); };
    engines.beats = [](const std::filesystem::path& file) { return Silence::beats(file); };
    engines.explain = [](const Project& p) { return Director::explain(p, AI::Providers::standard()); };
    engines.narrate = [](const std::string& text, const std::string& language) {
        return Speech::record(text, std::nullopt, 0.5, language);
    };
    return engines;
}

LateEngines lateEngines() {
    std::lock_guard hold(enginesLock());
    return chosenEngines() ? *chosenEngines() : LateEngines::standard();
}

void setLateEngines(LateEngines engines) {
    std::lock_guard hold(enginesLock());
    chosenEngines() = std::make_shared<const LateEngines>(std::move(engines));
}

QCoro::Task<void> musicStep(Run& run) {
    // Every run: the music file given, or none, whatever the project had.
    if (run.in.music)
        run.project.music = testMusic(absoluteFileUrl(*run.in.music));
    else
        run.project.music.reset();
    co_return;
}

QCoro::Task<void> autoColorStep(Run& run) {
    if (!run.in.has("--cor-auto")) co_return;
    auto job = [measure = lateEngines().autoColor, copy = run.project] { return measure(copy); };
    std::optional<ColorAdjust> color = co_await onWorker(std::move(job));
    // An unmeasurable video removes any colour the project had.
    run.project.color = color;
    run.print(std::vector<std::string>{"cor automática:", color ? colorReport(*color) : "-"});
}

QCoro::Task<void> musicVolumeStep(Run& run) {
    if (!run.in.has("--volume-auto") || !run.in.music) co_return;
    const auto levels = lateEngines().levels;

    // The project's own files one after another; one that gives no levels adds none.
    std::vector<std::filesystem::path> files;
    for (const Url& f : run.project.files())
        if (f.isFile()) files.emplace_back(f.path());
    auto voiceJob = [levels, files] {
        std::vector<float> voice;
        for (const auto& file : files) {
            try {
                const std::vector<float> more = levels(file);
                voice.insert(voice.end(), more.begin(), more.end());
            } catch (const std::exception&) {
                // no sound there: it adds nothing
            }
        }
        return voice;
    };
    const std::vector<float> voice = co_await onWorker(std::move(voiceJob));

    // The music's own errors end the run.
    auto musicJob = [levels, file = *run.in.music] { return levels(file); };
    const std::vector<float> music = co_await onWorker(std::move(musicJob));

    const double volume = autoVolume(music, voice);
    if (!run.project.music) run.project.music = testMusic(absoluteFileUrl(*run.in.music));
    run.project.music->volume = volume;
    run.print(format("volume automático da música: %.0f%%", volume * 100));
}

}  // namespace tovik::featurerun
