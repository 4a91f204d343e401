#pragma once
// The diagnosis log: what went wrong, with the developer detail a user never
// reads, so a bare "Ops" can be traced later. One small file in the state
// folder ($XDG_STATE_HOME, else ~/.local/state, + "TOVIK Mervex"), rotated at
// `limit` bytes with one previous file kept ("mervex.log.1"). Every secret
// the program holds, and anything that looks like a key, a token or a
// password, is removed before it is written, and only then is each part of
// an entry cut to its first 16 KB.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovik::diagnosis {

inline constexpr std::uintmax_t limit = 1024 * 1024;

// The log file; empty when neither XDG_STATE_HOME nor HOME is set.
std::filesystem::path file();

// A secret the program holds (a key, a token, a signed address): from now
// on `redacted` removes it by value, whatever its shape, from everything it
// cleans. Values under four characters are not kept: they would cut words
// and hide nothing. Any thread.
void keepSecret(std::string_view value);

// `text` without the secrets kept, and with anything else shaped like an
// API key, a bearer token or a password value replaced.
std::string redacted(std::string_view text);

// `text` cleaned as `redacted` cleans it, then cut to at most `most` bytes:
// for any text from outside (a server's answer) that goes into a message.
// The secrets go before the cut, so the cut never leaves a piece of one;
// it ends on a whole character and never inside a removal mark.
std::string redactedStart(std::string_view text, std::size_t most);

// Appends one dated line: the sentence shown and its detail. Never throws:
// a log that cannot be written must not turn into a second error.
void note(std::string_view sentence, std::string_view detail);
// The same for a caught exception: a TovikError's sentence and detail, any
// other exception's type and text.
void note(const std::exception& error);

}  // namespace tovik::diagnosis
