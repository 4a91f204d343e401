#pragma once
// The user's settings, kept by QSettings in ~/.config/TOVIK Mervex (keys such
// as "usarClaude" or "fala/idioma"; "/" makes groups). A value of the wrong
// kind reads as absent, never as a default that looks chosen. Scripts and
// tests override single settings through environment variables; `text`,
// `flag` and `number` take the variable's name and prefer a non-empty one.
//
// One object per thread: QSettings objects are not shared, but many on the
// same file see each other's writes after `sync`. No Qt type crosses this
// header.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

class Defaults {
public:
    // The user's own settings file.
    Defaults();
    // One INI file of its own (tests, a portable set-up).
    explicit Defaults(const std::filesystem::path& file);
    ~Defaults();
    Defaults(Defaults&&) noexcept;
    Defaults& operator=(Defaults&&) noexcept;

    std::optional<std::string> text(std::string_view key, const char* environment = nullptr) const;
    // "true"/"false" (any case), "1"/"0"; anything else is absent.
    std::optional<bool> flag(std::string_view key, const char* environment = nullptr) const;
    // A finite decimal number written with a point.
    std::optional<double> number(std::string_view key, const char* environment = nullptr) const;

    void setText(std::string_view key, std::string_view value);
    void setFlag(std::string_view key, bool value);
    void setNumber(std::string_view key, double value);
    void remove(std::string_view key);
    // The keys directly inside `group` ("fala/motor" gives "pt-BR", "en-US").
    std::vector<std::string> keys(std::string_view group) const;
    // Writes pending changes to disk and reads changes made by others.
    void sync();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The value of an environment variable when it is set and not empty.
std::optional<std::string> environment(const char* name);

}  // namespace tovik
