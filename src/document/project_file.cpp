#include "document/project_file.h"

#include "document/json_coding.h"
#include "document/project.h"
#include "document/project_limits.h"
#include "document/tovik_error.h"
#include "document/url_fields.h"

#include <string>
#include <string_view>

#include <utility>

namespace tovik {

namespace {

// A relative reference to `path`, escaped as a file URL's path is, a colon
// too, so that it never reads as a scheme.
Url relativeReference(const std::string& path) {
    std::string text = Url::file("/" + path).text().substr(std::string_view("file:///").size());
    for (std::size_t at = text.find(':'); at != std::string::npos; at = text.find(':', at)) text.replace(at, 1, "%3A");
    return *Url::parse(text);
}

// A reference without a scheme, host or leading slash.
bool isRelative(const Url& url) {
    const std::string& text = url.text();
    if (text.empty() || text.front() == '/') return false;
    const auto colon = text.find(':');
    return colon == std::string::npos || colon > text.find_first_of("/?#");
}

// The decoded path of a relative reference.
std::string relativePath(const Url& url) {
    const std::string& text = url.text();
    const auto parsed = Url::parse("file:" + text.substr(0, text.find_first_of("?#")));
    return parsed ? parsed->path() : std::string();
}

// Every file URL of `value` inside `folder` made relative to it.
template <class T>
void relativeIn(T& value, const std::filesystem::path& folder) {
    if (!folder.is_absolute()) return;
    const std::filesystem::path base = folder.lexically_normal();
    auto visit = [&](Url& url) {
        if (!url.isFile()) return;
        const std::filesystem::path path = std::filesystem::path(url.path()).lexically_normal();
        if (!path.is_absolute()) return;
        const std::filesystem::path inside = path.lexically_relative(base);
        if (inside.empty() || inside == "." || *inside.begin() == "..") return;
        url = relativeReference(inside.generic_string());
    };
    eachUrl(value, visit);
}

// The text of a list, element by element, each with its URLs made relative.
template <class T>
void appendList(std::string& out, const std::vector<T>& list, const std::filesystem::path& folder) {
    out += '[';
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += ',';
        T element = list[i];
        relativeIn(element, folder);
        out += jsonText(toJson(element));
    }
    out += ']';
}

bool isLongList(std::string_view key) {
    return key == "clips" || key == "words" || key == "overlays" || key == "markers";
}

}  // namespace

void relativeMedia(Project& p, const std::filesystem::path& folder) { relativeIn(p, folder); }

void resolveMedia(Project& p, const std::filesystem::path& folder) {
    if (!folder.is_absolute()) return;
    auto visit = [&](Url& url) {
        if (isRelative(url)) url = Url::file((folder / relativePath(url)).lexically_normal().string());
    };
    eachUrl(p, visit);
}

std::string projectFileText(const Project& original, const std::filesystem::path& file) {
    // The long lists are written element by element into the text: the whole
    // project as one JSON value, beside a copy of it, held several times the
    // text (a transcript of 200,000 words, a hundred megabytes and more).
    Project shell;
    std::apply(
        [&](const auto&... f) {
            ((isLongList(f.key) ? void() : void(shell.*(f.member) = original.*(f.member))), ...);
        },
        Project::fields());
    if (original.markers) shell.markers.emplace();
    const std::filesystem::path folder = file.parent_path();
    relativeIn(shell, folder);
    Json json = toJson(shell);
    std::string out = "{\"version\":" + std::to_string(Project::currentVersion);
    for (const auto& item : json.items()) {
        if (item.key() == "version") continue;  // first, as the record lists it
        out += ',' + Json(item.key()).dump() + ':';
        if (item.key() == "clips") appendList(out, original.clips, folder);
        else if (item.key() == "words") appendList(out, original.words, folder);
        else if (item.key() == "overlays") appendList(out, original.overlays, folder);
        else if (item.key() == "markers") appendList(out, *original.markers, folder);
        else out += jsonText(item.value());
    }
    out += '}';
    return out;
}

Project readProjectFile(std::string_view text, const std::filesystem::path& file) {
    if (text.size() > kProjectFileMaxBytes)
        throw TovikError("O arquivo do projeto é grande demais: passa de 64 MB.",
                         "arquivo de projeto de " + std::to_string(text.size()) + " bytes");
    Json json = parseJsonText(text);
    upgradeProject(json);
    // The counts first: a file of a million words would take far more memory
    // decoded than parsed.
    if (json.is_object()) {
        auto count = [&](const char* key) -> std::size_t {
            auto found = json.find(key);
            return found != json.end() && found->is_array() ? found->size() : 0;
        };
        checkProjectCounts(count("words"), count("clips"), count("overlays"), count("markers"));
    }
    Project project = fromJson<Project>(json);
    checkProjectBounds(project);
    resolveMedia(project, file.parent_path());
    return project;
}

const ProjectUpgrades& projectUpgrades() {
    // Versions up to 25 share one format: no step yet. A change to the format
    // raises Project::currentVersion and adds the step from the version before.
    static const ProjectUpgrades steps;
    return steps;
}

void upgradeProject(Json& file, const ProjectUpgrades& steps) {
    if (!file.is_object()) return;  // decoding reports what is wrong
    auto found = file.find("version");
    if (found == file.end() || !found->is_number()) return;
    const double read = found->get<double>();
    if (!(read >= 0 && read < Project::currentVersion) || read != static_cast<int>(read)) return;
    for (int v = static_cast<int>(read); v < Project::currentVersion; ++v)
        if (auto step = steps.find(v); step != steps.end()) step->second(file);
    file["version"] = Project::currentVersion;
}

}  // namespace tovik
