#pragma once
// What the user sees of the project besides its file: the preview build,
// clip thumbnails, film strips, the measured levels, silence bands, still
// frames and the object-removed copies shown in place of their files. The
// commit point starts one refresh per commit.
#include "editor/feature.h"

#include "compose/built_fwd.h"
#include "document/project.h"
#include "document/url.h"
#include "editor/editor_types.h"
#include "platform/image/image.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tovik {

class Previews : public Feature {
    Q_OBJECT

public:
    using Feature::Feature;
    using UrlMap = std::map<Url, Url, Project::FileOrder>;
    using Levels = std::map<Url, std::vector<float>, Project::FileOrder>;
    using Strips = std::map<Url, Strip, Project::FileOrder>;
    using Durations = std::map<Url, double, Project::FileOrder>;
    using ProjectRef = std::shared_ptr<const Project>;

    // The refresh of one commit: the build, the removal copies, thumbnails,
    // strips and the music's levels, one after the other. It holds the
    // editor weakly across its waits, so a closed window's editor goes at
    // once and its late results go nowhere.
    void refresh(ProjectRef p);

    // "<displayed file path>#<start × 10, truncated>".
    std::string thumbKey(const Clip& clip, const Project& p) const;
    // Timeline spans the silences take, from the measured levels.
    std::vector<std::pair<double, double>> silenceBands() const;
    // A still frame of `clip` (the clip under the playhead when none) at the
    // middle of its source range, at most 1920 × 1920.
    QCoro::Task<std::optional<Image>> quadro(std::optional<Clip> clip);
    // The file to show for a media file: its object-removed copy when ready.
    Url visto(const Url& file) const;
    // Replaces `vistos` when the project's removal copies differ from it.
    void verRemendados(const Project& p);

    const std::shared_ptr<const Composer::Built>& preview() const { return preview_; }
    // The last build started has not ended yet (shown, dropped or failed).
    bool building() const { return buildsEnded_ < buildsStarted_; }
    void setPreview(std::shared_ptr<const Composer::Built> v);
    const Levels& levels() const { return levels_; }
    void setLevels(Levels v);
    void setLevel(const Url& file, std::vector<float> values);
    void removeLevel(const Url& file);
    const std::map<std::string, Image>& thumbs() const { return thumbs_; }
    void setThumb(const std::string& key, Image image);
    const Strips& strips() const { return strips_; }
    void setStrip(const Url& file, Strip strip);
    const UrlMap& vistos() const { return vistos_; }
    void setVistos(UrlMap v);
    bool showSilence() const { return showSilence_; }
    void setShowSilence(bool v);

    // Plain state: the files whose strips are being made, and the measured
    // lengths of the media files.
    std::set<Url, Project::FileOrder> stripping;
    Durations durations;

signals:
    void previewChanged();
    void levelsChanged();
    void thumbsChanged();
    void stripsChanged();
    void vistosChanged();
    void showSilenceChanged();

private:
    static QCoro::Task<> refreshing(std::weak_ptr<Editor> editor, ProjectRef p);
    static QCoro::Task<> rebuild(std::weak_ptr<Editor> editor, ProjectRef p);
    static QCoro::Task<> loadThumbs(std::weak_ptr<Editor> editor, ProjectRef p);
    static QCoro::Task<> loadStrips(std::weak_ptr<Editor> editor, ProjectRef p);
    static QCoro::Task<> loadMusicLevels(std::weak_ptr<Editor> editor, ProjectRef p);
    // Shows what the preview build could not draw as a notice, once per list.
    void tellNotDrawn(const Composer::Built& built);

    std::vector<std::string> notDrawnTold_;
    std::uint64_t buildsStarted_ = 0;
    std::uint64_t buildShown_ = 0;
    std::uint64_t buildsEnded_ = 0;
    std::shared_ptr<const Composer::Built> preview_;
    Levels levels_;
    std::map<std::string, Image> thumbs_;
    Strips strips_;
    UrlMap vistos_;
    bool showSilence_ = false;
};

}  // namespace tovik
