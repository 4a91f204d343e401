#pragma once
// Project and template files come from anywhere (a download, a shared
// folder): every media reference in one must be an absolute "file:" URL, so
// opening one can never make the program fetch or play something from the
// network, or a path other than the one written.
#include "document/fields.h"
#include "document/tovik_error.h"
#include "document/url.h"

#include <filesystem>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace tovik {

namespace detail {

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};

// Every URL of a record, through its field list, optionals and lists.
template <class T, class F>
void eachUrl(const T& value, F& visit) {
    if constexpr (std::is_same_v<T, Url>) {
        visit(value);
    } else if constexpr (coding::IsOptional<T>::value) {
        if (value) eachUrl(*value, visit);
    } else if constexpr (IsList<T>::value) {
        for (const auto& element : value) eachUrl(element, visit);
    } else if constexpr (coding::Record<T>) {
        std::apply([&](const auto&... f) { (eachUrl(value.*(f.member), visit), ...); }, T::fields());
    }
}

void requireLocalUrl(const Url& url);

}  // namespace detail

// The path of a "file:" URL; anything else (or a path with a NUL, which
// would name another file) throws TovikError with `sentence`.
std::filesystem::path localPath(const Url& url, const std::string& sentence);

// Throws TovikError naming (in its detail) the first reference that is not a
// local file.
template <class Record>
void requireLocalMedia(const Record& record) {
    auto visit = [](const Url& url) { detail::requireLocalUrl(url); };
    detail::eachUrl(record, visit);
}

}  // namespace tovik
