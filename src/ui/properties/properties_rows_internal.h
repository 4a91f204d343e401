#pragma once
// The row makers the overlay sections share: rows over the overlay's
// binding (a number, a switch, a colour, a shared overlay row, a growing
// or one-line text), buttons, step rows and sections. For the section
// tables only.
#include "ui/properties/properties_text_table.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovik::ui::table::make {

inline constexpr const char* kUnreadable = "#FFD400";

using Read = std::function<double(const Overlay&)>;
using Write = std::function<void(Overlay&, double)>;

inline Slider number(const OverlayBinding& b, const char* name, QString label, QString tip, double lo, double hi,
                     Read read, Write write, std::function<bool(const Overlay&)> shown = {}) {
    Slider s;
    s.row.label = std::move(label);
    s.row.tooltip = std::move(tip);
    s.row.name = name;
    s.row.minimum = lo;
    s.row.maximum = hi;
    s.row.read = [b, read] { return read(b.get()); };
    s.row.write = [b, write](double v) { b.edit([&](Overlay& o) { write(o, v); }); };
    if (shown) s.row.shown = [b, shown] { return shown(b.get()); };
    return s;
}

inline rows::Switch flag(const OverlayBinding& b, const char* name, QString label, QString tip,
                         std::function<bool(const Overlay&)> read, std::function<void(Overlay&, bool)> write) {
    rows::Switch s;
    s.label = std::move(label);
    s.tooltip = std::move(tip);
    s.name = name;
    s.read = [b, read] { return read(b.get()); };
    s.write = [b, write](bool on) { b.edit([&](Overlay& o) { write(o, on); }); };
    return s;
}

// A colour field: an absent one shows `fallback`, an unreadable one the
// accent yellow (and stays stored until a pick); a pick is always stored.
inline rows::ColourWell colour(const OverlayBinding& b, const char* name, QString label,
                               std::optional<std::string> Overlay::*field, const char* fallback,
                               std::function<bool(const Overlay&)> shown = {}) {
    rows::ColourWell c;
    c.label = std::move(label);
    c.name = name;
    c.fallback = fallback;
    c.read = [b, field]() -> std::optional<std::string> {
        const std::optional<std::string> stored = b.get().*field;
        if (stored && !rows::hexColour(*stored)) return std::string(kUnreadable);
        return stored;
    };
    c.write = [b, field](const std::string& hex) { b.edit([&](Overlay& o) { o.*field = hex; }); };
    if (shown) c.shown = [b, shown] { return shown(b.get()); };
    return c;
}

inline Button button(QString title, const char* name, QString tip, std::function<void()> press,
                     std::function<bool()> enabled = {}, const char* symbol = nullptr) {
    Button out;
    out.title = [title] { return title; };
    out.name = name;
    out.tooltip = std::move(tip);
    out.press = std::move(press);
    out.enabled = std::move(enabled);
    out.symbol = symbol;
    return out;
}

inline Buttons line(std::vector<Button> buttons) {
    Buttons l;
    l.line = std::move(buttons);
    return l;
}

// One of the shared overlay rows, refreshed with the table; `shown` hides
// it while it does not apply.
inline Own shared(const char* name, rows::Row* (*make)(const OverlayBinding&, QWidget*), const OverlayBinding& b,
                  std::function<bool(const Overlay&)> shown = {}) {
    Own own;
    own.name = name;
    own.make = [b, make](QWidget* parent) -> QWidget* { return make(b, parent); };
    if (shown) own.shown = [b, shown] { return shown(b.get()); };
    own.refresh = [](QWidget* self) {
        if (auto* row = qobject_cast<rows::Row*>(self)) row->refresh();
    };
    return own;
}

inline Section section(QString title, const char* name, std::vector<Entry> entries) {
    Section s;
    s.title = std::move(title);
    s.name = name;
    s.entries = std::move(entries);
    return s;
}

// A growing field under its label; every keystroke reaches the project at
// once. With `altBreaks` a line breaks only on Alt+Enter (the text on
// screen); otherwise Enter breaks it.
Own multiLine(const OverlayBinding& b, const char* name, const QString& label, const QString& tip,
              std::function<QString(const Overlay&)> read, std::function<void(Overlay&, const QString&)> write,
              bool altBreaks = false);

// A one-line field over an optional text: empty stores none.
rows::TextField oneLine(const OverlayBinding& b, const char* name, const QString& label,
                        std::optional<std::string> Overlay::*field, const QString& placeholder = {});

// The media file's name, cut in the middle to the label's width; the whole
// name is its tooltip.
Own fileName(const OverlayBinding& b, const char* name);

// A label that follows the item and two small buttons that step it.
Own stepRow(const char* name, const QString& tip, std::function<QString()> label, std::function<void()> down,
            std::function<void()> up, std::function<bool()> shown);

}  // namespace tovik::ui::table::make
