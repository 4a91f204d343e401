#pragma once
// What the Editor asks of the world around it, each behind a small interface
// so that the Editor runs without widgets: the window side (panels, alerts,
// the file manager), the preview player, the media files, and the services of
// subsystems that are not here yet. Headless runs get honest defaults: panels
// answer "cancelled" at once, the player shows nothing, absent services do
// nothing or say so.
#include "compose/built_fwd.h"
#include "document/geometry.h"
#include "document/project.h"
#include "document/silence_levels.h"
#include "platform/image/image.h"
#include "platform/media/pixel_size.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

class Clock;
class Defaults;
namespace online {
class Atualizacao;
class Conta;
}

// What a panel or an alert answers: a function that takes the answer.
template <class T>
using ShellAnswer = std::function<void(T)>;

// The window's side of the Editor: panels, alerts and the file manager. All
// calls come on the main thread and return at once: the window shows its
// panels window-modally and never runs an event loop inside an Editor call.
// Answers come on the main thread, exactly once: at once (headless and test
// shells) or later, when the user closes the dialog (the window). A command
// continues in its answer, holding its editor weakly (the window may close
// meanwhile).
class Shell {
public:
    template <class T>
    using ShellAnswer = tovik::ShellAnswer<T>;

    // What an open or save panel accepts.
    struct FileTypes {
        bool movies = false;
        bool pictures = false;
        bool audio = false;
        std::vector<std::string> extensions;  // without the dot, e.g. "darivuvazar"

        // What the export panels offer.
        static FileTypes movie() { return {.movies = true, .extensions = {"mp4"}}; }
    };

    virtual ~Shell() = default;
    // Nothing, or no files, when the user cancels.
    virtual void chooseFile(const std::string& title, const FileTypes& types,
                            ShellAnswer<std::optional<std::filesystem::path>> answer) = 0;
    virtual void chooseFiles(const std::string& title, const FileTypes& types,
                             ShellAnswer<std::vector<std::filesystem::path>> answer) = 0;
    // `prompt` labels the button that picks the folder; an empty title
    // leaves the prompt as the panel's title too.
    virtual void chooseFolder(const std::string& title, const std::string& prompt,
                              ShellAnswer<std::optional<std::filesystem::path>> answer) = 0;
    virtual void chooseSaveFile(const std::filesystem::path& folder, const std::string& proposedName,
                                const FileTypes& types, ShellAnswer<std::optional<std::filesystem::path>> answer) = 0;
    // A sentence when the chosen file may not be written (the project reads
    // it), nothing when it may.
    using SaveRefusal = std::function<std::optional<std::string>(const std::filesystem::path&)>;
    // The same panel, which refuses such a file before it asks whether to
    // replace it, and stays open for another name. A shell without a panel
    // of its own checks nothing: the caller still refuses after the answer.
    virtual void chooseCheckedSaveFile(const std::filesystem::path& folder, const std::string& proposedName,
                                       const FileTypes& types, SaveRefusal /*refused*/,
                                       ShellAnswer<std::optional<std::filesystem::path>> answer) {
        chooseSaveFile(folder, proposedName, types, std::move(answer));
    }
    // True when the user confirms.
    virtual void confirm(const std::string& title, const std::string& message, const std::string& action,
                         ShellAnswer<bool> answer) = 0;
    // An alert with one text field, filled with `initial`: the text as typed
    // when the user presses `action`, nothing on cancel. A shell without
    // such an alert answers cancelled.
    virtual void askText(const std::string& /*title*/, const std::string& /*message*/,
                         const std::string& /*initial*/, const std::string& /*action*/,
                         ShellAnswer<std::optional<std::string>> answer) {
        answer(std::nullopt);
    }
    // Shows the files in the desktop's file manager.
    virtual void reveal(const std::vector<std::filesystem::path>& files) = 0;
    // The window that shows the Editor, held weakly: false once it is gone.
    virtual bool hasWindow() const = 0;
    virtual void closeWindow() = 0;
    // Ends the editing of any text field of the window.
    virtual void endTextEditing() = 0;
};

// No window: every panel is cancelled at once, nothing is confirmed or shown.
class HeadlessShell : public Shell {
public:
    void chooseFile(const std::string&, const FileTypes&,
                    ShellAnswer<std::optional<std::filesystem::path>> answer) override {
        answer(std::nullopt);
    }
    void chooseFiles(const std::string&, const FileTypes&,
                     ShellAnswer<std::vector<std::filesystem::path>> answer) override {
        answer({});
    }
    void chooseFolder(const std::string&, const std::string&,
                      ShellAnswer<std::optional<std::filesystem::path>> answer) override {
        answer(std::nullopt);
    }
    void chooseSaveFile(const std::filesystem::path&, const std::string&, const FileTypes&,
                        ShellAnswer<std::optional<std::filesystem::path>> answer) override {
        answer(std::nullopt);
    }
    void confirm(const std::string&, const std::string&, const std::string&, ShellAnswer<bool> answer) override {
        answer(false);
    }
    void reveal(const std::vector<std::filesystem::path>&) override {}
    bool hasWindow() const override { return false; }
    void closeWindow() override {}
    void endTextEditing() override {}
};

// The preview player. The window's player draws the build with the renderer
// and plays its sound; all calls come on the main thread.
class Player {
public:
    virtual ~Player() = default;
    // Plays `built` from now on (nothing: no item). The player starts paused
    // on a new item.
    virtual void replaceItem(std::shared_ptr<const Composer::Built> built) = 0;
    virtual bool hasItem() const = 0;
    // Zero tolerance: the frame at exactly `seconds` of the timeline.
    virtual void seek(double seconds) = 0;
    virtual double currentTime() const = 0;
    virtual double rate() const = 0;
    virtual void setRate(double rate) = 0;  // 0 pauses; negative plays backwards
    // Whether the current item can play at a negative rate.
    virtual bool canPlayReverse() const = 0;
    void play() { setRate(1); }
    void pause() { setRate(0); }
    virtual bool muted() const = 0;
    virtual void setMuted(bool muted) = 0;
    // The time reached, on the main thread: at once after every seek and
    // every change of rate (paused or playing, so the time shown never lags
    // the picture), and about 30 times a second while playing. One observer;
    // a new one replaces the old.
    virtual void observeTime(std::function<void(double)> observer) = 0;
};

// A player with no picture and no sound: it keeps its item, position and
// rate, but its time never moves by itself. Headless runs and tests.
class SilentPlayer : public Player {
public:
    void replaceItem(std::shared_ptr<const Composer::Built> built) override {
        item_ = std::move(built);
        if (rate_ != 0) setRate(0);
    }
    bool hasItem() const override { return item_ != nullptr; }
    const std::shared_ptr<const Composer::Built>& item() const { return item_; }
    void seek(double seconds) override {
        time_ = seconds;
        seeks_.push_back(seconds);
        if (observer_) observer_(time_);
    }
    double currentTime() const override { return time_; }
    const std::vector<double>& seeks() const { return seeks_; }
    double rate() const override { return rate_; }
    void setRate(double rate) override {
        if (rate == rate_) return;
        rate_ = rate;
        if (observer_) observer_(time_);
    }
    bool canPlayReverse() const override { return item_ && reversible; }
    bool reversible = false;  // what a test says its item can do
    bool muted() const override { return muted_; }
    void setMuted(bool muted) override { muted_ = muted; }
    void observeTime(std::function<void(double)> observer) override { observer_ = std::move(observer); }

private:
    std::shared_ptr<const Composer::Built> item_;
    double time_ = 0;
    double rate_ = 0;
    bool muted_ = false;
    std::vector<double> seeks_;
    std::function<void(double)> observer_;
};

// The media files as the Editor reads them: lengths, upright sizes, audio
// levels and single frames. Every call blocks and runs on a worker thread;
// implementations share no state between calls.
class MediaAccess {
public:
    // Frames of one file, upright and fitted in a box; one thread at a time.
    class Frames {
    public:
        virtual ~Frames() = default;
        // The frame shown at `seconds`, or nothing when it cannot be made.
        virtual std::optional<Image> at(double seconds) = 0;
    };

    virtual ~MediaAccess() = default;
    // Length in seconds. Throws TovikError.
    virtual double duration(const std::filesystem::path& file) const = 0;
    // Length of a video a project can be made of. Throws TovikError saying
    // why not when the file is a picture or has no picture or no length.
    virtual double videoDuration(const std::filesystem::path& file) const { return duration(file); }
    // Where the file's data ends when that is clearly before the length it
    // states (a copy cut short, a recording still being written); nothing
    // when it is whole or that cannot be told. Throws TovikError.
    virtual std::optional<double> readableEnd(const std::filesystem::path&) const { return std::nullopt; }
    // The first video track's size turned upright; nothing without video or
    // when the file does not read.
    virtual std::optional<Size> uprightSize(const std::filesystem::path& file) const = 0;
    // 20 ms levels in dB of the first audio track, with the voice
    // detector's judgement of each. Throws TovikError.
    virtual Silence::Sound sound(const std::filesystem::path& file) const = 0;
    // The levels alone (music, which no pause cut reads). Throws TovikError.
    virtual std::vector<float> levels(const std::filesystem::path& file) const = 0;
    // Throws TovikError when the file does not open as a video.
    virtual std::unique_ptr<Frames> frames(const std::filesystem::path& file, media::PixelSize box) const = 0;
};

// FFmpeg through platform/media, levels through the audio engine.
class StandardMedia : public MediaAccess {
public:
    double duration(const std::filesystem::path& file) const override;
    double videoDuration(const std::filesystem::path& file) const override;
    std::optional<double> readableEnd(const std::filesystem::path& file) const override;
    std::optional<Size> uprightSize(const std::filesystem::path& file) const override;
    Silence::Sound sound(const std::filesystem::path& file) const override;
    std::vector<float> levels(const std::filesystem::path& file) const override;
    std::unique_ptr<Frames> frames(const std::filesystem::path& file, media::PixelSize box) const override;
};

// Object removal: the object-removed copy of each media file of a project
// that has one ready. No removal engine is built yet, so the standard answer
// is none and the previews show the files themselves.
using RemovedCopies = std::map<Url, Url, Project::FileOrder>;
class ObjectRemovals {
public:
    virtual ~ObjectRemovals() = default;
    virtual RemovedCopies copies(const Project& project) const = 0;
};
class NoObjectRemovals : public ObjectRemovals {
public:
    RemovedCopies copies(const Project&) const override { return {}; }
};
// The copies the removal cache already holds for each file's usable removals.
std::shared_ptr<const ObjectRemovals> cachedRemovalCopies();

namespace capture {
class Devices;
}

// What one Editor is made with. `standard()` is the real world on the system
// clock; tests swap single members.
struct EditorServices {
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Shell> shell;
    std::shared_ptr<Player> player;
    std::shared_ptr<Defaults> defaults;
    std::shared_ptr<const MediaAccess> media;
    std::shared_ptr<const ObjectRemovals> removals;
    // The preview build; blocking, called on a worker thread.
    std::function<Composer::Built(const Project&)> build;
    // The user's ready-made edits file ("modelos.json").
    std::filesystem::path modelosFile;
    // The saved reference analyses ("referencias.json").
    std::filesystem::path referenciasFile;
    // Cameras and microphones (voice-over, recorder); none: the system's.
    std::shared_ptr<const capture::Devices> devices;
    // The account on the maker's backend; none counts as signed out.
    std::shared_ptr<online::Conta> conta;
    // The application's updater; none: no update banner.
    std::shared_ptr<online::Atualizacao> atualizacao;

    static EditorServices standard();
};

}  // namespace tovik
