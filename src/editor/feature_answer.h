#pragma once
// The rest of a feature's command, run when the shell answers: the editor
// is held weakly, so a window closed meanwhile takes the answer nowhere. A
// feature lives exactly as long as its editor.
#include "editor/editor.h"

#include <filesystem>
#include <optional>
#include <utility>

namespace tovik {

using ChosenPath = std::optional<std::filesystem::path>;

template <class T, class X, class Then>
ShellAnswer<T> answerTo(X& feature, Then then) {
    return [weak = feature.editor().weak_from_this(), feature = &feature, then = std::move(then)](T answer) mutable {
        if (auto editor = weak.lock()) then(*feature, std::move(answer));
    };
}

}  // namespace tovik
