#pragma once
// Our texts are UTF-8 std::strings; Qt's are QStrings. One conversion for
// every screen.
#include <QString>

#include <string_view>

namespace tovik::ui {

inline QString qtext(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace tovik::ui
