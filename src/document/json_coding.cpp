#include "document/json_coding.h"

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

}  // namespace coding

std::string jsonText(const Json& json) {
    // Strings that came in as invalid UTF-8 are written with U+FFFD rather than
    // making the whole document unsavable.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json parseJsonText(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        throw DecodeError("", "não é um documento JSON válido", e.what());
    }
}

}  // namespace tovik
