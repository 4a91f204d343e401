// Template files in the "Modelos" folder, the recent-project list, and the
// two file operations of the start screen: duplicate and rename.
#include "document/json_coding.h"
#include "editor/editor.h"
#include "editor/feature_answer.h"
#include "editor/project_files.h"
#include "editor/templates.h"

#include "document/template.h"
#include "document/unicode_text.h"
#include "editor/atomic_file.h"
#include "editor/file_names.h"
#include "editor/local_media.h"
#include "editor/reported.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace tovik {

namespace {

bool isLineBreak(char32_t c) {
    return c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Trims white space at both ends (line breaks too, unless `keepLineBreaks`),
// then turns every "/" and ":" into "-"; finally cleaned to one path component.
std::string typedName(std::string_view typed, bool keepLineBreaks) {
    std::u32string text = unicode::decode(typed);
    // With `keepLineBreaks`, a line break at either end stops the trimming: " \n a " becomes "\n
    // a". Without it, the same text becomes "a".
    auto blank = [&](char32_t c) { return unicode::isWhiteSpace(c) && !(keepLineBreaks && isLineBreak(c)); };
    size_t first = 0, last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    // A text of blanks ends with `first` equal to `last` and becomes empty; the callers test for
    // an empty name.
    text = text.substr(first, last - first);
    // Done before cleaning, so the parts on both sides of a slash survive: "Aula 3/4: fim" becomes
    // "Aula 3-4- fim".
    for (auto& c : text)
        if (c == U'/' || c == U':') c = U'-';
    // What is left only loses control characters and backslashes here.
    return cleanFileName(unicode::encode(text), "");
}

bool taken(const std::filesystem::path& path) {
    std::error_code ignored;
    // symlink_status does not follow links, so a link whose target is gone still counts as taken.
    // A status that cannot be read counts as free, which leaves the later write or move to report
    // the failure.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

bool isProjectFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    return extension == std::string(".") + ProjectFiles::projectExtension ||
           extension == std::string(".") + ProjectFiles::oldProjectExtension;
}

// Moves `from` to `to` unless something is there, in one step: no window
// between a check and the move lets another file be replaced.
void moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    // The kernel makes the test and the move together and answers EEXIST when the target name is
    // in use.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // File systems without RENAME_NOREPLACE: link() refuses a taken name.
        if (::link(from.c_str(), to.c_str()) == 0) {
            // For a moment the file has both names. If the old one cannot be removed, the new one
            // is taken away again so that the project keeps a single name. The error is saved
            // first because the second unlink may overwrite errno.
            if (::unlink(from.c_str()) == 0) return;
            error = errno;
            ::unlink(to.c_str());
        } else {
            error = errno;
        }
    }
    // Reached by either route, since link() reports a taken name with EEXIST as well.
    if (error == EEXIST) throw TovikError("Já existe um projeto com esse nome", to.string());
    throw TovikError("Não deu para mudar o nome do projeto.", from.string() + ": " + std::strerror(error));
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    // Compares the files themselves, so two paths that reach one file through a link are the same.
    // When the system cannot tell, for instance because both are missing, the normalised paths are
    // compared as text.
    bool same = std::filesystem::equivalent(a, b, error);
    return error ? a.lexically_normal() == b.lexically_normal() : same;
}

}  // namespace

std::filesystem::path Templates::templatesFolder() {
    // Worked out on the first call and kept for the life of the process; a later change of the
    // projects folder would not be noticed.
    static const std::filesystem::path templates = ProjectFiles::folder() / "Modelos";
    return templates;
}

void Templates::saveTemplate(const std::string& name) {
    std::string clean = typedName(name, true);
    if (clean.empty()) return;
    try {
        std::error_code made;
        std::filesystem::create_directories(templatesFolder(), made);
        // The error code is tested rather than the return value, because create_directories also
        // returns false when the folder already exists.
        if (made) throw TovikError("Não deu para criar a pasta Modelos.", made.message());
        writeAtomically(templatesFolder() / (clean + "." + templateExtension), encode(Template(editor_.project())));
    } catch (const std::exception& e) {
        editor_.setError(reported(e));
        return;
    }
    editor_.setNotice("Modelo \"" + clean + "\" guardado");
}

std::vector<std::filesystem::path> Templates::files() {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // A folder that is missing or unreadable sets `error` and the loop never starts, giving an
    // empty list. An error midway ends the loop with what was found so far.
    std::filesystem::directory_iterator it(templatesFolder(), error), end;
    for (; !error && it != end; it.increment(error))
        if (it->path().extension() == std::string(".") + templateExtension) found.push_back(it->path());
    // Byte order of UTF-8 is code point order: "Bb" before "aa".
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.filename().string() < b.filename().string();
    });
    return found;
}

void Templates::applyTemplate(const std::filesystem::path& file) {
    Template chosen;
    try {
        // Reading, decoding and the media test all finish before the project is touched, so a bad
        // file leaves only an error message.
        chosen = decode<Template>(readWholeFile(file));
        requireLocalMedia(chosen);  // a shared template must not point off this computer
    } catch (const std::exception& e) {
        editor_.setError(std::string("Não deu para ler o modelo: ") + reported(e));
        return;
    }
    // The template is tried on a copy. If the copy comes out equal, there is no undo step and no
    // notice.
    Project next = editor_.project();
    chosen.apply(next);
    if (next == editor_.project()) return;
    editor_.change([&](Project& p) { p = std::move(next); });
    editor_.setNotice("Modelo aplicado (Ctrl+Z desfaz)");
}

void Templates::newFromTemplate(const std::filesystem::path& file) {
    Shell::FileTypes types;
    types.movies = true;
    // `file` is captured by value because the answer comes after this method may have returned. A
    // cancelled choice leaves any earlier pending template as it was. The pending template is set
    // before load, as the loader is what takes it.
    auto chosen = [file](Templates& t, ChosenPath video) {
        if (!video || video->empty()) return;
        t.pendingTemplate = Url::file(std::filesystem::absolute(file).lexically_normal().string());
        t.editor_.files().load(Url::file(std::filesystem::absolute(*video).lexically_normal().string()));
    };
    editor_.shell().chooseFile("Escolha o vídeo para o modelo \"" + file.stem().string() + "\"", types,
                               answerTo<ChosenPath>(*this, chosen));
}

std::vector<ProjectFiles::Recent> ProjectFiles::recents() {
    std::vector<Recent> found;
    std::error_code error;
    std::filesystem::directory_iterator it(folder(), error), end;
    for (; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        // is_regular_file follows links, so links need a test of their own to be left out.
        if (!isProjectFile(it->path()) || !it->is_regular_file(ignored) || it->is_symlink(ignored)) continue;
        // A file whose date cannot be read keeps the earliest possible time and sorts to the end
        // of the list.
        Recent recent{it->path(), TimePoint::min()};
        auto written = std::filesystem::last_write_time(it->path(), ignored);
        if (!ignored)
            recent.date = std::chrono::time_point_cast<TimePoint::duration>(std::chrono::file_clock::to_sys(written));
        found.push_back(std::move(recent));
    }
    std::sort(found.begin(), found.end(), [](const Recent& a, const Recent& b) {
        // Newest first; equal dates fall back to the file name, so the order does not vary with
        // the folder's listing.
        return a.date != b.date ? a.date > b.date : a.url.filename() < b.url.filename();
    });
    return found;
}

std::filesystem::path ProjectFiles::duplicateProject(const std::filesystem::path& file) {
    const std::filesystem::path dir = file.parent_path();
    const std::string base = file.stem().string() + " cópia";
    const std::string extension = file.extension().string();
    // Read once before the search for a name, so an unreadable project fails at once and each
    // attempt writes the same bytes.
    const std::string bytes = readWholeFile(file);
    for (int n = 1; n < 10000; ++n) {
        // "Aula" gives "Aula cópia", then "Aula cópia 2", "Aula cópia 3" and so on, with the
        // original extension.
        std::filesystem::path candidate = dir / (n == 1 ? base + extension : base + " " + std::to_string(n) + extension);
        if (taken(candidate)) continue;
        try {
            writeAtomically(candidate, bytes, false);
            return candidate;
        } catch (const TovikError&) {
            // Looking again tells a name lost since the test from a real failure such as a full
            // disk, which is passed on instead of being retried.
            if (!taken(candidate)) throw;  // taken meanwhile: try the next number
        }
    }
    throw TovikError("Não deu para duplicar o projeto.", dir.string() + ": sem nome livre para " + base);
}

std::filesystem::path ProjectFiles::renameProject(const std::filesystem::path& file, const std::string& name) {
    std::string clean = typedName(name, false);
    if (clean.empty()) throw TovikError("Escreva um nome");
    const std::filesystem::path from = file.lexically_normal();
    const std::filesystem::path to = from.parent_path() / (clean + from.extension().string());
    // Must come before the test for a taken name, or the project would be refused because of its
    // own file.
    if (to == from) return file;
    // An open window would go on writing to the old name and bring it back.
    for (const auto& editor : Editor::live()) {
        // Compared with sameFile, so a window that opened the project through another path also
        // blocks the renaming.
        if (editor->files().fileURL() && sameFile(editor->files().fileURL()->path(), from))
            throw TovikError("Esse projeto está aberto numa janela: feche-o antes de mudar o nome", from.string());
    }
    // Gives the usual case a clear answer early; moveWithoutReplacing still covers a file that
    // appears after this test.
    if (taken(to)) throw TovikError("Já existe um projeto com esse nome", to.string());
    moveWithoutReplacing(from, to);
    return to;
}

}  // namespace tovik

namespace tovik {

// Turns exceptions from duplicateProject into the editor's error message; the new path is not
// passed on.
void ProjectFiles::duplicate(const std::filesystem::path& file) {
    try {
        duplicateProject(file);
    } catch (const std::exception& e) {
        editor_.setError(reported(e));
    }
}

void ProjectFiles::rename(const std::filesystem::path& file, const std::string& name) {
    try {
        renameProject(file, name);
    } catch (const std::exception& e) {
        editor_.setError(reported(e));
    }
}

}  // namespace tovik
