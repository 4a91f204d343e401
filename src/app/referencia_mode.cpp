// --referencia video [--sem-fala]: analyses a reference video, keeps it with
// the saved analyses and prints its summary and what it gives a project.
#include "app/modes.h"

#include "app/mode_output.h"
#include "editor/auto_edit_engines.h"
#include "editor/worker.h"
#include "styles/referencias.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tovik {

QCoro::Task<int> runReferencia(std::vector<std::string> args, std::size_t k) {
    const std::filesystem::path file = args[k + 1];
    const bool ouvir = std::find(args.begin(), args.end(), "--sem-fala") == args.end();
    auto job = [file, ouvir] { return analise::analisar(file, ouvir, [](std::string) {}, referenceServices()); };
    Referencia r;
    try {
        r = co_await onWorker(std::move(job));
    } catch (...) {
        co_return printFailure(std::current_exception());
    }
    Referencias::guardar(Referencias::arquivo(), r);
    for (const auto& [label, value] : r.resumo()) printLine(label + ": " + value);

    // Sorted keys, indented: a plain json object sorts them itself.
    nlohmann::json out = nlohmann::json::object();
    out["formato"] = std::string(rawValue(r.formato));
    out["cortes"] = r.cortes;
    out["zooms"] = r.zooms;
    out["ritmo"] = std::string(r.ritmo().nome);
    if (auto style = r.legenda())
        out["legenda"] = {{"y", style->y}, {"tamanho", style->size}, {"palavras", style->words}, {"maiusculas", style->upper}};
    else
        out["legenda"] = nullptr;
    if (auto title = r.titulo()) out["titulo"] = *title;
    else out["titulo"] = nullptr;
    if (r.bpm) out["bpm"] = *r.bpm;
    else out["bpm"] = nullptr;
    out["fala"] = r.fala();
    printLine(out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
    co_return 0;
}

}  // namespace tovik
