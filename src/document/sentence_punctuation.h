#pragma once
// The one test of whether a word closes a sentence, shared by caption
// grouping, sentences and retake detection so that they never disagree.
#include <string_view>

namespace tovik {

// True when the text's last character is ".", "!" or "?". A trailing emoji or
// combining mark hides the punctuation, so "fim.🔥" does not end a sentence.
inline bool endsSentence(std::string_view text) {
    if (text.empty()) return false;
    char last = text.back();
    return last == '.' || last == '!' || last == '?';
}

}  // namespace tovik
