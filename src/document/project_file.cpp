#include "document/project_file.h"

#include "document/json_coding.h"
#include "document/project.h"
#include "document/project_limits.h"
#include "document/tovik_error.h"

#include <string>

#include <utility>

namespace tovik {

std::string projectFileText(const Project& p) {
    Json json = toJson(p);
    if (json.contains("version")) {
        json["version"] = Project::currentVersion;
    } else {
        Json first = Json::object();  // keeps "version" the first key, as the record lists it
        first["version"] = Project::currentVersion;
        for (auto& item : json.items()) first[item.key()] = std::move(item.value());
        json = std::move(first);
    }
    return jsonText(json);
}

Project readProjectFile(std::string_view text) {
    if (text.size() > kProjectFileMaxBytes)
        throw TovikError("O arquivo do projeto é grande demais: passa de 64 MB.",
                         "project file of " + std::to_string(text.size()) + " bytes");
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
