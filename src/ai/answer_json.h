#pragma once
// Strict reading of a model's JSON answer into a typed answer: a member that
// is missing or of another type throws, unknown members are ignored. An
// integer member accepts a number only when it has no fraction.
#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovik::answer {

using Json = nlohmann::ordered_json;

inline const Json& member(const Json& j, const char* key) {
    if (!j.is_object()) throw std::runtime_error("não é um objeto");
    auto it = j.find(key);
    if (it == j.end()) throw std::runtime_error(std::string("falta ") + key);
    return *it;
}

inline long long integerValue(const Json& v) {
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) return static_cast<long long>(d);
    }
    throw std::runtime_error("não é um número inteiro");
}

// Integers are read whole and then kept within int, so an absurd number
// fails every range check instead of wrapping round.
inline int integer(const Json& j, const char* key) {
    long long v = integerValue(member(j, key));
    if (v > 2147483647LL) return 2147483647;
    if (v < -2147483647LL) return -2147483647;
    return static_cast<int>(v);
}

inline std::string text(const Json& j, const char* key) {
    const Json& v = member(j, key);
    if (!v.is_string()) throw std::runtime_error(std::string(key) + " não é um texto");
    return v.get<std::string>();
}

template <class Item>
std::vector<Item> list(const Json& j, const char* key, Item (*read)(const Json&)) {
    const Json& v = member(j, key);
    if (!v.is_array()) throw std::runtime_error(std::string(key) + " não é uma lista");
    std::vector<Item> out;
    out.reserve(v.size());
    for (const auto& item : v) out.push_back(read(item));
    return out;
}

inline std::string textItem(const Json& v) {
    if (!v.is_string()) throw std::runtime_error("um item da lista não é um texto");
    return v.get<std::string>();
}

inline int integerItem(const Json& v) {
    long long n = integerValue(v);
    return n > 2147483647LL ? 2147483647 : n < -2147483647LL ? -2147483647 : static_cast<int>(n);
}

inline std::vector<std::string> texts(const Json& j, const char* key) { return list<std::string>(j, key, textItem); }
inline std::vector<int> integers(const Json& j, const char* key) { return list<int>(j, key, integerItem); }

// Schemas of the on-device answer types: the same closed objects as Claude's,
// with the descriptions and guides the model reads.
inline Json described(Json schema, const char* description) {
    schema["description"] = description;
    return schema;
}

inline Json closedObject(Json properties) {
    Json required = Json::array();
    for (auto it = properties.begin(); it != properties.end(); ++it) required.push_back(it.key());
    return {{"type", "object"}, {"properties", std::move(properties)}, {"required", required},
            {"additionalProperties", false}};
}

inline Json textSchema(const char* description) { return {{"type", "string"}, {"description", description}}; }
inline Json integerSchema(const char* description) { return {{"type", "integer"}, {"description", description}}; }
inline Json arraySchema(Json items, const char* description, int minItems = -1, int maxItems = -1) {
    Json out = {{"type", "array"}, {"items", std::move(items)}, {"description", description}};
    if (minItems >= 0) out["minItems"] = minItems;
    if (maxItems >= 0) out["maxItems"] = maxItems;
    return out;
}

}  // namespace tovik::answer
