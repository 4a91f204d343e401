#pragma once
// Two rows of the start screen that come from outside the projects folder:
// the saved reference analyses and the open client requests of the work
// group. Each hides itself while it has nothing to show.
#include "document/pedido.h"
#include "editor/templates.h"

#include <QScrollArea>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QVBoxLayout;

namespace tovik {
class Editor;
}

namespace tovik::ui {

class BotaoDeTexto;

// A horizontal strip of buttons that scrolls sideways when they do not fit;
// it is as tall as its buttons, plus the scroll bar while one is needed.
class FaixaRolavel : public QScrollArea {
    Q_OBJECT
public:
    explicit FaixaRolavel(QWidget* parent);
    // Drops the buttons; `add` then `done` put the new ones in.
    void clear();
    void add(QWidget* button);
    void done();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitHeight();
    QWidget* row_;
    QHBoxLayout* layout_;
};

// "Referências": the analyses of the references file in file order, the
// first eight as buttons (name and eye, the first three summary rows as the
// tooltip); a click opens the analysis' sheet, "Ver todas" (from five on)
// the list of all.
class ReferencesSection : public QWidget {
    Q_OBJECT
public:
    static constexpr std::size_t shown = 8;
    static constexpr std::size_t allFrom = 5;

    ReferencesSection(Editor& ed, QWidget* parent);
    // Reads the file again; a missing or damaged one gives no analyses.
    void reload();
    const std::vector<Referencia>& referencias() const { return referencias_; }
    // The first three summary rows as "label: value" lines.
    static QString tooltip(const Referencia& referencia);

private:
    Editor& ed_;
    std::vector<Referencia> referencias_;
    BotaoDeTexto* all_;
    FaixaRolavel* strip_;
};

// "Pedidos da equipe (N)" and one boxed row per open request: its title,
// the subtitle, the briefing in two lines at most, "Abrir" or "Continuar",
// and "Descartar o pedido" in its context menu. Loaded while signed in,
// again whenever the signed-in account changes.
class RequestsSection : public QWidget {
    Q_OBJECT
public:
    RequestsSection(Editor& ed, QWidget* parent);
    // Loads the list again; an answer of an earlier load is dropped.
    void load();
    // Drops the answer in flight (the screen went away).
    void stop();
    // Marks the request discarded on the backend, then loads the list again.
    void discard(const Pedido& pedido);
    const std::vector<Pedido>& pedidos() const { return pedidos_; }
    bool loading() const { return loading_; }

signals:
    void loaded();

private:
    void present(std::vector<Pedido> pedidos);
    void accountChanged();

    Editor& ed_;
    std::vector<Pedido> pedidos_;
    QLabel* title_;
    QVBoxLayout* rows_;
    std::optional<std::string> key_;
    int generation_ = 0;
    bool loading_ = false;
};

// One request row; its context menu holds the discard item.
class PedidoRow : public QWidget {
    Q_OBJECT
public:
    PedidoRow(const Pedido& pedido, QWidget* parent);
    const Pedido& pedido() const { return pedido_; }
    // The context menu, not yet shown.
    QMenu* makeMenu();

signals:
    void openAsked(const Pedido& pedido);
    void discardAsked(const Pedido& pedido);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    Pedido pedido_;
};

}  // namespace tovik::ui
