#pragma once
// Whether a file a cache made is still the file it made. Once a cached file
// is whole and in its place, `record` keeps beside it ("<file>.feito") its
// size, a digest of its size and first and last 64 KiB, and the facts of its
// kind (a duration, a format); `intact` compares the file with that record
// before the file is used. A file replaced, cut short, emptied or grown, or
// one with no record, is not intact: the cache makes it again. Checking
// reads at most the record and 128 KiB of the file, whatever its size; a
// change inside a large file that keeps its size and both ends goes unseen
// (the caches write whole files aside and move them in, so only a hand from
// outside does that).
#include <filesystem>
#include <map>
#include <string>

namespace tovik::cached {

using Facts = std::map<std::string, std::string>;

// Writes the record of `file` as it is now. A record that cannot be written
// leaves the file unchecked, so it is made again when next asked for.
void record(const std::filesystem::path& file, const Facts& facts = {});

// Whether `file` matches its record, and the record holds each of `expected`
// with the same value.
bool intact(const std::filesystem::path& file, const Facts& expected = {});

// The recorded facts of an intact `file`; empty when it is not intact.
Facts factsOf(const std::filesystem::path& file);

// Removes `file` and its record (what is missing is no error).
void forget(const std::filesystem::path& file);

// Where the record of `file` is kept.
std::filesystem::path recordOf(const std::filesystem::path& file);

}  // namespace tovik::cached
