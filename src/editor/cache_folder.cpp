// The cache folder: media derived from the projects' videos, which its
// producers can always make again. One command measures it and deletes the
// three kinds that grow the most.
//
// Subfolders and their producers: "voz" treated voice, "fundo" replaced
// backgrounds, "remocao" object removals (all three cleared); "chroma" keyed
// media, "reverso" reversed clips, "motion" motion renders, "DRAV Box" cloud
// box downloads (kept: slow or impossible to make again offline).
#include "editor/editor.h"
#include "editor/feature_answer.h"
#include "editor/project_files.h"

#include "editor/byte_count.h"
#include "platform/folders/folders.h"

#include <system_error>

namespace tovik {

namespace {

constexpr const char* cleared[] = {"voz", "fundo", "remocao"};

}  // namespace

std::filesystem::path ProjectFiles::cache() {
    static const std::filesystem::path folder = folders::cache();
    return folder;
}

std::uint64_t ProjectFiles::cacheSize() {
    std::uint64_t total = 0;
    std::error_code error;
    // Links are counted as themselves, never followed: a link to a home
    // folder must not make the cache look huge, nor be walked.
    std::filesystem::recursive_directory_iterator it(
        cache(), std::filesystem::directory_options::skip_permission_denied, error);
    for (std::filesystem::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        std::error_code unreadable;
        if (!it->is_regular_file(unreadable) || it->is_symlink(unreadable)) continue;
        auto size = it->file_size(unreadable);
        if (!unreadable) total += size;
    }
    return total;
}

void ProjectFiles::clearCache() {
    std::string message = "Voz tratada, fundos trocados e vídeos com objeto removido (" + byteCount(cacheSize()) +
                          "). Os projetos continuam iguais: o app refaz quando precisar, o que leva um tempo.";
    auto confirmed = [](ProjectFiles& f, bool yes) {
        if (!yes) return;
        for (const char* name : cleared) {
            std::error_code skipped;  // a missing or stubborn folder is no reason to stop
            std::filesystem::remove_all(cache() / name, skipped);
        }
        f.editor_.setNotice("Arquivos guardados limpos");
    };
    editor_.shell().confirm("Limpar os arquivos guardados?", message, "Limpar", answerTo<bool>(*this, confirmed));
}

}  // namespace tovik
