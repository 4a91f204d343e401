// --amostra-explicativo script picture: the explainer screen over a new
// editor, started from the script when it reads as a JSON object, drawn
// offscreen at 640 × 720 and written as PNG. Nothing is printed.
#include "app/modes.h"
#include "editor/same_file.h"
#include "document/json_coding.h"
#include "editor/editor.h"
#include "ui/screens.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>

namespace tovik {

QCoro::Task<int> runAmostraExplicativo(std::vector<std::string> args, std::size_t k) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) co_return 0;
    if (auto problem = overwriteProblem("A imagem", args[k + 2], {args[k + 1]})) co_return printError(*problem);
    std::optional<Json> script;
    if (std::ifstream in(args[k + 1], std::ios::binary); in) {
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::optional<Json> value = answerJson(text);
        if (value && value->is_object()) script = std::move(value);
    }
    std::shared_ptr<Editor> editor = Editor::create();
    std::unique_ptr<QDialog> screen(ui::makeExplicativoSheet(*editor, nullptr, script ? &*script : nullptr));
    screen->setAttribute(Qt::WA_DontShowOnScreen);
    screen->show();
    co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    const QImage picture = screen->grab().toImage();
    if (!picture.isNull()) picture.save(QString::fromStdString(args[k + 2]), "PNG");
    co_return 0;
}

}  // namespace tovik
