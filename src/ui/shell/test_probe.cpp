#include "ui/shell/test_probe.h"

#include "editor/exports.h"

#include "editor/editor.h"
#include "compose/onscreen_frames.h"
#include "editor/previews.h"
#include "editor/project_files.h"
#include "editor/sheets.h"
#include "editor/timeline.h"
#include "ui/kit/tabular.h"
#include "ui/player/player_view.h"
#include "ui/shell/editor_window.h"
#include "ui/player/canvas_layer.h"
#include "ui/timeline/timeline_view.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace tovik::ui::probe {

namespace {

QString& folder() {
    static QString path;
    return path;
}

// Milliseconds of the clock the X server stamps its events with.
qint64 monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

QJsonValue optional(const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(); }

QJsonArray globalRect(const QWidget* w, QRectF r) {
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return QJsonArray{at.x() + r.x(), at.y() + r.y(), r.width(), r.height()};
}

// The scrolling panels on screen: each one's scroll position and range, and
// the middle of a drop-down, spin box or slider in its view to aim a wheel at
// (else the middle of the view).
QJsonObject scrollPanels(EditorWindow* w) {
    QJsonObject panels;
    for (const char* name : {"painelLegendas", "painelIA", "secaoTexto", "secaoAudio", "secaoEfeitos", "secaoFiltros",
                             "secaoElementos", "secaoTransicoes", "secaoMidia", "inspetorVideo", "rolagemItem",
                             "rolagemConfiguracoes"}) {
        auto* area = w->findChild<QAbstractScrollArea*>(name);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!area && top != w && top->isVisible()) area = top->findChild<QAbstractScrollArea*>(name);
        if (!area || !area->isVisible()) continue;
        QJsonObject panel{{"value", area->verticalScrollBar()->value()},
                          {"max", area->verticalScrollBar()->maximum()}};
        const QRect view(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
        panel["centre"] = QJsonArray{view.center().x(), view.center().y()};
        for (QWidget* control : area->viewport()->findChildren<QWidget*>()) {
            const bool kind = qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractSpinBox*>(control) ||
                              (qobject_cast<QAbstractSlider*>(control) && !qobject_cast<QScrollBar*>(control));
            const QPoint centre = control->mapToGlobal(control->rect().center());
            if (!kind || !control->isVisible() || !view.adjusted(0, 8, 0, -8).contains(centre)) continue;
            panel["control"] = QJsonArray{centre.x(), centre.y()};
            panel["controlName"] = control->objectName();
            break;
        }
        panels[name] = panel;
    }
    return panels;
}

// The named drop-downs, sliders and spin boxes shown in any window, where a
// hand would take them (a slider by its handle) and the value each shows;
// one in a scrolling panel only while its middle is in view.
QJsonObject controls() {
    QJsonObject found;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || (top->windowFlags() & Qt::Popup) == Qt::Popup) continue;
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (w->objectName().isEmpty() || !w->isVisible() || qobject_cast<QScrollBar*>(w)) continue;
            QPoint at = w->rect().center();
            QJsonValue value;
            if (auto* combo = qobject_cast<QComboBox*>(w)) {
                value = combo->currentText();
            } else if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
                value = slider->value();
                QStyleOptionSlider option;
                option.initFrom(slider);
                option.orientation = slider->orientation();
                option.minimum = slider->minimum(), option.maximum = slider->maximum();
                option.sliderPosition = option.sliderValue = slider->value();
                option.upsideDown = slider->invertedAppearance();
                at = slider->style()
                         ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
                         .center();
            } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
                value = spin->text();
            } else {
                continue;
            }
            const QPoint centre = w->mapToGlobal(at);
            bool shown = true;
            QString panel;  // the nearest scrolling panel's name, when in one
            for (QWidget* up = w->parentWidget(); up && up != top; up = up->parentWidget())
                if (auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget()); area && area->viewport() == up) {
                    shown = shown && QRect(up->mapToGlobal(QPoint(0, 0)), up->size()).adjusted(0, 6, 0, -6).contains(centre);
                    if (panel.isEmpty()) panel = area->objectName();
                }
            if (!shown) continue;
            // Panels reuse names ("saida" in the captions tab and the inspector).
            found[panel.isEmpty() ? w->objectName() : panel + "/" + w->objectName()] =
                QJsonObject{{"at", QJsonArray{centre.x(), centre.y()}}, {"value", value}, {"focus", w->hasFocus()}};
        }
    }
    return found;
}

// Where the caption at the playhead and each text are drawn, on screen.
void canvasState(EditorWindow* w, QJsonObject& s) {
    Editor& ed = w->editor();
    const Project& p = ed.project();
    s["captionY"] = p.style().y;
    s["selectedCaption"] = ed.selectedCaption() ? QJsonValue(*ed.selectedCaption()) : QJsonValue();
    auto* layer = w->findChild<CanvasLayer*>();
    if (!layer || !layer->isVisible()) return;
    const double k = layer->width() / p.size().width;
    for (const Caption& c : ed.captions())
        if (c.start <= ed.time() && ed.time() < c.end) {
            const Composer::Rect f = Composer::captionFrame(c, p);
            s["caption"] = globalRect(layer, QRectF(f.x * k, f.y * k, f.width * k, f.height * k));
        }
    QJsonArray texts;
    for (const Overlay& o : p.overlays) {
        QJsonObject text{{"x", o.x ? QJsonValue(*o.x) : QJsonValue()}, {"y", o.y}};
        if (auto r = layer->itemRect(o, ed.time())) text["rect"] = globalRect(layer, *r);
        texts.append(text);
    }
    s["texts"] = texts;
    // The selected item's box over the preview, while it shows.
    if (QWidget* box = layer->itemBoxWidget(); box && box->isVisible())
        s["itemBox"] = globalRect(box, QRectF(box->rect()));
}

QJsonObject stateOf(EditorWindow* w) {
    Editor& ed = w->editor();
    const Project& p = ed.project();
    QJsonObject s;
    s["window"] = QString::number(w->winId());
    s["studio"] = w->showsStudio();
    s["time"] = ed.time();
    s["rate"] = ed.player().rate();
    s["playerTime"] = ed.player().currentTime();
    s["duration"] = p.duration();
    QJsonArray clips;
    for (double t : p.cutTimes()) clips.append(t);
    s["cutTimes"] = clips;
    QJsonArray overlays;
    for (const Overlay& o : p.overlays) overlays.append(QString::fromStdString(o.text));
    s["overlays"] = overlays;
    QJsonArray markers;
    for (const auto& m : ed.timeline().markerTimes()) markers.append(m.t);
    s["markers"] = markers;
    // Views such as the markers follow the project's next commit.
    s["commitPending"] = ed.commitPending();
    s["markIn"] = optional(ed.timeline().markIn());
    s["markOut"] = optional(ed.timeline().markOut());
    s["bigPreview"] = ed.timeline().bigPreview();
    s["zoom"] = ed.timeline().zoom();
    s["selection"] = ed.selection().has_value();
    s["history"] = int(ed.history().size());
    s["file"] = ed.files().fileURL() ? QString::fromStdString(ed.files().fileURL()->path()) : QString();
    s["scrollPanels"] = scrollPanels(w);
    s["controls"] = controls();
    canvasState(w, s);
    s["future"] = int(ed.future().size());
    // The preview of the project as it stands is built (none building).
    s["previewBuilt"] = ed.previews().preview() != nullptr && !ed.previews().building();
    s["busy"] = ed.busy() ? QJsonValue(QString::fromStdString(*ed.busy())) : QJsonValue();
    s["error"] = ed.error() ? QJsonValue(QString::fromStdString(*ed.error())) : QJsonValue();
    s["notice"] = ed.notice() ? QJsonValue(QString::fromStdString(*ed.notice())) : QJsonValue();
    s["words"] = int(p.words.size());
    // An alert open over the window (a question of the Shell): its text and
    // where each of its buttons is on screen.
    // Where it is on screen, and whether its text shows as plain text.
    for (QMessageBox* box : w->findChildren<QMessageBox*>()) {
        if (!box->isVisible()) continue;
        QJsonObject answers;
        for (QAbstractButton* button : box->buttons()) {
            const QPoint centre = button->mapToGlobal(button->rect().center());
            answers[button->text()] = QJsonArray{centre.x(), centre.y()};
        }
        const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        s["alert"] = QJsonObject{{"text", box->text()},
                                 {"buttons", answers},
                                 {"rect", globalRect(box, QRectF(box->rect()))},
                                 {"plain", label && label->textFormat() == Qt::PlainText}};
    }
    const Sheets& sh = ed.sheets();
    QJsonObject sheets;
    sheets["exportar"] = sh.exportarOpen();
    sheets["recorder"] = sh.recorderOpen();
    sheets["shortcuts"] = sh.shortcutsOpen();
    s["sheets"] = sheets;
    if (auto* readout = w->findChild<RotuloTabular*>("tempo")) s["readout"] = readout->texto();
    // Where the ruler is on screen: the x of 0 s and of the end, and the
    // part of it that shows.
    if (auto* view = w->findChild<TimelineView*>(); view && view->isVisible()) {
        const QPoint origin = view->mapToGlobal(QPoint(0, TimelineView::rulerHeight / 2));
        s["ruler"] = QJsonObject{{"start", origin.x() + view->xOf(0)},
                                 {"end", origin.x() + view->xOf(p.duration())},
                                 {"left", origin.x() + TimelineView::areaLeft},
                                 {"right", origin.x() + view->width()},
                                 {"y", origin.y()}};
        // The clip row's blocks as drawn, in the view's order.
        QJsonArray clipBlocks;
        for (const TimelineBlock& b : view->rows().clips) {
            const double x0 = view->xOf(b.start), x1 = view->xOf(b.end);
            clipBlocks.append(globalRect(view, QRectF(x0, TimelineView::rowTop(0), x1 - x0, TimelineView::rowHeight)));
        }
        s["clipBlocks"] = clipBlocks;
    }
    // The library rail's tabs on screen, and the panel the library shows.
    QJsonObject tabs;
    for (QWidget* tab : w->findChildren<QWidget*>()) {
        const QString name = tab->objectName();
        if (!name.startsWith("aba-") || !tab->isVisible()) continue;
        const QPoint centre = tab->mapToGlobal(tab->rect().center());
        tabs[name.mid(4)] = QJsonArray{centre.x(), centre.y()};
    }
    s["tabs"] = tabs;
    // The start screen's brand line: where it is on screen, and whether it
    // is the word-mark picture or the bold name that stands in for it.
    for (const char* name : {"palavraImagem", "palavraTexto"})
        if (auto* mark = w->findChild<QLabel*>(name); mark && mark->isVisible())
            s["wordMark"] = QJsonObject{{"rect", globalRect(mark, QRectF(mark->rect()))},
                                        {"picture", QString(name) == "palavraImagem"}};
    // The library's tiles that add an item, where they show on screen (the
    // middle of the part a scrolling panel leaves in view).
    QJsonObject buttons;
    for (QAbstractButton* button : w->findChildren<QAbstractButton*>()) {
        const QString name = button->objectName();
        if (name == "automatico" && button->isVisible()) {
            const QPoint centre = button->mapToGlobal(button->rect().center());
            s["automatico"] = QJsonArray{centre.x(), centre.y()};
        }
        if (!button->isVisible() || !(name == "novoTexto" || name.startsWith("emoji") || name.startsWith("cena_")))
            continue;
        const QRect shown = button->visibleRegion().boundingRect();
        if (shown.height() < button->height() / 2) continue;
        const QPoint centre = button->mapToGlobal(shown.center());
        buttons[name] = QJsonArray{centre.x(), centre.y()};
    }
    s["buttons"] = buttons;
    // The top bar's Exportar and the export queue's status with its Cancelar.
    if (auto* exportar = w->findChild<QAbstractButton*>("exportar"); exportar && exportar->isVisible()) {
        const QPoint centre = exportar->mapToGlobal(exportar->rect().center());
        s["exportar"] = QJsonArray{centre.x(), centre.y()};
    }
    if (QWidget* strip = w->findChild<QWidget*>("exportacoes"); strip && strip->isVisible()) {
        QJsonObject shown;
        if (auto* text = strip->findChild<QLabel*>("resumo")) shown["text"] = text->text();
        if (auto* cancel = strip->findChild<QAbstractButton*>("cancelar"); cancel && cancel->isVisible()) {
            const QPoint centre = cancel->mapToGlobal(cancel->rect().center());
            shown["cancelar"] = QJsonArray{centre.x(), centre.y()};
        }
        s["exportStrip"] = shown;
    }
    s["exports"] = int(ed.exports().jobs().size());
    // The picture of the preview on screen.
    if (auto* view = w->findChild<PlayerView*>(); view && view->isVisible()) {
        const QRect r = view->videoRect().toRect();
        const QPoint at = view->mapToGlobal(r.topLeft());
        s["preview"] = QJsonArray{at.x(), at.y(), r.width(), r.height()};
    }
    if (QWidget* library = w->findChild<QWidget*>("biblioteca"); library && library->isVisible())
        for (const char* panel : {"painelLegendas", "painelIA"})
            if (QWidget* shown = library->findChild<QWidget*>(panel); shown && shown->isVisible()) {
                s["libraryPanel"] = QString(panel);
                // How far the panel's column reaches past what its scroll area shows: > 0 clips.
                if (auto* scroll = qobject_cast<QScrollArea*>(shown); scroll && scroll->widget())
                    s["libraryPanelOverflow"] = scroll->widget()->width() - scroll->viewport()->width();
            }
    // The inspector's whole-video groups: where each header is on screen and
    // whether its group is open (its header offers to close it).
    if (QWidget* view = w->findChild<QWidget*>("inspetorVideo"); view && view->isVisible()) {
        QJsonObject groups;
        for (QAbstractButton* header : view->findChildren<QAbstractButton*>()) {
            const QString name = header->objectName();
            if (!name.startsWith("grupo-") || !header->isVisible()) continue;
            const QPoint centre = header->mapToGlobal(header->rect().center());
            groups[header->text()] = QJsonObject{{"at", QJsonArray{centre.x(), centre.y()}},
                                                 {"open", header->toolTip().startsWith("Fechar: ")}};
        }
        s["inspectorGroups"] = groups;
    }
    QWidget* focused = QApplication::focusWidget();
    s["focus"] = focused ? QString("%1 %2").arg(focused->metaObject()->className(), focused->objectName()) : QString();
    if (focused) {
        const QPoint centre = focused->mapToGlobal(focused->rect().center());
        s["focusAt"] = QJsonArray{centre.x(), centre.y()};
    }
    // The ring over the window that has the focus (the studio or a window of its own).
    auto* ring = focused ? focused->window()->findChild<QWidget*>("anelDeFoco") : nullptr;
    s["focusRing"] = ring && ring->isVisible();
    // The other windows on screen (dialogs, the settings, file choosers).
    QJsonArray windows;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != w && top->isVisible() && !top->windowTitle().isEmpty())
            windows.append(QString("%1 %2").arg(top->metaObject()->className(), top->windowTitle()));
    s["windows"] = windows;
    if (QWidget* popup = QApplication::activePopupWidget()) s["popup"] = popup->metaObject()->className();
    // The buttons of the open export sheet, by their text.
    if (QDialog* sheet = w->openSheet("exportar"); sheet && sheet->isVisible()) {
        QJsonObject buttons;
        for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>())
            if (button->isVisible() && !button->text().isEmpty()) {
                const QPoint centre = button->mapToGlobal(button->rect().center());
                buttons[button->text()] = QJsonArray{centre.x(), centre.y()};
            }
        s["sheetButtons"] = buttons;
    }
    // The list of missing files, while it is open: each row's name (and
    // whether it shows as plain text), where its "Procurar…" is, and the
    // sheet's own buttons by their text.
    if (QDialog* sheet = w->openSheet("faltando"); sheet && sheet->isVisible()) {
        QJsonArray rows;
        for (QWidget* row : sheet->findChildren<QWidget*>("linhaFaltando")) {
            if (!row->isVisible()) continue;
            QJsonObject entry;
            if (auto* name = row->findChild<QLabel*>("nome")) {
                entry["name"] = name->text();
                entry["plain"] = name->textFormat() == Qt::PlainText;
            }
            if (auto* refused = row->findChild<QLabel*>("recusado")) entry["refused"] = refused->text();
            if (auto* find = row->findChild<QAbstractButton*>("procurar")) {
                const QPoint centre = find->mapToGlobal(find->rect().center());
                entry["find"] = QJsonArray{centre.x(), centre.y()};
            }
            rows.append(entry);
        }
        QJsonObject buttons;
        for (const char* name : {"cancelar", "abrirSem"})
            if (auto* button = sheet->findChild<QAbstractButton*>(name); button && button->isEnabled()) {
                const QPoint centre = button->mapToGlobal(button->rect().center());
                buttons[name] = QJsonArray{centre.x(), centre.y()};
            }
        s["missing"] = QJsonObject{{"rows", rows}, {"buttons", buttons}};
    }
    // The keys the shortcuts list shows, while it is open.
    if (QDialog* sheet = w->openSheet("shortcuts")) {
        QJsonArray keys;
        for (QObject* label : sheet->findChildren<QObject*>("teclas")) keys.append(label->property("text").toString());
        s["shortcutsListed"] = keys;
    }
    return s;
}

void writeState() {
    static QByteArray last;
    const auto windows = EditorWindow::windows();
    if (windows.empty()) return;
    const QByteArray bytes = QJsonDocument(stateOf(windows.front())).toJson(QJsonDocument::Indented);
    if (bytes == last) return;
    QSaveFile file(folder() + "/state.json");
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(bytes);
    if (file.commit()) last = bytes;
}

// A folder of this user's, closed to everyone else: the probe writes nowhere
// another user could have prepared or could read.
bool usable(const QByteArray& path) {
    struct stat st {};
    if (path.isEmpty() || path[0] != '/' || lstat(path.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

void startFromEnvironment() {
    const QByteArray path = qgetenv("MERVEX_TEST_PROBE");
    if (path.isEmpty()) return;
    if (!usable(path)) {
        qWarning("MERVEX_TEST_PROBE must name a folder of this user's that only the user can open");
        return;
    }
    folder() = QString::fromLocal8Bit(path);
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] { writeState(); });
    timer->start(20);
}

void keyDecided(const QKeyEvent& event, bool handled) {
    if (folder().isEmpty()) return;
    const qint64 decided = monotonicMs();
    writeState();
    QFile log(folder() + "/keys.log");
    if (!log.open(QIODevice::Append | QIODevice::Text)) return;
    log.write(QString("%1 %2 %3 %4\n")
                  .arg(event.key())
                  .arg(handled ? 1 : 0)
                  .arg(event.timestamp())
                  .arg(decided)
                  .toUtf8());
}

}  // namespace tovik::ui::probe
