// A template file as the editor applies it: read, checked for local media,
// then laid onto a short one-clip project.
#include "harnesses.h"

#include "document/json_coding.h"
#include "document/project.h"
#include "document/template.h"
#include "document/tovik_error.h"
#include "editor/local_media.h"

#include <string>

namespace tovik::fuzz {

int fuzzTemplate(const uint8_t* data, size_t size) {
    Template chosen;
    try {
        chosen = decode<Template>(text(data, size));
        requireLocalMedia(chosen);
    } catch (const TovikError&) {
        return 0;
    }
    require(decode<Template>(encode(chosen)) == chosen, "a saved template reads back the same");

    Project project;
    project.source = Url::file("/tmp/video.mp4");
    Clip clip;
    clip.end = 10;
    project.clips.push_back(clip);
    chosen.apply(project);
    (void)encode(project);  // what a template makes can be saved
    return 0;
}

}  // namespace tovik::fuzz
