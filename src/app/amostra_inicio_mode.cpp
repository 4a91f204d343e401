// --amostra-inicio picture [width] [--escuro]: the start screen over a new
// editor, drawn offscreen at width × 1000 once its thumbnails are in, and
// written as PNG. Nothing is printed; a picture that cannot be made or
// written is left out and the mode still ends with status 0. A width that
// is no whole number of points from 1 to 20000 ends it with its sentence.
#include "app/modes.h"
#include "document/flag_text.h"
#include "editor/editor.h"
#include "ui/home/project_grid.h"
#include "ui/kit/brand.h"
#include "ui/screens.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>

namespace tovik {

QCoro::Task<int> runAmostraInicio(std::vector<std::string> args, std::size_t k) {
    int width = 1100;
    if (k + 2 < args.size() && args[k + 2] != "--escuro") {
        static constexpr FlagRange kWidth{"<largura>", 1, 20000, true, "pontos"};
        if (!inRange(kWidth, args[k + 2])) co_return printError(rangeSentence(kWidth, args[k + 2]));
        width = int(*wholeNumber(args[k + 2]));
    }
    // The palette is the one dark look of every screen, so "--escuro"
    // changes nothing in the picture.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) co_return 0;

    std::shared_ptr<Editor> editor = Editor::create();
    auto host = std::make_unique<QWidget>();
    host->setAttribute(Qt::WA_DontShowOnScreen);
    host->setAutoFillBackground(true);
    QPalette palette = host->palette();
    palette.setColor(QPalette::Window, ui::Marca::fundo);
    host->setPalette(palette);
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* home = ui::makeHome(*editor, host.get());
    layout->addWidget(home);
    host->resize(width, 1000);
    host->show();

    // Settles once the thumbnail loader has ended, at most 20 s.
    auto* grid = home->findChild<ui::ProjectGrid*>();
    QElapsedTimer waited;
    waited.start();
    co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    while (grid && grid->loading() && waited.elapsed() < 20000)
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    co_await QCoro::sleepFor(std::chrono::milliseconds(50));

    const QImage picture = host->grab().toImage();
    if (!picture.isNull()) picture.save(QString::fromStdString(args[k + 1]), "PNG");
    co_return 0;
}

}  // namespace tovik
