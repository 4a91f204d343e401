/*
 * Guards the building of JSON values by scanning the raw text first: one pass counts open
 * brackets, and peer answers also face a size test, either failure becoming a TovikError.
 */
#include "document/json_limits.h"

#include "document/tovik_error.h"

namespace tovik {

bool jsonNestsDeeperThan(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The limit itself is allowed: with maxDepth 2, "[[" passes and a third "[" returns
            // true at once, leaving the rest unread.
            if (++depth > maxDepth) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Stray closers stop at 0; a negative depth would let later brackets nest past the
            // limit unnoticed.
            --depth;
        }
    }
    return false;
}

void checkPeerJson(std::string_view text, const std::string& sentence) {
    // Size goes first, so the scan never walks more than kPeerJsonMaxBytes.
    if (text.size() > kPeerJsonMaxBytes)
        throw TovikError(sentence, "resposta de " + std::to_string(text.size()) + " bytes é grande demais");
    if (jsonNestsDeeperThan(text))
        throw TovikError(sentence, "resposta aninhada com mais de " + std::to_string(kJsonMaxDepth) + " níveis");
}

}  // namespace tovik
