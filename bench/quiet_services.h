#pragma once
// The Editor services of the window benchmarks: a virtual clock, no player,
// no shell, and a build that only measures, so a figure is the screen's own.
#include "compose/built.h"
#include "editor/clock.h"
#include "editor/services.h"
#include "platform/defaults/defaults.h"

#include <filesystem>
#include <memory>

namespace tovik::bench {

inline EditorServices quietServices(const std::filesystem::path& settings) {
    EditorServices services;
    services.clock = std::make_shared<VirtualClock>();
    services.shell = std::make_shared<HeadlessShell>();
    services.player = std::make_shared<SilentPlayer>();
    services.defaults = std::make_shared<Defaults>(settings);
    services.media = std::make_shared<StandardMedia>();
    services.removals = std::make_shared<NoObjectRemovals>();
    services.build = [](const Project& p) {
        Composer::Built built;
        built.duration = p.duration();
        return built;
    };
    return services;
}

}  // namespace tovik::bench
