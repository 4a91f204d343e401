#pragma once
// Every URL a record holds, reached through its field list, optionals and
// lists: for checking them, or for rewriting them in place.
#include "document/fields.h"
#include "document/url.h"

#include <tuple>
#include <type_traits>
#include <vector>

namespace tovik {

namespace detail {

template <class T>
struct IsUrlList : std::false_type {};
template <class T>
struct IsUrlList<std::vector<T>> : std::true_type {};

}  // namespace detail

// Calls `visit` with each URL of `value` (const or not, as `value` is).
template <class T, class F>
void eachUrl(T& value, F& visit) {
    using V = std::remove_const_t<T>;
    if constexpr (std::is_same_v<V, Url>) {
        visit(value);
    } else if constexpr (coding::IsOptional<V>::value) {
        if (value) eachUrl(*value, visit);
    } else if constexpr (detail::IsUrlList<V>::value) {
        for (auto& element : value) eachUrl(element, visit);
    } else if constexpr (coding::Record<V>) {
        std::apply([&](const auto&... f) { (eachUrl(value.*(f.member), visit), ...); }, V::fields());
    }
}

}  // namespace tovik
