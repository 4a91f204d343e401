// The export commands: each asks the shell for a target, builds one or more
// jobs on copies of the project and hands them to the export queue. Only the
// SubRip captions are written at once. Also the file-name rules every export
// shares.
#include "editor/agent.h"
#include "editor/editor.h"

#include "document/enum_table.h"
#include "document/tovik_error.h"
#include "document/unicode_text.h"
#include "editor/atomic_file.h"
#include "editor/reported.h"

#include <algorithm>
#include <cmath>

namespace tovik {

namespace {

const Shell::FileTypes kAudio{.audio = true, .extensions = {"m4a"}};
const Shell::FileTypes kSubRip{.extensions = {"srt"}};

std::string baseName(const Url& url) { return std::filesystem::path(url.lastComponent()).stem().string(); }

Url inFolder(const std::filesystem::path& folder, const std::string& name) {
    return Url::file((folder / name).string());
}

}  // namespace

std::string Editor::safe(std::string_view text) {
    std::u32string chars = unicode::decode(text);
    for (auto& c : chars) {
        switch (c) {
            case U'/': case U':': case U'\\': case U'?': case U'*': case U'"': case U'<': case U'>': case U'|':
                c = U'-';
                break;
            default: break;
        }
    }
    std::u32string kept;
    int count = 0;
    for (auto g : unicode::graphemes(chars)) {
        if (count++ == 60) break;
        kept += g;
    }
    size_t first = kept.find_first_not_of(U" \t");
    if (first == std::u32string::npos) return "";
    size_t last = kept.find_last_not_of(U" \t");
    return unicode::encode(std::u32string_view(kept).substr(first, last - first + 1));
}

std::string Editor::sourceBaseName() const { return project().source ? baseName(*project().source) : ""; }

std::string Editor::documentBaseName() const { return fileURL_ ? baseName(*fileURL_) : sourceBaseName(); }

std::string Editor::formatSuffix(std::optional<Format> format) {
    std::string raw(rawValue(format.value_or(Format::vertical)));
    std::replace(raw.begin(), raw.end(), ':', 'x');
    return raw;
}

void Editor::exportVideo() {
    if (!project().source) return;
    auto chosen = [](Editor& e, ChosenPath to) {
        if (!to) return;
        e.enqueue(e.project(), Url::file(to->string()), std::nullopt, e.agent().post(), false);
    };
    shell().chooseSaveFile(folder(), sourceBaseName() + "-" + formatSuffix(project().format) + ".mp4",
                           Shell::FileTypes::movie(), onAnswer<ChosenPath>(chosen));
}

void Editor::exportAll() {
    if (!project().source) return;
    auto chosen = [](Editor& e, ChosenPath folder) {
        if (!folder) return;
        std::string base = e.documentBaseName();
        for (Format format : {Format::vertical, Format::square, Format::portrait, Format::horizontal}) {
            Project copy = e.project();
            copy.format = format;
            e.enqueue(std::move(copy), inFolder(*folder, base + "-" + formatSuffix(format) + ".mp4"), std::nullopt,
                      std::nullopt, false);
        }
    };
    shell().chooseFolder("Exportar aqui", onAnswer<ChosenPath>(chosen));
}

void Editor::exportRange() {
    if (!project().source || !markIn_ || !markOut_ || std::abs(*markIn_ - *markOut_) <= 0.2) {
        setError("Marque a entrada (I) e a saída (O) antes");
        return;
    }
    double from = std::min(*markIn_, *markOut_), to = std::max(*markIn_, *markOut_);
    auto chosen = [from, to](Editor& e, ChosenPath target) {
        if (!target) return;
        e.enqueue(e.project(), Url::file(target->string()), std::pair{from, to - from}, std::nullopt, false);
    };
    shell().chooseSaveFile(folder(), documentBaseName() + "-trecho.mp4", Shell::FileTypes::movie(),
                           onAnswer<ChosenPath>(chosen));
}

void Editor::exportVisuals() {
    if (!project().source) return;
    auto chosen = [](Editor& e, ChosenPath folder) {
        if (!folder) return;
        std::string base = e.documentBaseName();
        for (size_t i = 0; i < visuals().size(); ++i) {
            Project copy = e.project();
            e.apply(int(i), copy);
            e.enqueue(std::move(copy), inFolder(*folder, base + " - " + visuals()[i].name + ".mp4"), std::nullopt,
                      std::nullopt, false);
        }
    };
    shell().chooseFolder("Exportar aqui", onAnswer<ChosenPath>(chosen));
}

void Editor::exportAudio() {
    if (!project().source) return;
    auto chosen = [](Editor& e, ChosenPath to) {
        if (!to) return;
        e.enqueue(e.project(), Url::file(to->string()), std::nullopt, std::nullopt, true);
    };
    shell().chooseSaveFile(folder(), documentBaseName() + ".m4a", kAudio, onAnswer<ChosenPath>(chosen));
}

void Editor::exportSRT() {
    if (!project().source || captions_.empty()) {
        setError("Gere as legendas antes");
        return;
    }
    auto chosen = [](Editor& e, ChosenPath to) {
        if (!to) return;
        try {
            writeAtomically(*to, e.project().srt());
        } catch (const std::exception& failure) {
            e.setError(reported(failure));
        }
    };
    shell().chooseSaveFile(folder(), sourceBaseName() + ".srt", kSubRip, onAnswer<ChosenPath>(chosen));
}

}  // namespace tovik
