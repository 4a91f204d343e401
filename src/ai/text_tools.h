#pragma once
// The text rules the AI tasks share: lengths and prefixes in user-perceived
// characters, folding without diacritics, punctuation and emoji tests.
#include <string>
#include <string_view>
#include <vector>

namespace tovik::AI::text {

// Number of user-perceived characters (grapheme clusters).
size_t characters(std::string_view utf8);
// The first `count` user-perceived characters.
std::string prefix(std::string_view utf8, size_t count);

// "Ação" → "Acao": canonical decomposition with the combining marks dropped.
std::string folded(std::string_view utf8);
// `Project::normalize` of the folded text: the key for comparing words
// regardless of case, punctuation and accents.
std::string foldedKey(std::string_view utf8);

// Trims at both ends every character for which `drop` holds.
std::string trimmed(std::string_view utf8, bool (*drop)(char32_t));
bool isWhiteSpace(char32_t c);        // spaces of every kind and line breaks
bool isSpaceOrTab(char32_t c);        // white space that is not a line break
bool isPunctuation(char32_t c);       // General_Category P*
bool isWhiteOrPunctuation(char32_t c);
// Whether any scalar of the text has the Emoji_Presentation property.
bool isEmoji(std::string_view utf8);

// Splits at `separator`, dropping empty pieces.
std::vector<std::string> split(std::string_view text, char separator);
// Splits at every white-space character, dropping empty pieces.
std::vector<std::string> words(std::string_view utf8);

// "%.1f": one decimal with a point.
std::string oneDecimal(double value);

}  // namespace tovik::AI::text
