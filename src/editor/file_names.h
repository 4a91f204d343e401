#pragma once
// File names made from outside text (a video's name, a request title, a
// rename). A cleaned name is one path component: no "/", ":", "\", NUL or
// control characters, never "." or "..", at most `maxBytes` bytes of UTF-8
// cut at a character boundary. Callers always join it to a fixed folder.
#include <string>
#include <string_view>

namespace tovik {

// `name` cleaned; `fallback` when nothing usable is left.
std::string cleanFileName(std::string_view name, std::string_view fallback, std::size_t maxBytes = 200);

// The file name of a client request: the title split on / \ : ? * " < > |
// and line breaks, the pieces joined with a blank, trimmed, "Pedido" when
// nothing is left, cut to its first 60 characters; then cleaned as above.
std::string requestFileName(std::string_view title);

}  // namespace tovik
