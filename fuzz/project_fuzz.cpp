// A project file as the editor opens it: the JSON read into a Project, then
// the loader's checks (local media only, a video present). A project that
// opens must save, and what it saves must read back as the same project.
#include "harnesses.h"

#include "document/json_coding.h"
#include "document/project.h"
#include "document/tovik_error.h"
#include "editor/local_media.h"

#include <string>

namespace tovik::fuzz {

int fuzzProject(const uint8_t* data, size_t size) {
    Project project;
    try {
        project = decode<Project>(text(data, size));
        requireLocalMedia(project);
    } catch (const TovikError&) {
        return 0;
    }
    if (!project.source) return 0;  // refused by the loader
    (void)project.files();
    (void)project.duration();
    std::string saved = encode(project);
    require(decode<Project>(saved) == project, "a saved project reads back the same");
    return 0;
}

}  // namespace tovik::fuzz
