#pragma once
// A stored record lists its fields once, as (key, member) pairs in stored
// order, in a static `fields()`; that list drives equality here and the JSON
// form in json_coding.h. Kept apart from the JSON machinery so that a file
// that only uses records never parses the JSON library.
#include <optional>
#include <tuple>
#include <type_traits>

namespace tovik::coding {

template <class R, class T>
struct Field {
    const char* key;
    T R::*member;
};

template <class R, class T>
constexpr Field<R, T> field(const char* key, T R::*member) {
    return {key, member};
}

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// A member of an outside answer read only when its value has the type T,
// and absent otherwise: for what is a bonus, such as the text of a server's
// error, where a value of another shape must not hide the failure itself.
// Missing or null, it is absent too.
template <class T>
struct IfFits {
    std::optional<T> value;
    friend bool operator==(const IfFits&, const IfFits&) = default;
};

template <class T>
struct IsIfFits : std::false_type {};
template <class T>
struct IsIfFits<IfFits<T>> : std::true_type {};

template <class R>
concept Record = requires { R::fields(); };

// Memberwise equality over the field list, in field order.
template <Record R>
bool equal(const R& a, const R& b) {
    return std::apply([&](const auto&... f) { return ((a.*(f.member) == b.*(f.member)) && ...); }, R::fields());
}

}  // namespace tovik::coding
