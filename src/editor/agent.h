#pragma once
// The chat agent and the AI commands: the AI's suggested clips and post, the
// chat with its log and its conversation, and the engines both run on. Every
// command runs through the core's `work`; a change lands on the project as it
// is when the answer arrives.
#include "document/checkup.h"
#include "document/json_fwd.h"
#include "document/project.h"
#include "editor/editor_types.h"
#include "editor/feature.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

struct AiEngines;  // ai_engines.h

class Agent : public Feature {
    Q_OBJECT

public:
    explicit Agent(Editor& editor);
    ~Agent() override;

    // --- AI commands (ai_cut_commands.cpp, ai_caption_commands.cpp, ai_text_commands.cpp,
    // ai_visual_commands.cpp) ---
    // Each runs as a long operation: the AI reads the project as it is when the
    // job starts; a change lands on the project as it is when the answer
    // arrives, as one undo step. Failures show in `error`.
    // Replaces `cuts` with the AI's suggested clips.
    void findCuts();
    // Appends further suggestions, different from `cuts`; `topic` may be empty.
    void moreCuts(const std::string& topic);
    // Copies the best opening sentence to the start.
    void aiHook();
    // Asks for a folder and queues one export per hook (up to three), each
    // opening with its hook: "<base> - gancho <i>.mp4".
    void exportHooks();
    void reviewCaptions();
    void aiKeywords();
    void aiEmojis();
    // `to` is a language identifier such as "en-US".
    void translate(const std::string& to, bool keepOriginal);
    // The quick fix of one item of the publish checkup.
    void resolve(Project::Check::Fix fix);
    // An AI-written title over the first seconds, a call to action over the last.
    void aiTitle();
    void aiCallToAction();
    // Replaces `post` with an AI-written post.
    void writePost();
    void autoBroll();
    void autoColor();
    // Short zooms on the beats of the project's music.
    void beatZooms();
    // The providers these commands run on (see ai_engines.h): the user's own
    // unless others were set.
    AiEngines aiEngines() const;
    // New engines; a provider already read is read again on them.
    void setAiEngines(AiEngines engines);

    // --- Which AI serves (ai_engines.cpp) ---
    // The provider's name as the user reads it ("Claude (Anthropic)", the
    // local model's name, or "nenhuma"); absent until first read.
    const std::optional<std::string>& aiProvider() const { return aiProvider_; }
    // Some AI answers: the name is known and is not "nenhuma".
    bool aiAvailable() const;
    // Claude does the AI work (the agent's chat needs it).
    bool claudeEnabled() const;
    // Reads the provider again on a worker, since the local model's probe
    // waits on the network; `aiProviderChanged` once the answer is in. After
    // the first read, every change of the AI settings reads it again.
    void readAiProvider();

    // --- Chat agent (agent_state.cpp, agent_tools.cpp, agent_features.cpp, agent_chat.cpp) ---
    // Claude requests in one chat turn at most.
    static constexpr int chatRequestLimit = 12;
    // What the video looks like now, in timeline seconds: length and format,
    // segments, overlays and speech. Changes nothing.
    std::string agentState() const;
    // The tool definitions every agent request carries, from the tool table.
    static Json agentTools();
    // One request of the user (already trimmed, not empty) as one turn: up to
    // 12 Claude requests whose tool calls run on the project, the whole turn
    // one undo step. A second turn while one runs is refused in `error`.
    void chat(const std::string& text);
    bool chatting() const { return chatting_; }
    // Empties the chat and the conversation: the next request starts afresh.
    void clearChat();
    // One tool call on the open project: the result text for Claude. Inputs
    // are untrusted; throws TovikError with the sentence Claude reads, before
    // anything changed.
    QCoro::Task<std::string> runTool(std::string name, Json input);
    // One of the agent's automatic features by name: "Feito: <name>".
    QCoro::Task<std::string> runFeature(std::string name);

    // --- Observable properties ---
    // The suggested clips in times of the project as it is now: they follow
    // every edit (a hook copied to the start moves them all), and a clip
    // that no longer plays whole is left out until an undo brings it back.
    const std::vector<AI::Cut>& cuts() const { return cuts_; }
    // `v` in times of `on` (the project as it is now when none).
    void setCuts(std::vector<AI::Cut> v, std::shared_ptr<const Project> on = nullptr);
    const std::optional<AI::Post>& post() const { return post_; }
    void setPost(std::optional<AI::Post> v) { assign(post_, std::move(v), &Agent::postChanged); }
    const std::vector<ChatLine>& chatLog() const { return chatLog_; }
    void setChatLog(std::vector<ChatLine> v) { assign(chatLog_, std::move(v), &Agent::chatLogChanged); }

    // The conversation with Claude (the Messages API history); emptied when
    // the project closes.
    std::vector<Json> chatHistory;

signals:
    void cutsChanged();
    void postChanged();
    void chatLogChanged();
    void aiProviderChanged();

private:
    // Carries the cuts as found to the project as it is now.
    void followProject();

    std::vector<AI::Cut> found_;              // as found, in times of `foundOn_`
    std::shared_ptr<const Project> foundOn_;
    std::vector<AI::Cut> cuts_;
    std::optional<AI::Post> post_;
    std::vector<ChatLine> chatLog_;
    // ai_engines.cpp
    std::shared_ptr<const AiEngines> aiEngines_;
    std::optional<std::string> aiProvider_;
    bool providerWanted_ = false;  // someone has asked for the provider
    int providerRead_ = 0;         // the newest read; older answers are dropped
    // agent_chat.cpp
    bool chatting_ = false;
    Uuid chatJob_;  // the `work` job of the running turn
    // Shows `text` in `busy` while the turn's job is the newest one: the
    // newest job owns the busy text and clears it when it ends.
    void showChatStep(std::string text);
    // The turn; false when the conversation was emptied meanwhile (the
    // project closed), and the turn stopped.
    QCoro::Task<bool> chatTurn(std::string text);
    // agent_tools.cpp: the tool table, one row per tool (name, description,
    // input schema, the handler that calls the named edit).
    struct Tool;
    static const std::vector<Tool>& toolTable();
    // The project after the named edit `op`, as one plain assignment, so a
    // chat turn's batch gathers every tool into its one step.
    template <class Op, class... Args>
    void applied(Op op, Args&&... args);
};

}  // namespace tovik
