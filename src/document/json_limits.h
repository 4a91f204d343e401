#pragma once
// How much JSON any reader here takes in. Parsing itself does not recurse,
// but printing, comparing or walking a value does, so nesting is refused
// before a value is built; the scan counts brackets outside strings.
#include <cstddef>
#include <string>
#include <string_view>

namespace tovik {

// Far deeper than any document or answer we write, far shallower than what
// a recursive walk of the value can bear.
inline constexpr int kJsonMaxDepth = 256;
// The largest answer a peer (speech server, model) may send.
inline constexpr std::size_t kPeerJsonMaxBytes = std::size_t(64) << 20;

// Whether the text's brackets nest deeper than `maxDepth` (strings skipped).
bool jsonNestsDeeperThan(std::string_view text, int maxDepth = kJsonMaxDepth);

// Throws TovikError(sentence) when a peer's JSON answer is larger than
// kPeerJsonMaxBytes or nests deeper than kJsonMaxDepth; the detail says which.
void checkPeerJson(std::string_view text, const std::string& sentence);

}  // namespace tovik
