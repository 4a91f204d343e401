// The user's ready-made edits ("modelos.json") and saved reference analyses
// ("referencias.json") as the files hold them, read, summed up and applied
// to a project. A damaged file reads as nothing; an applied project still
// saves and reads back the same; a new entry saved over the file comes back
// first.
#include "harnesses.h"

#include "document/json_coding.h"
#include "document/project.h"
#include "document/tovik_error.h"
#include "styles/edicao_pronta.h"
#include "styles/modelos.h"
#include "styles/referencia.h"
#include "styles/referencias.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tovik::fuzz {

namespace {

namespace fs = std::filesystem;

// The static local is set on the first call and kept for the process, so every input works in the
// same folder and written() has to empty it between uses.
const fs::path& storeFolder() {
    static const fs::path folder = privateFolder("stores");
    return folder;
}

// Built afresh for each entry, so what one entry changed never reaches the next. It gives an edit
// varied material to act on: two clips, one sped up with a transition and one with its own file,
// words with and without emphasis, a text overlay and a caption style.
Project fixture() {
    return decode<Project>(
        R"({"version":25,"source":"file:///tmp/video.mp4","clips":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","start":0,"end":4.5,"speed":1.5,"transition":"fade"},{"id":"7A9619FF-8B86-D011-B42D-00C04FC964FF","start":6,"end":9,"file":"file:///tmp/outro.mp4"}],"words":[{"text":"Olá","start":0.2,"end":0.6},{"text":"mundo","start":0.7,"end":1.1,"emphasis":true}],"overlays":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","kind":"text","sourceStart":1,"duration":2,"text":"Oi","y":0.5,"scale":1,"mediaStart":0}],"captionStyle":{"size":90,"words":2}})");
}

// Compares the decoded copy with the project in memory, so a field that encoding drops or alters
// fails here, even when the saved text itself parses.
void savesAndReadsBack(const Project& project) {
    const std::string saved = encode(project);
    require(decode<Project>(saved) == project, "an applied project saves and reads back the same");
}

// Empties the whole folder first, so nothing an earlier input or the other store left there can
// affect this read. The folder must exist, since the iterator is built without an error code and
// throws; failed removals are ignored. The temporary stream closes at the end of its statement, so
// the bytes are written out before a reader opens the file.
void written(const fs::path& file, std::string_view bytes) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) fs::remove_all(entry.path(), ec);
    std::ofstream(file, std::ios::binary) << bytes;
}

// Reads the list before saving anything, so the loop sees only entries that came from the input.
void edits(std::string_view bytes) {
    const fs::path file = storeFolder() / "modelos.json";
    written(file, bytes);
    const auto list = Modelos::ler(file);
    for (const auto& edicao : list) {
        (void)EdicaoPronta::ritmoDe(edicao.ritmo);
        Project project = fixture();
        edicao.aplicar(project, {"Inter", "Roboto"});
        savesAndReadsBack(project);
    }
    EdicaoPronta mine = EdicaoPronta::prontas().front();
    // A fresh id keeps the new entry distinct from one in the file that has the same ready-made
    // id.
    mine.id = Uuid::random();
    Modelos::guardar(file, mine);
    const auto after = Modelos::ler(file);
    require(!after.empty() && after.front() == mine, "a saved edit comes back first");
    // The id comes from the list read before the save, so this asks to remove an entry of the
    // input and not the one just added.
    if (!list.empty()) Modelos::esquecer(file, list.front().id);
}

void references(std::string_view bytes) {
    const fs::path file = storeFolder() / "referencias.json";
    written(file, bytes);
    const auto list = Referencias::ler(file).itens;
    for (const auto& referencia : list) {
        (void)referencia.tomada();
        (void)referencia.palavrasPorMinuto();
        (void)referencia.resumo();
        (void)referencia.textosFixos();
        (void)referencia.cortesNoGancho();
        (void)referencia.linhasDeLegenda();
        (void)referencia.legenda();
        (void)referencia.ritmo();
        (void)referencia.titulo();
        (void)referencia.fala();
        // Applies each reference both without the project's own measures and with a plausible set,
        // since the argument is optional.
        for (const auto& own : {std::optional<Medidas>(), std::optional<Medidas>(Medidas{0.45, 0.05, 0.9, 0.2, 0.5, 0.5})}) {
            Project project = fixture();
            referencia.aplicar(project, own);
            savesAndReadsBack(project);
        }
    }
    Referencia mine;
    mine.nome = "minha";
    mine.duracao = 10;
    Referencias::guardar(file, mine);
    const auto after = Referencias::ler(file).itens;
    require(!after.empty() && after.front() == mine, "a saved analysis comes back first");
}

}  // namespace

// The order of the two calls doesn't matter: each writes its own file into an emptied folder
// before reading.
int fuzzStores(const uint8_t* data, size_t size) {
    edits(text(data, size));
    references(text(data, size));
    return 0;
}

}  // namespace tovik::fuzz
