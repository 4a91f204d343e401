#include "document/json_coding.h"

#include "document/json_limits.h"

#include <cmath>
#include <optional>
#include <unordered_map>

namespace tovik {
namespace coding {

std::string Path::text() const {
    std::string out;
    if (parent) out = parent->text();
    if (key) {
        if (!out.empty()) out += '.';
        out += key;
    } else if (parent) {
        out += '[' + std::to_string(index) + ']';
    }
    return out;
}

void failRead(const Path& path, const std::string& reason) { throw DecodeError(path.text(), reason); }

void failWrite(const Path& path, const std::string& reason) {
    throw TovikError("Não deu para gravar o documento: ele tem um " + reason + ".", path.text());
}

const Json* FieldFinder::find(const char* key) {
    if (next_ < items_.size() && items_[next_].first == key) return &items_[next_++].second;
    std::size_t at = items_.size();
    if (items_.size() <= kSearchUpTo) {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].first == key) {
                at = i;
                break;
            }
    } else {
        if (index_.empty())
            for (std::size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].first, i);
        if (auto it = index_.find(key); it != index_.end()) at = it->second;
    }
    if (at == items_.size()) return nullptr;
    next_ = at + 1;
    return &items_[at].second;
}

}  // namespace coding

namespace {

// Where in `json` a number that is not finite sits ("" for the value itself),
// or nothing. The writer would put null there, which a required field does
// not read back.
std::optional<std::string> nonFinite(const Json& json) {
    if (json.is_number_float()) {
        if (std::isfinite(json.get<double>())) return std::nullopt;
        return std::string();
    }
    const auto under = [](std::string step, const std::string& below) {
        return step + (below.empty() || below.front() == '[' ? "" : ".") + below;
    };
    if (json.is_object()) {
        for (const auto& [key, value] : json.items())
            if (auto below = nonFinite(value)) return under(key, *below);
    } else if (json.is_array()) {
        for (std::size_t i = 0; i < json.size(); ++i)
            if (auto below = nonFinite(json[i])) return under('[' + std::to_string(i) + ']', *below);
    }
    return std::nullopt;
}

}  // namespace

std::string jsonText(const Json& json) {
    if (auto at = nonFinite(json)) coding::failWrite(coding::Path{nullptr, at->c_str()}, "número que não é finito");
    // Strings that came in as invalid UTF-8 are written with U+FFFD rather than
    // making the whole document unsavable.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// Builds the value as the parser reads it. The library's own builder finds
// each new key by searching the object's keys in order, which makes an
// object of n keys cost n² comparisons; here an object past a few keys gets
// an index of its keys once. A key repeated in one object fails the read of
// a document (which of the two the writer meant is unknown); in a peer's
// answer it keeps its first place and its last value, as the library does.
// Nesting past kJsonMaxDepth and every parser error (a number too large for
// a double too) fail the read.
class DocumentBuilder {
public:
    explicit DocumentBuilder(bool refuseRepeats) : refuseRepeats_(refuseRepeats) {}

    Json root;

    bool null() { put(nullptr); return true; }
    bool boolean(bool v) { put(v); return true; }
    bool number_integer(Json::number_integer_t v) { put(v); return true; }
    bool number_unsigned(Json::number_unsigned_t v) { put(v); return true; }
    bool number_float(Json::number_float_t v, const Json::string_t&) { put(v); return true; }
    bool string(Json::string_t& v) { put(std::move(v)); return true; }
    bool binary(Json::binary_t& v) { put(Json::binary(std::move(v))); return true; }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& k) {
        Open& o = open_.back();
        Json::object_t::Container& items = o.value->get_ref<Json::object_t&>();
        if (items.size() >= kIndexFrom && o.index.empty())
            for (std::size_t i = 0; i < items.size(); ++i) o.index.emplace(items[i].first, i);
        std::optional<std::size_t> found;
        if (!o.index.empty()) {
            if (auto it = o.index.find(k); it != o.index.end()) found = it->second;
        } else {
            for (std::size_t i = 0; i < items.size(); ++i)
                if (items[i].first == k) {
                    found = i;
                    break;
                }
        }
        if (found && refuseRepeats_)
            throw DecodeError(pathOf(open_.size()), "tem a chave \"" + k + "\" duas vezes");
        if (!found) {
            found = items.size();
            items.emplace_back(std::move(k), nullptr);
            if (!o.index.empty()) o.index.emplace(items.back().first, *found);
        }
        slot_ = &items[*found].second;
        slotAt_ = *found;
        return true;
    }

    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& e) {
        throw DecodeError("", "não é um documento JSON válido", e.what());
    }

private:
    static constexpr std::size_t kIndexFrom = 16;

    struct Open {
        Json* value;
        std::unordered_map<std::string, std::size_t> index;  // key -> place, once the object is large
        std::size_t at = 0;  // its place in the container it is in
    };
    const bool refuseRepeats_;
    std::vector<Open> open_;
    Json* slot_ = nullptr;  // where the value after a key goes
    std::size_t slotAt_ = 0;  // and its place in its object

    // The path of the first `depth` open containers, as DecodeError names it
    // ("clips[3].look"); made only for an error.
    std::string pathOf(std::size_t depth) const {
        std::string out;
        for (std::size_t i = 1; i < depth; ++i) {
            const Json& parent = *open_[i - 1].value;
            if (parent.is_array()) {
                out += '[' + std::to_string(open_[i].at) + ']';
            } else {
                if (!out.empty()) out += '.';
                const Json::object_t::Container& items = parent.get_ref<const Json::object_t&>();
                out += items[open_[i].at].first;
            }
        }
        return out;
    }

    // The place in its container of the value put next.
    std::size_t nextPlace() const {
        if (open_.empty()) return 0;
        const Json& parent = *open_.back().value;
        if (parent.is_array()) return parent.size();
        return slotAt_;
    }

    // The new value's place: the root, after a key, or the end of a list.
    // A container's place never moves while it is open, since only its
    // last element can be open below it.
    Json* put(Json v) {
        if (open_.empty()) {
            root = std::move(v);
            return &root;
        }
        Json& parent = *open_.back().value;
        if (parent.is_array()) {
            auto& list = parent.get_ref<Json::array_t&>();
            list.push_back(std::move(v));
            return &list.back();
        }
        *slot_ = std::move(v);
        return slot_;
    }

    bool open(Json v) {
        if (open_.size() >= static_cast<std::size_t>(kJsonMaxDepth))
            throw DecodeError("", "tem listas ou objetos aninhados fundo demais",
                              "mais de " + std::to_string(kJsonMaxDepth) + " níveis");
        const std::size_t at = nextPlace();
        open_.push_back({put(std::move(v)), {}, at});
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }
};

Json parsed(std::string_view text, bool refuseRepeats) {
    DocumentBuilder builder(refuseRepeats);
    try {
        Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const Json::exception& e) {
        throw DecodeError("", "não é um documento JSON válido", e.what());
    }
    return std::move(builder.root);
}

}  // namespace

Json parseJsonText(std::string_view text) { return parsed(text, /*refuseRepeats=*/true); }

Json parseAnswerText(std::string_view text, const std::string& sentence) {
    checkPeerJson(text, sentence);
    try {
        return parsed(text, /*refuseRepeats=*/false);
    } catch (const DecodeError& e) {
        throw TovikError(sentence, e.reason() + (e.detail().empty() ? "" : ": " + e.detail()));
    }
}

namespace {

struct Failure {
    std::optional<Json> error;
    static constexpr auto fields() { return std::tuple{coding::field("error", &Failure::error)}; }
};
struct FailureMessage {
    std::string message;
    static constexpr auto fields() { return std::tuple{coding::field("message", &FailureMessage::message)}; }
};

}  // namespace

std::optional<std::string> errorMessage(const Json& answer) {
    auto failure = maybeFromAnswer<Failure>(answer);
    if (!failure || !failure->error) return std::nullopt;
    if (auto text = maybeFromAnswer<std::string>(*failure->error)) return text;
    if (auto inner = maybeFromAnswer<FailureMessage>(*failure->error)) return inner->message;
    return std::nullopt;
}

std::optional<Json> answerJson(std::string_view text) {
    if (text.size() > kPeerJsonMaxBytes) return std::nullopt;
    try {
        return parsed(text, /*refuseRepeats=*/false);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

}  // namespace tovik
