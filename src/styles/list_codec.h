#pragma once
// The read and the two writes every list store does, over any record with an
// `id`: newest first, at most `limite`. Included by the stores' .cpp only.
#include "document/json_coding.h"
#include "styles/list_store.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::lista {

// A list file read record by record: a damaged record costs only itself.
template <class T>
struct Lida {
    std::vector<T> itens;
    // How each record left out is named: its "nome" when it has one, else
    // its place ("o 3º").
    std::vector<std::string> deixados;
    bool inteiraDanificada = false;  // not a JSON list at all: nothing was read
};

std::string nomeDoRegistro(const Json& record, std::size_t place);

// Throws DecodeError when `text` is not a JSON list.
template <class T>
Lida<T> registros(std::string_view text) {
    const Json all = parseJsonText(text);
    if (!all.is_array()) throw DecodeError("", "esperava uma lista");
    Lida<T> lida;
    for (std::size_t i = 0; i < all.size(); ++i) {
        try {
            lida.itens.push_back(fromJson<T>(all[i]));
        } catch (const std::exception&) {
            lida.deixados.push_back(nomeDoRegistro(all[i], i));
        }
    }
    return lida;
}

// Rewrites `file` with the records `body` leaves. Damaged records are left
// out, with the file as it was kept aside.
template <class T, class Body>
void reescrever(const std::filesystem::path& file, Body body) {
    mudar(file, [&](const std::optional<std::string>& atual) {
        Lida<T> lida = atual ? registros<T>(*atual) : Lida<T>{};
        body(lida.itens);
        return Escrita{encode(lida.itens), !lida.deixados.empty()};
    });
}

// The good records of `file`. What is damaged goes aside at once (the file
// as it was, beside it), so that it is told once, and the good records stay.
template <class T>
Lida<T> lerTodos(const std::filesystem::path& file) {
    std::optional<std::string> text = ler(file);
    if (!text) return {};
    Lida<T> lida;
    try {
        lida = registros<T>(*text);
    } catch (const std::exception&) {
        lida.inteiraDanificada = true;
    }
    if (lida.inteiraDanificada || !lida.deixados.empty()) reescrever<T>(file, [](std::vector<T>&) {});
    return lida;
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
