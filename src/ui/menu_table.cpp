/*
 * Builds the application's menus as plain data: titled lists of items that carry a shortcut and
 * closures, with no widget involved. Items that act on a project receive the Editor when they run,
 * so the table holds no Editor and one static copy serves the whole process. Items that need none
 * use `alone`; settings and quit reach through it to the AppCommands stored by setAppCommands. The
 * table is built once, on first use, so state that changes later, such as the zoom or a
 * preference, is read inside the closures and not while building.
 */
#include "ui/menu_table.h"

#include "compose/sound_effects.h"
#include "document/enums.h"
#include "editor/agent.h"
#include "editor/editor.h"
#include "editor/sheets.h"
#include "ui/preferences.h"

#include <algorithm>
#include <utility>

namespace tovik::ui {

// Leaves `kind` at its default, which is what marks an ordinary item. Callers whose work needs no
// Editor pass an empty `run` and fill in `alone` afterwards.
MenuItem MenuItem::action(std::string title, std::string shortcut, std::function<void(Editor&)> run) {
    MenuItem item;
    item.title = std::move(title);
    item.shortcut = std::move(shortcut);
    item.run = std::move(run);
    return item;
}

MenuItem MenuItem::separator() {
    MenuItem item;
    item.kind = Kind::separator;
    return item;
}

MenuItem MenuItem::submenu(std::string title, std::vector<MenuItem> items) {
    MenuItem item;
    item.kind = Kind::submenu;
    item.title = std::move(title);
    item.items = std::move(items);
    return item;
}

// The ceiling is half the duration, but at least 50. With a duration of 300 it is 150, so a zoom
// of 120 goes to 150 and not 180; with a duration of 20 it is 50. A zoom already above the ceiling
// comes down to it.
double zoomedIn(double zoom, double duration) { return std::min(zoom * 1.5, std::max(duration * 0.5, 50.0)); }
// Divides by the factor zoomedIn multiplies by, so one step undoes the other unless a limit cut it
// short. The floor is 1: a zoom of 1.2 would become 0.8 and is held at 1.
double zoomedOut(double zoom) { return std::max(zoom / 1.5, 1.0); }

namespace {

// A static inside a function is built on the first call, so it is ready even if another static's
// initializer asks for it. The closures below and the public setter and getter share this one
// object.
AppCommands& commands() {
    static AppCommands shared;
    return shared;
}

using A = MenuItem;

// Three items act only on a project with a source video.
std::function<void(Editor&)> withSource(std::function<void(Editor&)> run) {
    // The source is checked when the item runs, not when the table is built, so the same item
    // starts working once a project has a source. Without one, choosing it silently does nothing.
    // `run` is moved into the closure because that outlives this call.
    return [run = std::move(run)](Editor& ed) {
        if (ed.project().source) run(ed);
    };
}

std::vector<MenuItem> arquivo() {
    std::vector<MenuItem> outro = {
        A::action("Nos 4 formatos…", "", [](Editor& ed) { ed.exportAll(); }),
        A::action("Nos 3 visuais…", "", [](Editor& ed) { ed.exportVisuals(); }),
        A::action("Só o intervalo marcado (I/O)…", "", [](Editor& ed) { ed.exportRange(); }),
        A::action("3 versões de gancho…", "", [](Editor& ed) { ed.agent().exportHooks(); }),
        A::separator(),
        A::action("Capa (PNG)…", "", [](Editor& ed) { ed.exportCover(false); }),
        A::action("Capa com título…", "", [](Editor& ed) { ed.exportCover(true); }),
        A::action("Capa automática…", "", [](Editor& ed) { ed.autoCover(); }),
        A::separator(),
        A::action("Legenda .srt…", "", [](Editor& ed) { ed.exportSRT(); }),
        A::action("Só o áudio (.m4a)…", "", [](Editor& ed) { ed.exportAudio(); }),
    };
    std::vector<MenuItem> box = {
        A::action("Salvar o vídeo no DRAV Box", "", [](Editor& ed) { ed.saveToBox(); }),
        A::action("Abrir o DRAV Box…", "", [](Editor& ed) { ed.sheets().setBoxOpen(true); }),
    };
    std::vector<MenuItem> referencia = {
        A::action("Analisar um vídeo…", "", [](Editor& ed) { ed.analyzeReference(); }),
        A::action("Referências guardadas…", "", [](Editor& ed) { ed.sheets().setReferenciasOpen(true); }),
    };
    MenuItem settings = A::action("Configurações…", "Ctrl+,", {});
    // Looks the command up at the moment of the click, so one installed after the table was built
    // still works. The test matters: calling an empty std::function throws, while here an unset
    // command just does nothing.
    settings.alone = [] {
        if (commands().openSettings) commands().openSettings();
    };
    MenuItem quit = A::action("Sair", "Ctrl+Q", {});
    quit.alone = [] {
        if (commands().quit) commands().quit();
    };
    return {
        A::action("Abrir…", "Ctrl+O", [](Editor& ed) { ed.open(); }),
        A::action("Adicionar vídeo…", "Ctrl+I", [](Editor& ed) { ed.addVideos(); }),
        A::action("Salvar como…", "Ctrl+Shift+S", [](Editor& ed) { ed.saveAs(); }),
        A::action("Versões anteriores…", "", [](Editor& ed) { ed.sheets().setVersionsOpen(true); }),
        A::action("Voltar aos projetos", "", [](Editor& ed) { ed.closeProject(); }),
        A::separator(),
        A::action("Gravar com teleprompter…", "Ctrl+Shift+R", [](Editor& ed) { ed.sheets().setRecorderOpen(true); }),
        A::action("Novo vídeo explicativo…", "", [](Editor& ed) { ed.sheets().setExplicativoOpen(true); }),
        A::action("Editar vários vídeos de uma vez…", "", [](Editor& ed) { ed.batch(); }),
        A::separator(),
        A::action("Exportar…", "Ctrl+E", withSource([](Editor& ed) { ed.sheets().setExportarOpen(true); })),
        A::action("Exportar direto para um arquivo…", "Ctrl+Shift+E", [](Editor& ed) { ed.exportVideo(); }),
        A::submenu("Exportar de outro jeito", std::move(outro)),
        A::action("Agendar no Instagram…", "", [](Editor& ed) { ed.sheets().setInstagramOpen(true); }),
        A::submenu("DRAV Box", std::move(box)),
        A::separator(),
        A::submenu("Vídeo de referência", std::move(referencia)),
        A::action("Limpar arquivos guardados…", "", [](Editor& ed) { ed.clearCache(); }),
        A::separator(),
        std::move(settings),
        std::move(quit),
    };
}

std::vector<MenuItem> visualizar() {
    // Filled in by hand because none of the factories makes a check item. `alone` flips the stored
    // preference and `checked` reads it back, so the tick has no copy of its own that could drift
    // from the preference.
    MenuItem safe;
    safe.kind = MenuItem::Kind::check;
    safe.title = "Área segura (9:16)";
    safe.alone = [] { Preferences::shared().setAreaSegura(!Preferences::shared().areaSegura()); };
    safe.checked = [] { return Preferences::shared().areaSegura(); };
    std::vector<MenuItem> items = {
        A::action("Prévia grande", "Ctrl+Shift+F", [](Editor& ed) { ed.setBigPreview(!ed.bigPreview()); }),
        std::move(safe),
        A::action("Aproximar a timeline", "Ctrl+=",
                  [](Editor& ed) { ed.setZoom(zoomedIn(ed.zoom(), ed.project().duration())); }),
        A::action("Afastar a timeline", "Ctrl+-", [](Editor& ed) { ed.setZoom(zoomedOut(ed.zoom())); }),
        A::separator(),
    };
    // Counts from 1, so the first tab gets Ctrl+1 and the ninth Ctrl+9; a tenth would get an empty
    // shortcut, since there is no single digit left for it. The order of the Aba cases therefore
    // decides the keys, and reordering them moves the shortcuts.
    int position = 0;
    for (const auto& c : enumCases<Aba>) {
        ++position;
        const Aba aba = c.value;
        std::string shortcut = position <= 9 ? "Ctrl+" + std::to_string(position) : "";
        // Works as a toggle: choosing the tab that is already open sets no tab at all, and
        // choosing another switches to it. The current tab is read at click time; only the item's
        // own tab is captured.
        items.push_back(A::action(std::string(titulo(aba)), shortcut, [aba](Editor& ed) {
            ed.setAba(ed.aba() == aba ? std::nullopt : std::optional<Aba>(aba));
        }));
    }
    items.push_back(A::separator());
    return items;
}

std::vector<MenuItem> inserir() {
    static constexpr const char* kEmoji[] = {"🔥", "😂", "😱", "🤯", "❤️", "👏", "👀", "💡", "✅", "❌",
                                             "⚠️", "💰", "🚀", "📈", "🎯", "👉", "🙌", "😍", "🤔", "⭐️"};
    std::vector<MenuItem> emoji;
    // The closure keeps just the pointer. That holds because string literals live as long as the
    // program; text built at run time would have to be captured as a std::string.
    for (const char* e : kEmoji) emoji.push_back(A::action(e, "", [e](Editor& ed) { ed.addEmoji(e); }));
    std::vector<MenuItem> motion;
    // Items come from the enum's cases, so a new MotionTemplate shows up here under its case name
    // without touching the menu. The same goes for the card kinds and media layouts below.
    for (const auto& c : enumCases<MotionTemplate>)
        motion.push_back(A::action(std::string(c.name), "", [k = c.value](Editor& ed) { ed.addMotion(k); }));
    motion.push_back(A::separator());
    motion.push_back(A::action("Montar pela fala (Explicativo)", "", [](Editor& ed) { ed.explain(); }));
    std::vector<MenuItem> cena;
    for (const auto& c : enumCases<CardKind>)
        cena.push_back(A::action(std::string(c.name), "", [k = c.value](Editor& ed) { ed.addCard(k); }));
    std::vector<MenuItem> som;
    // Captures its own std::string copy of the id, so the item does not depend on how the sound
    // table stores it.
    for (const auto& s : Composer::sounds)
        som.push_back(A::action(std::string(s.name), "", [id = std::string(s.id)](Editor& ed) { ed.addSound(id); }));
    som.push_back(A::separator());
    som.push_back(A::action("Arquivo de som…", "", [](Editor& ed) { ed.addSoundFile(); }));
    std::vector<MenuItem> remix;
    for (const auto& c : enumCases<MediaLayout>) {
        MenuItem item = A::action(std::string(c.name) + "…", "", [k = c.value](Editor& ed) { ed.addRemix(k); });
        item.tip = std::string(c.tip);
        remix.push_back(std::move(item));
    }
    // Full screen is not a MediaLayout case, so it is added by hand and passed as nullopt.
    remix.push_back(A::action("Tela cheia…", "", [](Editor& ed) { ed.addRemix(std::nullopt); }));
    remix.push_back(A::separator());
    remix.push_back(A::action("Costurar (até 5 s de outro vídeo antes do seu)…", "", [](Editor& ed) { ed.stitch(); }));
    return {
        A::action("Texto", "", [](Editor& ed) { ed.add(Overlay::Kind::text); }),
        A::submenu("Emoji", std::move(emoji)),
        A::action("Zoom", "", [](Editor& ed) { ed.add(Overlay::Kind::zoom); }),
        A::action("Forma", "", [](Editor& ed) { ed.add(Overlay::Kind::shape); }),
        A::submenu("Motion", std::move(motion)),
        A::submenu("Cena", std::move(cena)),
        A::submenu("Som", std::move(som)),
        A::action("Narração (voz do computador)…", "", [](Editor& ed) { ed.sheets().setNarrationOpen(true); }),
        A::action("Gravar narração (microfone)", "", [](Editor& ed) { ed.startVoiceOver(); }),
        A::separator(),
        A::action("Mídia (foto ou vídeo)…", "", [](Editor& ed) { ed.addMedia(); }),
        A::submenu("Remix e react", std::move(remix)),
        A::action("Música…", "", [](Editor& ed) { ed.addMusic(); }),
    };
}

// The Q and W in two of the titles are only text: their shortcut is empty, so this table binds no
// key to them. Both call trimToPlayhead, where true removes the part before the playhead and false
// the part after it.
std::vector<MenuItem> editar() {
    return {
        A::action("Desfazer", "Ctrl+Z", [](Editor& ed) { ed.undo(); }),
        A::action("Refazer", "Ctrl+Shift+Z", [](Editor& ed) { ed.redo(); }),
        A::separator(),
        A::action("Dividir no cursor", "Ctrl+B", [](Editor& ed) { ed.split(); }),
        A::action("Apagar do começo do trecho até aqui (Q)", "", [](Editor& ed) { ed.trimToPlayhead(true); }),
        A::action("Apagar daqui até o fim do trecho (W)", "", [](Editor& ed) { ed.trimToPlayhead(false); }),
        A::action("Apagar seleção", "", [](Editor& ed) { ed.deleteSelection(); }),
        A::separator(),
        A::action("Edição automática", "", [](Editor& ed) { ed.autoEdit(); }),
        A::action("Cortar silêncios", "", [](Editor& ed) { ed.cutSilence(); }),
        A::action("Cortar repetições", "", [](Editor& ed) { ed.cutRetakes(); }),
        A::action("Cortar vícios de linguagem", "", [](Editor& ed) { ed.cutFillers(); }),
        A::action("Gerar legendas", "", [](Editor& ed) { ed.autoCaptions(); }),
        A::action("Seguir o rosto", "", [](Editor& ed) { ed.followFaces(); }),
        A::action("Dividir nos marcadores", "", [](Editor& ed) { ed.splitAtMarkers(); }),
        A::action("Velocidade do trecho…", "", withSource([](Editor& ed) { ed.abrirVelocidade(); })),
        A::action("Remover objeto do vídeo…", "", withSource([](Editor& ed) { ed.sheets().setRemoverOpen(true); })),
    };
}

std::vector<MenuItem> ajuda() {
    // Needs no project, so `run` stays empty and the work sits in `alone`.
    MenuItem guide = A::action("Mostrar o guia \"Como começar\" de novo", "", {});
    guide.alone = [] { Preferences::shared().resetGuide(); };
    return {
        A::action("Atalhos do teclado", "Ctrl+/", [](Editor& ed) { ed.sheets().setShortcutsOpen(true); }),
        std::move(guide),
    };
}

}  // namespace

// Replaces the whole set, so a command left empty in `c` is cleared even if it was set before. It
// may be called before or after menuTable(), because the items look commands up when they run.
void setAppCommands(AppCommands c) { commands() = std::move(c); }
// Refers to the live object, not a snapshot: a later setAppCommands changes what a kept reference
// shows.
const AppCommands& appCommands() { return commands(); }

// The builders run once, on the first call, and every caller gets the same table, so references
// into it stay valid while the program runs. Titles and shortcuts are fixed from then on.
const std::vector<Menu>& menuTable() {
    static const std::vector<Menu> table = {
        {"Arquivo", arquivo()}, {"Editar", editar()}, {"Visualizar", visualizar()},
        {"Inserir", inserir()}, {"Ajuda", ajuda()},
    };
    return table;
}

}  // namespace tovik::ui
