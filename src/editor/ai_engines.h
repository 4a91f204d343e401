#pragma once
// What the AI commands and the chat agent run on: the providers of each AI
// task (Claude or the local model), made anew for every task so that a key
// or switch changed meanwhile counts; and the beat finder of the music.
// Tests point them at fake servers and fake finders.
#include "ai/providers.h"
#include "audio/silence.h"
#include "editor/agent.h"

#include <filesystem>
#include <functional>

namespace tovik {

struct AiEngines {
    std::function<AI::Providers()> providers;
    // The beats of a music file. Blocking, on a worker thread; throws.
    std::function<Silence::Beats(const std::filesystem::path&)> beats;

    static AiEngines standard();
};

}  // namespace tovik
