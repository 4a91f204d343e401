#pragma once
// The read and the two writes every list store does, over any record with an
// `id`: newest first, at most `limite`. Included by the stores' .cpp only.
#include "document/json_coding.h"
#include "styles/list_store.h"

#include <algorithm>
#include <vector>

namespace tovik::lista {

template <class T>
std::vector<T> lerTodos(const std::filesystem::path& file) {
    std::optional<std::string> text = ler(file);
    if (!text) return {};
    try {
        return decode<std::vector<T>>(*text);
    } catch (const std::exception&) {
        return {};
    }
}

template <class T, class Body>
void reescrever(const std::filesystem::path& file, Body body) {
    mudar(file, [&](const std::optional<std::string>& atual) {
        std::vector<T> list = atual ? decode<std::vector<T>>(*atual) : std::vector<T>{};
        body(list);
        return encode(list);
    });
}

template <class T>
void guardarPrimeiro(const std::filesystem::path& file, const T& value, size_t limite) {
    reescrever<T>(file, [&](std::vector<T>& list) {
        std::erase_if(list, [&](const T& e) { return e.id == value.id; });
        list.insert(list.begin(), value);
        if (list.size() > limite) list.resize(limite);
    });
}

template <class T>
void esquecerId(const std::filesystem::path& file, const Uuid& id) {
    reescrever<T>(file, [&](std::vector<T>& list) { std::erase_if(list, [&](const T& e) { return e.id == id; }); });
}

}  // namespace tovik::lista
