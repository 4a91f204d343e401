#pragma once
// What reaches the windows from outside: dropped files, and the files and
// links the system or a later launch opens.
#include "document/url.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMimeData;

namespace tovik::ui {

class EditorWindow;

// The local files of a drop, in drop order.
std::vector<Url> droppedFiles(const QMimeData& data);

// The request id of a link "darivuvazar://pedido/<id>[/…]", whatever it
// holds (opening the request refuses one that is not a UUID); nothing for a
// link of another host or with no id.
std::optional<std::string> pedidoOfLink(std::string_view link);

// Sends opened files and links to a window on the start screen (the active
// one first), else to a new window; a window with an open project never
// gets them. The receiving window then closes the other empty ones.
struct Entradas {
    std::function<EditorWindow*()> newWindow;
    std::function<bool()> signedIn;

    // `entry` is an absolute path or a link; the window that took it, or
    // nothing when the link is ignored.
    EditorWindow* take(const std::string& entry) const;
    // A launch that names nothing: a window on the start screen, brought
    // forward, else a new one.
    EditorWindow* show() const;

private:
    EditorWindow* receiver() const;
};

}  // namespace tovik::ui
