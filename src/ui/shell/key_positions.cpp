/*
 * Maps a native key code to the key a US layout has at that position by searching a small constant
 * table, and falls back to Qt's own key when the table has no match.
 */
#include "ui/shell/key_positions.h"

#include <QtCore/qnamespace.h>

namespace tovik::ui {

namespace {

struct Place {
    std::uint32_t code;
    Qt::Key key;
};

// X keycodes (evdev + 8) of the keys the shortcuts use.
constexpr Place kPlaces[] = {
    {10, Qt::Key_1},  {11, Qt::Key_2},  {12, Qt::Key_3},     {13, Qt::Key_4},     {14, Qt::Key_5},
    {15, Qt::Key_6},  {16, Qt::Key_7},  {17, Qt::Key_8},     {18, Qt::Key_9},     {19, Qt::Key_0},
    {20, Qt::Key_Minus}, {21, Qt::Key_Equal},
    {24, Qt::Key_Q},  {25, Qt::Key_W},  {26, Qt::Key_E},     {27, Qt::Key_R},     {28, Qt::Key_T},
    {29, Qt::Key_Y},  {30, Qt::Key_U},  {31, Qt::Key_I},     {32, Qt::Key_O},     {33, Qt::Key_P},
    {38, Qt::Key_A},  {39, Qt::Key_S},  {40, Qt::Key_D},     {41, Qt::Key_F},     {42, Qt::Key_G},
    {43, Qt::Key_H},  {44, Qt::Key_J},  {45, Qt::Key_K},     {46, Qt::Key_L},
    {52, Qt::Key_Z},  {53, Qt::Key_X},  {54, Qt::Key_C},     {55, Qt::Key_V},     {56, Qt::Key_B},
    {57, Qt::Key_N},  {58, Qt::Key_M},  {59, Qt::Key_Comma}, {60, Qt::Key_Period}, {61, Qt::Key_Slash},
};

}  // namespace

int usKeyAt(std::uint32_t nativeScanCode, int qtKey) {
    if (nativeScanCode == 0) return qtKey;
    // On AZERTY the key right of Tab has code 24 and types A; the table gives Qt::Key_Q. The codes
    // have gaps, such as 22 and 23, so this searches pairs instead of indexing by code.
    for (const Place& p : kPlaces)
        if (p.code == nativeScanCode) return p.key;
    return qtKey;  // arrows, space, delete, escape: same everywhere
}

}  // namespace tovik::ui
