/*
 * Gives the whole application its colours, metrics and fonts. `applyLook` is the entry point: it
 * installs the proxy style, then the palette, the default font and the style sheet on the
 * QApplication, and last the application-wide helpers. The palette and the sheet both take their
 * colours from `Marca`, so a widget drawn by Fusion and one drawn by the sheet agree. `tom` works
 * through that sheet as well: it sets a property on a label, and the sheet's selectors turn it
 * into a colour.
 */
#include "ui/kit/look.h"
#include "ui/kit/text.h"
#include "ui/kit/wheel_guard.h"
#include "ui/kit/accessible_names.h"
#include "ui/kit/focus_ring.h"

#include "ui/kit/brand.h"
#include "ui/kit/icons.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>

namespace tovik::ui {

namespace {

// Fusion draws the few native widgets we keep (menus, scroll bars, fields,
// dialogs); the proxy only removes what reads as another platform's chrome.
class MervexStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style passed to it.
    MervexStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // The hints listed here get a fixed answer whatever the widget; the rest go on to Fusion.
        // The two delays are in milliseconds.
        switch (hint) {
        case SH_Menu_SubMenuPopupDelay: return 120;
        case SH_ToolTip_WakeUpDelay: return 500;
        case SH_DialogButtonBox_ButtonsHaveIcons: return 0;
        case SH_UnderlineShortcut: return 0;
        default: return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        // The same 8 pixels as the QScrollBar rules in the style sheet; change them together.
        case PM_ScrollBarExtent: return 8;
        case PM_SmallIconSize: return 14;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

// HexRgb leaves out the alpha, so a translucent colour would come out opaque in the sheet.
QString hex(const QColor& c) { return c.name(QColor::HexRgb); }

QString styleSheet() {
    using namespace Marca;
    QString s = R"(
QToolTip { color: %texto; background: %superficie2; border: 1px solid %bordaForte; padding: 4px 6px; }
QMenu { background: %superficie2; color: %texto; border: 1px solid %bordaForte; padding: 4px 0; }
QMenu::item { padding: 4px 24px 4px 14px; }
QMenu::item:selected { background: %cor; color: white; border-radius: 4px; }
QMenu::separator { height: 1px; background: %borda; margin: 4px 8px; }
QMenu::right-arrow { width: 8px; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {
  background: %campo; color: %texto; border: 1px solid %bordaForte; border-radius: 6px; padding: 3px 6px;
  selection-background-color: %cor; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 1px solid %cor; }
QComboBox QAbstractItemView { background: %superficie2; color: %texto; selection-background-color: %cor; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }
QScrollBar::handle { background: %bordaForte; border-radius: 4px; min-height: 24px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QScrollArea { background: transparent; border: none; }
QDialog { background: %superficie; color: %texto; }
QLabel { color: %texto; }
QLabel[tom="texto2"] { color: %texto2; }
QLabel[tom="texto3"] { color: %texto3; }
QLabel[tom="alerta"] { color: %alerta; }
QLabel[tom="rotulo"]:disabled { color: %texto3; }
QCheckBox { color: %texto; spacing: 6px; }
QMessageBox { background: %superficie; }
QMessageBox QLabel { color: %texto; }
QPushButton { background: %campo; color: %texto; border: 1px solid %bordaForte; border-radius: 6px;
  padding: 4px 12px; min-height: 20px; }
QPushButton:pressed { background: %bordaForte; }
QPushButton:default { background: white; color: %fundo; border: none; }
QPushButton:disabled { color: %texto3; }
)";
    // The order matters, because the replacement is plain text: a name that begins with another
    // name has to come first. Were `%texto` replaced before `%texto2`, the latter would turn into
    // a colour with a stray 2 after it, and the rule would be lost. The same holds for
    // `%superficie2` before `%superficie` and `%bordaForte` before `%borda`.
    const std::pair<const char*, QColor> names[] = {
        {"%superficie2", superficie2}, {"%superficie", superficie}, {"%bordaForte", bordaForte},
        {"%borda", borda},             {"%campo", campo},           {"%texto3", texto3},
        {"%texto2", texto2},           {"%texto", texto},           {"%fundo", fundo},
        {"%cor", cor},                 {"%alerta", alerta},
    };
    for (const auto& [name, colour] : names) s.replace(name, hex(colour));
    return s;
}

QPalette palette() {
    using namespace Marca;
    QPalette p;
    p.setColor(QPalette::Window, fundo);
    p.setColor(QPalette::WindowText, texto);
    p.setColor(QPalette::Base, campo);
    p.setColor(QPalette::AlternateBase, superficie2);
    p.setColor(QPalette::Text, texto);
    p.setColor(QPalette::Button, campo);
    p.setColor(QPalette::ButtonText, texto);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, cor);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, superficie2);
    p.setColor(QPalette::ToolTipText, texto);
    p.setColor(QPalette::PlaceholderText, texto3);
    p.setColor(QPalette::Link, cor);
    p.setColor(QPalette::Mid, bordaForte);
    p.setColor(QPalette::Dark, borda);
    p.setColor(QPalette::Light, bordaForte);
    // The calls above set a role for every colour group at once, so the disabled greys must come
    // after them or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, texto3);
    return p;
}

}  // namespace

// For example, `sistema(13)` asks for 13 * 72 / 96 = 9.75 points, which is 13 pixels at 96 dpi.
QFont sistema(double size, QFont::Weight weight) {
    QFont font("Inter");
    font.setStyleHint(QFont::SansSerif);
    // Screens are laid out in logical pixels; Qt's points are 1/72 inch at
    // the 96-dpi logical resolution.
    font.setPointSizeF(size * 72.0 / 96.0);
    font.setWeight(weight);
    return font;
}

// The sheet matches this property with selectors such as `QLabel[tom="texto2"]`. A name without a
// selector leaves the label in the plain text colour. Qt reads the property when it polishes the
// label, so a change made after that shows only once the label is polished again.
void tom(QLabel* label, const char* name) { label->setProperty("tom", name); }

void applyLook(QApplication& app) {
    static bool applied = false;
    // A second call returns at once, so the style is not replaced and the helpers are not
    // installed twice.
    if (applied) return;
    applied = true;
    // The application takes ownership of the style.
    app.setStyle(new MervexStyle);
    app.setPalette(palette());
    app.setFont(sistema(13));
    Icons::load();
    app.setStyleSheet(styleSheet());
    installWheelGuard(app);
    installPlainText(app);
    installFocusRing(app);
    installAccessibleNames(app);
}

}  // namespace tovik::ui
