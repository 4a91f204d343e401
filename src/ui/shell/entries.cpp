/*
 * Routes a path or link that arrives from outside to one editor window. Entradas::take parses the
 * entry before it picks a window, so an ignored entry neither opens nor raises one. The chosen
 * editor then gets the file, the request or the login sheet, the other empty windows are closed,
 * and the window comes forward last. newWindow must be set beforehand, because the search for a
 * receiver ends by calling it when no open window qualifies.
 */
#include "ui/shell/entries.h"

#include "editor/account.h"
#include "editor/editor.h"
#include "editor/project_files.h"
#include "editor/sheets.h"
#include "ui/shell/editor_window.h"

#include <QApplication>
#include <QMimeData>
#include <QUrl>

namespace tovik::ui {

namespace {

bool takesEntries(const EditorWindow* w) { return !w->showsStudio() && !w->editor().busy(); }

void bringForward(EditorWindow* w) {
    w->show();
    w->raise();
    w->activateWindow();
}

}  // namespace

std::vector<Url> droppedFiles(const QMimeData& data) {
    std::vector<Url> urls;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) urls.push_back(Url::file(url.toLocalFile().toStdString()));
    return urls;
}

std::optional<std::string> pedidoOfLink(std::string_view link) {
    constexpr std::string_view prefix = "darivuvazar://";
    if (!link.starts_with(prefix)) return std::nullopt;
    link.remove_prefix(prefix.size());
    // Query and fragment go first, so they can't end up in the id: "pedido/abc?x=1" becomes
    // "pedido/abc".
    link = link.substr(0, link.find_first_of("?#"));
    const std::size_t slash = link.find('/');
    if (slash == std::string_view::npos || link.substr(0, slash) != "pedido") return std::nullopt;
    std::string_view path = link.substr(slash + 1);
    // Anything after a second slash is dropped: "abc/ver" gives "abc", while "/ver" gives an empty
    // id and so no request.
    std::string_view id = path.substr(0, path.find('/'));
    // A malformed id still opens the request, which says "Pedido inválido."
    // without asking the backend: a link is never ignored in silence.
    if (id.empty()) return std::nullopt;
    return std::string(id);
}

EditorWindow* Entradas::receiver() const {
    auto* active = qobject_cast<EditorWindow*>(QApplication::activeWindow());
    if (active && takesEntries(active)) return active;
    const std::vector<EditorWindow*> all = EditorWindow::windows();
    // Walks the opening order backwards, so the latest opened window that can take entries wins.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (takesEntries(*it)) return *it;
    return newWindow();
}

EditorWindow* Entradas::take(const std::string& entry) const {
    std::optional<std::string> pedido;
    if (entry.starts_with("darivuvazar:")) {
        pedido = pedidoOfLink(entry);
        if (!pedido) return nullptr;
    } else if (!entry.starts_with('/')) {
        return nullptr;
    }
    EditorWindow* w = receiver();
    Editor& ed = w->editor();
    // An unset signedIn counts as signed out, so a link then only opens the login sheet.
    if (!pedido)
        ed.files().load(Url::file(entry));
    else if (signedIn && signedIn())
        ed.account().openPedido(*pedido);
    else
        ed.sheets().setLoginOpen(true);
    ed.files().closeOtherEmptyWindows();
    bringForward(w);
    return w;
}

EditorWindow* Entradas::show() const {
    EditorWindow* w = receiver();
    bringForward(w);
    return w;
}

}  // namespace tovik::ui
