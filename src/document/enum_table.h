#pragma once
// The closed, ordered enumerations of the document. Each enum class lists its
// cases in declaration order (0, 1, 2 …) and has one table of the same order
// giving the stored text, the Portuguese display name and, for a few, a hint.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

template <class E>
struct EnumCase {
    E value;
    std::string_view raw;
    std::string_view name;  // empty where the enumeration has no display names
    std::string_view tip = {};
};

// Specialised next to each enumeration.
template <class E>
inline constexpr std::span<const EnumCase<E>> enumCases{};

template <class E>
constexpr const EnumCase<E>& enumCase(E value) {
    return enumCases<E>[static_cast<size_t>(value)];
}

template <class E>
constexpr std::string_view rawValue(E value) {
    return enumCase(value).raw;
}

template <class E>
constexpr std::string_view name(E value) {
    return enumCase(value).name;
}

template <class E>
constexpr std::string_view tip(E value) {
    return enumCase(value).tip;
}

// Exact, case-sensitive match against the stored texts.
template <class E>
constexpr std::optional<E> fromRawValue(std::string_view raw) {
    for (const auto& c : enumCases<E>)
        if (c.raw == raw) return c.value;
    return std::nullopt;
}

template <class E>
std::vector<E> allCases() {
    std::vector<E> all;
    all.reserve(enumCases<E>.size());
    for (const auto& c : enumCases<E>) all.push_back(c.value);
    return all;
}

// A word that names a case of E where the stored text does not: a command
// line's or an AI answer's own vocabulary. One table serves both reading a
// word and listing the words accepted.
template <class E>
struct WordCase {
    std::string_view word;
    E value;
};

template <class E, size_t N>
constexpr std::optional<E> fromWord(const WordCase<E> (&words)[N], std::string_view word) {
    for (const auto& w : words)
        if (w.word == word) return w.value;
    return std::nullopt;
}

template <class E, size_t N>
std::vector<std::string> wordsOf(const WordCase<E> (&words)[N]) {
    std::vector<std::string> out;
    for (const auto& w : words) out.emplace_back(w.word);
    return out;
}

template <class E>
concept StoredEnum = std::is_enum_v<E> && !enumCases<E>.empty();

}  // namespace tovik
