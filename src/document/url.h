#pragma once
// A URL as stored in documents: its absolute text. Files are "file://" URLs
// with their path percent-escaped, so paths with spaces or accents survive.
// Two URLs are equal when their texts are equal.
#include <optional>
#include <string>
#include <string_view>

namespace tovik {

class Url {
public:
    Url() = default;

    // The text when it is a well-formed URL reference, else nothing.
    static std::optional<Url> parse(std::string_view text);
    // The file URL of an absolute path.
    static Url file(std::string_view absolutePath);

    const std::string& text() const noexcept { return text_; }
    bool isFile() const noexcept;
    // The decoded path of a file URL (empty for other schemes).
    std::string path() const;
    // The last path component, decoded.
    std::string lastComponent() const;

    friend bool operator==(const Url&, const Url&) = default;

private:
    explicit Url(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

}  // namespace tovik
