#pragma once
// For the export tests: a shell whose panels answer what the test set and
// which records what it was asked and what it revealed, and a stand-in
// exporter that writes a small file, fails for chosen names and can be held
// at its start.
#include "document/tovik_error.h"
#include "editor/editor_fixture.h"
#include "editor/exports.h"

#include <condition_variable>

namespace tovik::testing {

class ScriptedShell : public HeadlessShell {
public:
    struct SaveAsk {
        fs::path folder;
        std::string proposed;
        FileTypes types;
    };
    std::optional<fs::path> saveAnswer;  // nothing: cancelled
    std::optional<fs::path> folderAnswer;
    std::optional<std::string> textAnswer;

    std::vector<SaveAsk> saves;
    std::vector<std::string> folderPrompts;
    std::vector<std::string> textInitials;
    std::vector<std::vector<fs::path>> reveals;

    void chooseFolder(const std::string&, const std::string& prompt,
                      ShellAnswer<std::optional<fs::path>> answer) override {
        folderPrompts.push_back(prompt);
        answer(folderAnswer);
    }
    void chooseSaveFile(const fs::path& folder, const std::string& proposed, const FileTypes& types,
                        ShellAnswer<std::optional<fs::path>> answer) override {
        saves.push_back({folder, proposed, types});
        answer(saveAnswer);
    }
    void askText(const std::string&, const std::string&, const std::string& initial, const std::string&,
                 ShellAnswer<std::optional<std::string>> answer) override {
        textInitials.push_back(initial);
        answer(textAnswer);
    }
    void reveal(const std::vector<fs::path>& files) override { reveals.push_back(files); }
};

// Writes "<file name>" into the target, or throws for names in `failing`.
// With `hold` set, each job waits at its start until `release()`.
class StandInExporter {
public:
    std::set<std::string> failing;

    Exports::Exporter function() {
        return [state = state_](const ExportJob& job, const ProgressFn& progress) {
            std::string name = job.url.lastComponent();
            {
                std::unique_lock lock(state->mutex);
                state->started.push_back(name);
                state->ranges.push_back(job.range);
                state->wake.wait(lock, [&] { return !state->hold; });
            }
            if (progress) progress({{}, 0.5});
            if (state->failing.count(name)) throw TovikError("Não deu para exportar", "stand-in failure");
            writeText(job.url.path(), name);
        };
    }
    void setFailing(std::set<std::string> names) {
        std::lock_guard lock(state_->mutex);
        state_->failing = std::move(names);
    }
    void hold() {
        std::lock_guard lock(state_->mutex);
        state_->hold = true;
    }
    void release() {
        {
            std::lock_guard lock(state_->mutex);
            state_->hold = false;
        }
        state_->wake.notify_all();
    }
    std::vector<std::string> started() const {
        std::lock_guard lock(state_->mutex);
        return state_->started;
    }
    std::vector<std::optional<std::pair<double, double>>> ranges() const {
        std::lock_guard lock(state_->mutex);
        return state_->ranges;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        bool hold = false;
        std::set<std::string> failing;
        std::vector<std::string> started;
        std::vector<std::optional<std::pair<double, double>>> ranges;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class ExportTest : public EditorTest {
protected:
    void TearDown() override {
        exporter.release();
        for (auto& e : editors_) spinUntil([&] { return !e->exports().exporting(); }, 30000);
        EditorTest::TearDown();
    }

    // An editor with the scripted shell and the stand-in exporter.
    Editor& makeExporting() {
        EditorServices s = services();
        s.shell = shell;
        Editor& e = make(s);
        e.exports().exporter = exporter.function();
        return e;
    }
    Url target(const std::string& name) const { return Url::file((folder_ / name).string()); }
    static bool idle(const Editor& e) { return !e.exports().exporting(); }

    std::shared_ptr<ScriptedShell> shell = std::make_shared<ScriptedShell>();
    StandInExporter exporter;
};

}  // namespace tovik::testing
