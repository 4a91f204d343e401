#pragma once
// The one set of JSON rules for every stored record. A record lists its
// fields once, as (key, member) pairs in stored order, in a static
// `fields()`; that list drives writing, reading and equality:
//   - a plain member is required; a std::optional member is optional,
//     left out when absent and read as absent when missing or null;
//   - keys that match no field are ignored;
//   - a missing required key, a wrong JSON type, a fractional number for an
//     integer, an unknown enumeration text, a bad URL or identifier fail the
//     whole document with the path of the field;
//   - a double that is not finite fails the write.
// A record that declares `static constexpr bool lenient = true` reads missing
// or null keys of its plain fields as the values of its default instance.
// Answers of outside servers are records too (fromAnswer below); their
// coding::IfFits members take a value of another type as absent.
#include "document/enum_table.h"
#include "document/fields.h"
#include "document/json_fwd.h"
#include "document/tovik_error.h"
#include "document/url.h"
#include "document/uuid.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace tovik {

namespace coding {

// Where in the document a value sits; rendered only when something fails.
struct Path {
    const Path* parent = nullptr;
    const char* key = nullptr;
    size_t index = 0;

    Path child(const char* k) const { return Path{this, k, 0}; }
    Path item(size_t i) const { return Path{this, nullptr, i}; }
    std::string text() const;
};

[[noreturn]] void failRead(const Path& path, const std::string& reason);
[[noreturn]] void failWrite(const Path& path, const std::string& reason);

// Finds a record's keys in one object. Fields are asked for in stored order,
// so in a file we wrote each key is the one after the last found; any other
// order searches, through an index built once when the object is large, so
// reading stays linear in the size of the object whatever it holds.
class FieldFinder {
public:
    explicit FieldFinder(const Json& object) : items_(object.get_ref<const Json::object_t&>()) {}
    // The value under `key`, or null when the object has none.
    const Json* find(const char* key);

private:
    static constexpr std::size_t kSearchUpTo = 16;
    const Json::object_t::Container& items_;  // the plain list, indexed by place
    std::size_t next_ = 0;
    std::unordered_map<std::string_view, std::size_t> index_;
};

template <class R>
constexpr bool isLenient() {
    if constexpr (requires { R::lenient; })
        return R::lenient;
    else
        return false;
}

template <class T>
struct Codec;

template <>
struct Codec<bool> {
    static Json write(bool v, const Path&) { return v; }
    static bool read(const Json& j, const Path& p) {
        if (!j.is_boolean()) failRead(p, "esperava verdadeiro ou falso");
        return j.get<bool>();
    }
};

template <>
struct Codec<int> {
    static Json write(int v, const Path&) { return v; }
    static int read(const Json& j, const Path& p) {
        if (j.is_number_integer()) {
            if (j.is_number_unsigned()) {
                auto v = j.get<std::uint64_t>();
                if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) failRead(p, "número grande demais");
                return static_cast<int>(v);
            }
            auto v = j.get<std::int64_t>();
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                failRead(p, "número grande demais");
            return static_cast<int>(v);
        }
        if (j.is_number_float()) {
            // 2.0 is still the integer 2; 1.7 is not an integer at all.
            double v = j.get<double>();
            if (v == std::trunc(v) && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                return static_cast<int>(v);
        }
        failRead(p, "esperava um número inteiro");
    }
};

template <>
struct Codec<double> {
    static Json write(double v, const Path& p) {
        if (!std::isfinite(v)) failWrite(p, "número que não é finito");
        return v;
    }
    static double read(const Json& j, const Path& p) {
        if (!j.is_number()) failRead(p, "esperava um número");
        return j.get<double>();
    }
};

template <>
struct Codec<std::string> {
    static Json write(const std::string& v, const Path&) { return v; }
    static std::string read(const Json& j, const Path& p) {
        if (!j.is_string()) failRead(p, "esperava um texto");
        return j.get<std::string>();
    }
};

template <>
struct Codec<Url> {
    static Json write(const Url& v, const Path&) { return v.text(); }
    static Url read(const Json& j, const Path& p) {
        if (!j.is_string()) failRead(p, "esperava um endereço");
        auto url = Url::parse(j.get_ref<const std::string&>());
        if (!url) failRead(p, "endereço inválido");
        return *url;
    }
};

template <>
struct Codec<Uuid> {
    static Json write(const Uuid& v, const Path&) { return v.text(); }
    static Uuid read(const Json& j, const Path& p) {
        if (!j.is_string()) failRead(p, "esperava um identificador");
        auto id = Uuid::parse(j.get_ref<const std::string&>());
        if (!id) failRead(p, "identificador inválido");
        return *id;
    }
};

template <StoredEnum E>
struct Codec<E> {
    static Json write(E v, const Path&) { return std::string(rawValue(v)); }
    static E read(const Json& j, const Path& p) {
        if (!j.is_string()) failRead(p, "esperava um texto");
        const auto& raw = j.get_ref<const std::string&>();
        auto v = fromRawValue<E>(raw);
        if (!v) failRead(p, "valor desconhecido \"" + raw + "\"");
        return *v;
    }
};

// Sizes and counts from servers; never in a stored record.
template <>
struct Codec<std::int64_t> {
    static Json write(std::int64_t v, const Path&) { return v; }
    static std::int64_t read(const Json& j, const Path& p) {
        if (j.is_number_unsigned()) {
            auto v = j.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) failRead(p, "número grande demais");
            return static_cast<std::int64_t>(v);
        }
        if (j.is_number_integer()) return j.get<std::int64_t>();
        if (j.is_number_float()) {
            double v = j.get<double>();
            if (v == std::trunc(v) && v >= -9.2e18 && v <= 9.2e18) return static_cast<std::int64_t>(v);
        }
        failRead(p, "esperava um número inteiro");
    }
};

// A value kept as it came, for the parts of an answer whose shape varies
// (an error that is text from one server and an object from another).
template <>
struct Codec<Json> {
    static Json write(const Json& v, const Path&) { return v; }
    static Json read(const Json& j, const Path&) { return j; }
};

template <class T>
struct Codec<IfFits<T>> {
    static Json write(const IfFits<T>& v, const Path& p) { return v.value ? Codec<T>::write(*v.value, p) : Json(); }
    static IfFits<T> read(const Json& j, const Path& p) {
        try {
            return {Codec<T>::read(j, p)};
        } catch (const DecodeError&) {
            return {};
        }
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static Json write(const std::vector<T>& v, const Path& p) {
        Json out = Json::array();
        out.get_ref<Json::array_t&>().reserve(v.size());
        for (size_t i = 0; i < v.size(); ++i) out.push_back(Codec<T>::write(v[i], p.item(i)));
        return out;
    }
    static std::vector<T> read(const Json& j, const Path& p) {
        if (!j.is_array()) failRead(p, "esperava uma lista");
        std::vector<T> out;
        out.reserve(j.size());
        size_t i = 0;
        for (const auto& element : j) out.push_back(Codec<T>::read(element, p.item(i++)));
        return out;
    }
};

template <Record R>
struct Codec<R> {
    static Json write(const R& record, const Path& p) {
        Json out = Json::object();
        std::apply([&](const auto&... f) { (writeField(out, record, f, p), ...); }, R::fields());
        return out;
    }

    static R read(const Json& j, const Path& p) {
        if (!j.is_object()) failRead(p, "esperava um objeto");
        R record{};
        FieldFinder keys(j);
        std::apply([&](const auto&... f) { (readField(keys, record, f, p), ...); }, R::fields());
        return record;
    }

private:
    template <class T>
    static void writeField(Json& out, const R& record, const Field<R, T>& f, const Path& p) {
        const T& value = record.*(f.member);
        if constexpr (IsOptional<T>::value) {
            if (value) out[f.key] = Codec<typename T::value_type>::write(*value, p.child(f.key));
        } else if constexpr (IsIfFits<T>::value) {
            if (value.value) out[f.key] = Codec<T>::write(value, p.child(f.key));
        } else {
            out[f.key] = Codec<T>::write(value, p.child(f.key));
        }
    }

    template <class T>
    static void readField(FieldFinder& keys, R& record, const Field<R, T>& f, const Path& p) {
        const Json* it = keys.find(f.key);
        bool missing = !it || it->is_null();
        if constexpr (IsOptional<T>::value) {
            if (missing)
                record.*(f.member) = std::nullopt;
            else
                record.*(f.member) = Codec<typename T::value_type>::read(*it, p.child(f.key));
        } else {
            if (missing) {
                if constexpr (isLenient<R>() || IsIfFits<T>::value) return;  // keeps the default's value
                failRead(p.child(f.key), "falta o campo obrigatório");
            }
            record.*(f.member) = Codec<T>::read(*it, p.child(f.key));
        }
    }
};

}  // namespace coding

// The JSON value of a record; throws TovikError on a non-finite double.
template <class T>
Json toJson(const T& value) {
    return coding::Codec<T>::write(value, coding::Path{});
}

// The record read from a JSON value; throws DecodeError naming the field.
template <class T>
T fromJson(const Json& json) {
    return coding::Codec<T>::read(json, coding::Path{});
}

// An answer of a server outside the program read as the record T: keys T
// does not name are ignored, a missing or null optional field is absent,
// and anything else that does not fit (a missing required key, a wrong
// type) throws TovikError(sentence) whose detail is the path and reason.
template <class T>
T fromAnswer(const Json& json, const std::string& sentence) {
    try {
        return fromJson<T>(json);
    } catch (const DecodeError& e) {
        throw TovikError(sentence, (e.path().empty() ? std::string("answer") : e.path()) + ": " + e.reason());
    }
}

// The answer read as T, or nothing when it does not fit T.
template <class T>
std::optional<T> maybeFromAnswer(const Json& json) {
    try {
        return fromJson<T>(json);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

// The member `key` of an object when it reads as T; nothing when the value
// is not an object, has no such key or holds another type. For inputs whose
// keys are known only at run time (a tool's arguments).
template <class T>
std::optional<T> memberIfFits(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return coding::Codec<coding::IfFits<T>>::read(*it, coding::Path{}).value;
}

// The text a server's failure answer gives, {"error": "text"} or
// {"error": {"message": "text"}}; nothing for any other shape.
std::optional<std::string> errorMessage(const Json& answer);

// The JSON of a server's answer body under the peer limits (size, nesting),
// or nothing when the body is not JSON or is past them.
std::optional<Json> answerJson(std::string_view text);

// Compact JSON text, and the record read from a whole text; a number that is
// not finite anywhere in the value fails the write with TovikError naming
// where it sits, and a text that is not JSON (damaged, truncated, not UTF-8)
// fails with a DecodeError too.
std::string jsonText(const Json& json);
Json parseJsonText(std::string_view text);

template <class T>
std::string encode(const T& value) {
    return jsonText(toJson(value));
}

template <class T>
T decode(std::string_view text) {
    return fromJson<T>(parseJsonText(text));
}

// A server's whole answer body parsed, or read as T, under the peer limits;
// a body past them, not JSON or not fitting T throws TovikError(sentence).
Json parseAnswerText(std::string_view text, const std::string& sentence);

template <class T>
T decodeAnswer(std::string_view text, const std::string& sentence) {
    return fromAnswer<T>(parseAnswerText(text, sentence), sentence);
}

}  // namespace tovik
