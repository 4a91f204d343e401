#pragma once
// The AI results the editor keeps in its state (the post text and the
// suggested cuts), apart from the tasks that make them so the editor's
// declarations need neither the providers nor the JSON library.
#include <optional>
#include <string>
#include <vector>

namespace tovik::AI {

// The post text written for a video.
struct Post {
    std::string title;
    std::string caption;
    std::vector<std::string> hashtags;  // without "#" and spaces
    friend bool operator==(const Post&, const Post&) = default;
};

// A suggested cut of the video, in timeline seconds.
struct Cut {
    std::string title;
    double start = 0;  // timeline seconds
    double end = 0;
    std::optional<int> score;  // 0…100, Claude only
    std::optional<std::string> hook;
    std::optional<std::string> summary;
    std::optional<std::string> reason;
    std::vector<std::string> tags;  // at most 6
    friend bool operator==(const Cut&, const Cut&) = default;
};
}  // namespace tovik::AI
