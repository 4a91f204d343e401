#pragma once
// The application's fixed colours and word mark: one dark palette for every
// screen. Nothing here is configurable and nothing follows the system's
// appearance.
#include <QColor>

#include <filesystem>

class QWidget;

namespace tovik::ui::Marca {

inline constexpr QColor fundo{10, 10, 11};
inline constexpr QColor superficie{20, 20, 21};
inline constexpr QColor superficie2{28, 28, 30};
inline constexpr QColor campo{38, 38, 41};
inline constexpr QColor borda{35, 35, 38};
inline constexpr QColor bordaForte{58, 58, 63};
inline constexpr QColor texto{242, 242, 243};
inline constexpr QColor texto2{161, 161, 168};
inline constexpr QColor texto3{107, 107, 115};
inline constexpr QColor perigo{255, 69, 58};
inline constexpr QColor sucesso{48, 209, 88};
inline constexpr QColor marcador{255, 214, 10};
// Warnings that are not failures (nothing connected yet).
inline constexpr QColor alerta{255, 159, 10};
inline constexpr QColor blocoVideo{42, 42, 46};
inline constexpr QColor blocoLegenda{74, 64, 48};
inline constexpr QColor blocoTexto{64, 56, 90};
inline constexpr QColor blocoZoom{44, 74, 66};
inline constexpr QColor blocoMidia{81, 52, 74};
inline constexpr QColor blocoCena{82, 60, 44};
inline constexpr QColor blocoSom{44, 67, 83};
inline constexpr QColor blocoMusica{47, 74, 58};
// The accent is given as fractions (0.23, 0.51, 0.96), rounded to bytes.
inline constexpr QColor cor{59, 130, 245};

// The contrast ratio of two opaque colours (1 to 21), from their relative
// luminances in sRGB.
double contraste(QColor a, QColor b);
// `cor` mixed toward white, as little as gives `razao` against `fundo`: a
// block colour made readable as a symbol on a tile.
QColor legivel(QColor cor, QColor fundo, double razao);

// Where the word-mark pictures ("marca-palavra-escuro.png", "…-claro.png")
// and the window's icon are looked up: MERVEX_RESOURCES when set, else
// share/tovik-mervex beside the program's folder, else /usr/share/tovik-mervex.
std::filesystem::path resources();

// The word mark at `altura` pixels high: the dark or light picture, or the
// bold text "TOVIK Mervex" at 1.1 × `altura` when the picture is missing or
// does not read.
QWidget* palavra(bool escuro, double altura, QWidget* parent = nullptr);

}  // namespace tovik::ui::Marca
