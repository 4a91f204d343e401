/*
 * Turns a symbol name into a tinted pixmap or icon by drawing one character of an icon font. A
 * request goes from icon() to pixmap(), which looks in its cache and on a miss calls drawn(); that
 * finds the table row, makes sure the font is registered and paints the glyph, or a dot when
 * either step fails. The font is therefore loaded with the first glyph drawn, without a separate
 * call to load(). The family name, the names already logged and the pixmap cache live as long as
 * the process.
 */
#include "ui/kit/icons.h"

#include "platform/log/log.h"

#include <QFontDatabase>
#include <QPainter>

#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

namespace tovik::ui::Icons {

namespace {

// The views point at string literals, so they never dangle. A glyph has to fit one 16-bit unit
// because drawn() makes a single QChar of it; a code point above 0xffff would not compile in the
// braced table.
struct Row {
    std::string_view symbol;  // the name the screens use
    char16_t glyph;           // its Material Icons code point
};

// Symbol name → Material Icons glyph (name in the comment).
constexpr Row kRows[] = {
    {"photo.on.rectangle.angled", 0xe413},  // photo_library
    {"photo.on.rectangle", 0xe413},         // photo_library
    {"wand.and.stars", 0xe663},             // auto_fix_high
    {"captions.bubble", 0xe01c},            // closed_caption
    {"text.quote", 0xe244},                 // format_quote
    {"textformat", 0xe262},                 // text_fields
    {"music.note", 0xe405},                 // music_note
    {"sparkles", 0xe65f},                   // auto_awesome
    {"flame.fill", 0xe80e},                // whatshot
    {"mic.fill", 0xe029},                  // mic
    {"sparkle", 0xe3e4},                   // flare
    {"graduationcap.fill", 0xe80c},        // school
    {"cart.fill", 0xe8cc},                 // shopping_cart
    {"film.fill", 0xe02c},                 // movie
    {"camera.fill", 0xe412},               // photo_camera
    {"tv.fill", 0xe333},                   // tv
    {"square.split.2x1", 0xe949},           // vertical_split
    {"camera.filters", 0xe43b},             // photo_filter
    {"aspectratio", 0xe85b},                // aspect_ratio
    {"speaker.wave.2", 0xe050},             // volume_up
    {"person.crop.square", 0xe851},         // account_box
    {"square.on.circle", 0xe574},           // category
    {"brain.head.profile", 0xea4a},         // psychology
    {"chevron.left", 0xe5cb},               // chevron_left
    {"chevron.right", 0xe5cc},              // chevron_right
    {"chevron.down", 0xe5cf},               // expand_more
    {"chevron.up", 0xe5ce},                 // expand_less
    {"arrow.uturn.backward", 0xe166},       // undo
    {"arrow.uturn.forward", 0xe15a},        // redo
    {"square.and.arrow.up", 0xe6b8},        // ios_share
    {"xmark", 0xe5cd},                      // close
    {"xmark.circle.fill", 0xe5c9},          // cancel
    {"minus", 0xe15b},                      // remove
    {"plus", 0xe145},                       // add
    {"magnifyingglass", 0xe8b6},            // search
    {"trash", 0xe872},                      // delete
    {"sparkle.magnifyingglass", 0xe8b6},    // search
    {"pencil", 0xe3c9},                     // edit
    {"gearshape", 0xe8b8},                  // settings
    {"folder", 0xe2c7},                     // folder
    {"clock.arrow.circlepath", 0xe889},     // history
    {"keyboard", 0xe312},                   // keyboard
    {"ellipsis", 0xe5d3},                   // more_horiz
    {"play.fill", 0xe037},                  // play_arrow
    {"pause.fill", 0xe034},                 // pause
    {"film", 0xe02c},                       // movie
    {"doc", 0xe24d},                        // insert_drive_file
    {"record.circle", 0xe061},              // fiber_manual_record
    {"line.3.horizontal", 0xe5d2},          // menu
    {"square", 0xe3c6},                     // crop_square
    {"square.on.square", 0xe3e0},           // filter_none
    {"checkmark", 0xe5ca},                  // check
    {"checkmark.seal.fill", 0xef76},        // verified
    {"exclamationmark.triangle", 0xe002},   // warning
    {"exclamationmark.circle", 0xe000},     // error
    {"checkmark.circle.fill", 0xe86c},      // check_circle
    {"desktopcomputer", 0xe30a},            // computer
    {"video", 0xe04b},                      // videocam
    {"doc.on.doc", 0xe14d},                 // content_copy
    {"icloud.and.arrow.up", 0xe2c3},        // cloud_upload
    {"icloud", 0xe2bd},                     // cloud
    {"calendar.badge.clock", 0xe8b5},       // schedule
    {"person.crop.circle", 0xe853},         // account_circle
    {"person.crop.circle.badge.checkmark", 0xe8e8},  // verified_user
    {"mic", 0xe029},                        // mic
    {"waveform", 0xe1b8},                   // graphic_eq
    {"speedometer", 0xe9e4},                // speed
    {"arrow.clockwise", 0xe5d5},            // refresh
    {"arrow.down.circle", 0xe2c4},          // file_download
    {"arrow.counterclockwise", 0xe8b3},     // restore
    {"photo", 0xe3f4},                      // image
    {"command", 0xeae7},                    // keyboard_command_key
    {"sidebar.left", 0xe9bd},               // menu_open
    {"square.stack.3d.up", 0xe53b},         // layers
    {"cloud", 0xe2bd},                      // cloud
    {"play.rectangle.on.rectangle", 0xe41b},  // slideshow
    {"eye", 0xe8f4},                        // visibility
    {"tray.and.arrow.down", 0xe168},        // move_to_inbox
    {"rectangle.stack", 0xe431},            // collections_bookmark
    {"scissors", 0xe14e},                  // content_cut
    {"arrow.right.to.line", 0xe5dd},       // last_page
    {"arrow.left.to.line", 0xe5dc},        // first_page
    {"snowflake", 0xeb3b},                 // ac_unit
    {"gauge.with.dots.needle.67percent", 0xe9e4},  // speed
    {"flag", 0xe153},                      // flag
    {"eraser", 0xe3f3},                    // healing
    {"arrow.left.and.right", 0xe8d4},      // swap_horiz
    {"rotate.right", 0xe41a},              // rotate_right
    {"backward.end.alt", 0xe020},          // fast_rewind
    {"water.waves", 0xe176},               // waves
    {"heart.fill", 0xe87d},                // favorite
    {"plus.magnifyingglass", 0xe8ff},      // zoom_in
    {"bolt.fill", 0xe3e7},                 // flash_on
    {"sun.max.fill", 0xe430},              // wb_sunny
    {"circle.dotted", 0xe3a5},             // blur_on
    {"waveform.slash", 0xe94a},            // voice_over_off
    {"arrow.right.to.line.compact", 0xea77},  // login
    {"arrow.left.to.line.compact", 0xe9ba},   // logout
    {"delete.backward", 0xe14a},           // backspace
    {"square.3.layers.3d", 0xe53b},        // layers
    {"arrow.left.arrow.right", 0xe8d4},    // swap_horiz
    {"stop.circle.fill", 0xe047},           // stop
    {"rectangle.dashed", 0xe162},           // select_all
    {"arrow.up.left.and.arrow.down.right", 0xe5d0},  // fullscreen
    {"arrow.down.right.and.arrow.up.left", 0xe5d1},  // fullscreen_exit
    {"square.and.arrow.down", 0xe2c4},      // file_download
    {"calendar", 0xe878},                   // event
    {"stop.fill", 0xe047},                  // stop
    {"record.circle.fill", 0xe061},         // fiber_manual_record
    // The library's effects, filters, transitions and elements.
    {"wand.and.rays", 0xe664},              // auto_fix_normal
    {"nosign", 0xe14b},                     // block
    {"circle.lefthalf.filled", 0xeb37},     // contrast
    {"moon.fill", 0xe3a7},                  // brightness_2
    {"drop.fill", 0xe798},                  // water_drop
    {"arrow.triangle.2.circlepath", 0xe627},  // sync
    {"waveform.path", 0xe62d},              // vibration
    {"arrow.left.square", 0xe5c4},          // arrow_back
    {"arrow.right.square", 0xe5c8},         // arrow_forward
    {"arrow.up.square", 0xe5d8},            // arrow_upward
    {"arrow.down.square", 0xe5db},          // arrow_downward
    {"circle.dashed", 0xe40c},              // panorama_fish_eye
    {"square.stack.3d.forward.dottedline", 0xe661},  // auto_awesome_motion
    {"textformat.size", 0xe245},            // format_size
    {"highlighter", 0xe25f},                // highlight
    {"list.bullet", 0xe241},                // format_list_bulleted
    {"number", 0xe9ef},                     // tag
    {"rectangle.split.2x1", 0xe949},        // vertical_split
    {"person.text.rectangle", 0xea67},      // badge
    {"rectangle", 0xe3c3},                  // crop_landscape
    // The library's sound, voice and narration tiles.
    {"wind", 0xefd8},                       // air
    {"arrow.right", 0xe5c8},                // arrow_forward
    {"bubble.left", 0xe0cb},                // chat_bubble_outline
    {"bell", 0xe7f4},                       // notifications
    {"burst", 0xea0b},                      // bolt
    {"arrow.up.right", 0xf1e1},             // north_east
    {"cursorarrow.click", 0xe762},          // ads_click
    {"camera", 0xe412},                     // photo_camera
    {"app.badge", 0xe7f7},                  // notifications_active
    {"clock", 0xe8b5},                      // schedule
    {"person.wave.2", 0xe91f},              // record_voice_over
    {"waveform.badge.mic", 0xe8c8},         // settings_voice
    {"text.bubble", 0xe0b7},                // chat
    {"scribble.variable", 0xe155},          // gesture
    {"rectangle.on.rectangle", 0xe3e0},     // filter_none
    {"sparkles.rectangle.stack", 0xe661},   // auto_awesome_motion
    {"text.alignleft", 0xe236},             // format_align_left
    {"text.aligncenter", 0xe234},           // format_align_center
    {"text.alignright", 0xe237},            // format_align_right
    {"play.circle", 0xe039},                // play_circle_outline
    {"star", 0xe838},                       // star
    {"diamond", 0xead5},                    // diamond
    {"minus.circle", 0xe15d},               // remove_circle_outline
    {"plus.circle", 0xe148},                // add_circle_outline
};

// Scans from the top and compares whole names, case included, so "Trash" does not find "trash". If
// a symbol stood in two rows, the upper one would win. The pointer aims into the constant table
// and stays valid; nullptr means no row.
const Row* find(std::string_view symbol) {
    for (const Row& row : kRows)
        if (row.symbol == symbol) return &row;
    return nullptr;
}


// An empty name means the font is not registered yet. It is handed out by reference so that load()
// can fill it in.
QString& familyName() {
    static QString name;
    return name;
}

// Remembers reported names for the life of the process. The cache in pixmap() alone would not
// prevent repeats, since a name asked for at another size, colour or ratio reaches drawn() again.
// insert() gives true in `second` only for a new name, so the test and the record are one step
// under the lock.
void logMissing(std::string_view symbol) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> logged;
    std::lock_guard lock(mutex);
    if (logged.insert(std::string(symbol)).second) diagnosis::note("", "icon without a glyph: " + std::string(symbol));
}

}  // namespace

// May be called any number of times: after a success it returns at once. A failure is not
// remembered, so the next call tries the file again.
bool load() {
    if (!familyName().isEmpty()) return true;
    int id = QFontDatabase::addApplicationFont(fontFile);
    if (id < 0) {
        diagnosis::note("", std::string("icon font missing: ") + fontFile + " (package fonts-material-design-icons-iconfont)");
        return false;
    }
    QStringList families = QFontDatabase::applicationFontFamilies(id);
    // The family name comes from the font file itself, so the QFont in drawn() asks for what Qt
    // registered. If the file yields no family, the name stays empty and the result is false.
    if (!families.isEmpty()) familyName() = families.front();
    return !familyName().isEmpty();
}

// Looks only at the table and does not touch the font: a known symbol still draws as a dot if
// load() fails.
bool known(std::string_view symbol) { return find(symbol) != nullptr; }

namespace {

// Paints in logical units on a bitmap of device pixels. Runs only on a cache miss in pixmap(),
// which keeps the result, the dot included.
QPixmap drawn(std::string_view symbol, double size, const QColor& colour, qreal ratio) {
    // Rounded up so a fractional size isn't cut off at the right and bottom: 15 at ratio 1.5 is
    // 22.5 device pixels and gives a side of 23.
    const int side = static_cast<int>(std::ceil(size * ratio));
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    // Set before the painter opens, so that the painter scales by the ratio and everything below
    // can be given in units of `size`.
    out.setDevicePixelRatio(ratio);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Row* row = find(symbol);
    if (!row) logMissing(symbol);
    // The order matters: load() runs only for a name that has a row, so an unknown name doesn't
    // touch the font file. A known name without a font gets the same dot but isn't logged as
    // lacking a glyph.
    if (!row || !load()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // Centred, since 0.35 + 0.3 + 0.35 make up the whole side: at size 20 the dot is 6 across
        // and starts at 7.
        painter.drawEllipse(QRectF(size * 0.35, size * 0.35, size * 0.3, size * 0.3));
        return out;
    }
    QFont font(familyName());
    // Pixel sizes are whole numbers above zero, so 13.5 becomes 14, and 0.3, which rounds to 0, is
    // raised to 1.
    font.setPixelSize(qMax(1, qRound(size)));
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString(QChar(row->glyph)));
    return out;
}

}  // namespace

// Returns a copy, which is cheap because QPixmap shares its data; a copy already handed out
// survives a later clearing of the cache.
QPixmap pixmap(std::string_view symbol, double size, const QColor& colour, qreal ratio) {
    // Buttons repaint on every hover and the transport bar while playing:
    // each glyph is drawn once per look. Pixmaps live on the GUI thread only.
    using Key = std::tuple<std::string, double, QRgb, qreal>;
    static std::map<Key, QPixmap> cache;
    // rgba() keeps the alpha, so the faded colour that icon() uses gets its own entry. Sizes and
    // ratios compare exactly: 16 and 16.01 are two looks.
    Key key{std::string(symbol), size, colour.rgba(), ratio};
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // Checked before the insert, so the map can reach 1025 entries; the next miss empties it and
    // starts again with one. Everything is dropped together instead of tracking which entry is
    // oldest.
    if (cache.size() > 1024) cache.clear();
    return cache.emplace(std::move(key), drawn(symbol, size, colour, ratio)).first->second;
}

QIcon icon(std::string_view symbol, double size, const QColor& colour) {
    QIcon out;
    QColor disabled = colour;
    // Scales the colour's own alpha instead of setting a fixed one: an opaque colour ends at 0.35,
    // one at 0.8 ends at 0.28.
    disabled.setAlphaF(colour.alphaF() * 0.35);
    // At size 16 this gives bitmaps of 16 and 32 device pixels. Each carries its ratio, and Qt
    // chooses between them for the screen it draws on.
    for (qreal ratio : {1.0, 2.0}) {
        out.addPixmap(pixmap(symbol, size, colour, ratio), QIcon::Normal);
        out.addPixmap(pixmap(symbol, size, disabled, ratio), QIcon::Disabled);
    }
    return out;
}

}  // namespace tovik::ui::Icons
