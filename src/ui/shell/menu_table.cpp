/*
 * Describes the menu bar as data, together with what its items do. One function per menu builds a
 * list of MenuItem, and menuTable() gathers the lists into a static table that lives until the
 * program ends. Actions that need an editor receive it as an argument when they run, so the shared
 * table stores none; the others go through Preferences or the commands set with setAppCommands().
 * Whatever can change later, such as a preference, the zoom or the source video, is read inside
 * the lambdas and not while building.
 */
#include "ui/shell/menu_table.h"
#include "editor/agent.h"
#include "editor/auto_edit.h"
#include "editor/exports.h"
#include "editor/motions.h"
#include "editor/overlays.h"
#include "editor/recording.h"
#include "editor/timeline.h"

#include "compose/sound_effects.h"
#include "document/enums.h"
#include "editor/account.h"
#include "editor/editor.h"
#include "editor/project_files.h"
#include "editor/sheets.h"
#include "editor/templates.h"
#include "ui/kit/preferences.h"

#include <algorithm>
#include <utility>

namespace tovik::ui {

// kind keeps its default, Kind::action. An empty shortcut means none, and an empty run is allowed
// for items whose caller fills alone afterwards, as the settings and quit items do.
MenuItem MenuItem::action(std::string title, std::string shortcut, std::function<void(Editor&)> run) {
    MenuItem item;
    item.title = std::move(title);
    item.shortcut = std::move(shortcut);
    item.run = std::move(run);
    return item;
}

// Title, run and alone all stay empty, so code walking the table has to look at kind before it
// uses them.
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

// One step multiplies the zoom by 1.5, up to a ceiling of half the duration but at least 50. With
// a duration of 200 the ceiling is 100, so 80 gives 100 and not 120; with 60 it is 50, because 30
// is below that minimum. A zoom already above the ceiling comes down to it.
double zoomedIn(double zoom, double duration) { return std::min(zoom * 1.5, std::max(duration * 0.5, 50.0)); }
// The reverse step, which stops at 1: a zoom of 3 gives 2, while 1.2 would give 0.8 and becomes 1.
double zoomedOut(double zoom) { return std::max(zoom / 1.5, 1.0); }

namespace {

// The one object that the setter, the getter and the menu lambdas share. It is created on first
// use, and both commands are empty until setAppCommands() fills them.
AppCommands& commands() {
    static AppCommands shared;
    return shared;
}

using A = MenuItem;

// Three items act only on a project with a source video.
std::function<void(Editor&)> withSource(std::function<void(Editor&)> run) {
    // The source is looked up at each click, since the table outlives any one state of the
    // project. Without a source the click does nothing; the item itself is not marked as disabled
    // here.
    return [run = std::move(run)](Editor& ed) {
        if (ed.project().source) run(ed);
    };
}

std::vector<MenuItem> arquivo() {
    std::vector<MenuItem> outro = {
        A::action("Nos 4 formatos…", "", [](Editor& ed) { ed.exports().exportAll(); }),
        A::action("Nos 3 visuais…", "", [](Editor& ed) { ed.exports().exportVisuals(); }),
        A::action("Só o intervalo marcado (I/O)…", "", [](Editor& ed) { ed.exports().exportRange(); }),
        A::action("3 versões de gancho…", "", [](Editor& ed) { ed.agent().exportHooks(); }),
        A::separator(),
        A::action("Capa (PNG)…", "", [](Editor& ed) { ed.exports().exportCover(false); }),
        A::action("Capa com título…", "", [](Editor& ed) { ed.exports().exportCover(true); }),
        A::action("Capa automática…", "", [](Editor& ed) { ed.files().autoCover(); }),
        A::separator(),
        A::action("Legenda .srt…", "", [](Editor& ed) { ed.exports().exportSRT(); }),
        A::action("Só o áudio (.m4a)…", "", [](Editor& ed) { ed.exports().exportAudio(); }),
    };
    std::vector<MenuItem> box = {
        A::action("Salvar o vídeo no DRAV Box", "", [](Editor& ed) { ed.account().saveToBox(); }),
        A::action("Abrir o DRAV Box…", "", [](Editor& ed) { ed.sheets().setBoxOpen(true); }),
    };
    std::vector<MenuItem> referencia = {
        A::action("Analisar um vídeo…", "", [](Editor& ed) { ed.templates().analyzeReference(); }),
        A::action("Referências guardadas…", "", [](Editor& ed) { ed.sheets().setReferenciasOpen(true); }),
    };
    MenuItem settings = A::action("Configurações…", "Ctrl+,", {});
    // The command is fetched at the click and not copied now, so setAppCommands() may come after
    // the table is built. The test matters because calling an empty std::function throws
    // std::bad_function_call.
    settings.alone = [] {
        if (commands().openSettings) commands().openSettings();
    };
    MenuItem quit = A::action("Sair", "Ctrl+Q", {});
    quit.alone = [] {
        if (commands().quit) commands().quit();
    };
    return {
        A::action("Abrir…", "Ctrl+O", [](Editor& ed) { ed.files().open(); }),
        A::action("Adicionar vídeo…", "Ctrl+I", [](Editor& ed) { ed.files().addVideos(); }),
        A::action("Salvar como…", "Ctrl+Shift+S", [](Editor& ed) { ed.files().saveAs(); }),
        A::action("Versões anteriores…", "", [](Editor& ed) { ed.sheets().setVersionsOpen(true); }),
        A::action("Voltar aos projetos", "", [](Editor& ed) { ed.files().closeProject(); }),
        A::separator(),
        A::action("Gravar com teleprompter…", "Ctrl+Shift+R", [](Editor& ed) { ed.sheets().setRecorderOpen(true); }),
        A::action("Novo vídeo explicativo…", "", [](Editor& ed) { ed.sheets().setExplicativoOpen(true); }),
        A::action("Editar vários vídeos de uma vez…", "", [](Editor& ed) { ed.automatic().batch(); }),
        A::separator(),
        A::action("Exportar…", "Ctrl+E", withSource([](Editor& ed) { ed.sheets().setExportarOpen(true); })),
        A::action("Exportar direto para um arquivo…", "Ctrl+Shift+E", [](Editor& ed) { ed.exports().exportVideo(); }),
        A::submenu("Exportar de outro jeito", std::move(outro)),
        A::action("Agendar no Instagram…", "", [](Editor& ed) { ed.sheets().setInstagramOpen(true); }),
        A::submenu("DRAV Box", std::move(box)),
        A::separator(),
        A::submenu("Vídeo de referência", std::move(referencia)),
        A::action("Limpar arquivos guardados…", "", [](Editor& ed) { ed.files().clearCache(); }),
        A::separator(),
        std::move(settings),
        std::move(quit),
    };
}

std::vector<MenuItem> visualizar() {
    MenuItem safe;
    safe.kind = MenuItem::Kind::check;
    safe.title = "Área segura (9:16)";
    // Flips the stored preference; checked reads it back each time it is asked, so the item keeps
    // no state of its own that could drift from the setting.
    safe.alone = [] { Preferences::shared().setAreaSegura(!Preferences::shared().areaSegura()); };
    safe.checked = [] { return Preferences::shared().areaSegura(); };
    std::vector<MenuItem> items = {
        A::action("Prévia grande", "Ctrl+Shift+F", [](Editor& ed) { ed.timeline().setBigPreview(!ed.timeline().bigPreview()); }),
        std::move(safe),
        A::action("Aproximar a timeline", "Ctrl+=",
                  [](Editor& ed) { ed.timeline().setZoom(zoomedIn(ed.timeline().zoom(), ed.project().duration())); }),
        A::action("Afastar a timeline", "Ctrl+-", [](Editor& ed) { ed.timeline().setZoom(zoomedOut(ed.timeline().zoom())); }),
        A::separator(),
    };
    int position = 0;
    // One item per case of Aba, in the order of enumCases, so adding or moving a case shifts the
    // shortcuts after it.
    for (const auto& c : enumCases<Aba>) {
        ++position;
        const Aba aba = c.value;
        // The first nine get Ctrl+1 to Ctrl+9; from the tenth on the shortcut is empty, because a
        // single digit key cannot name it.
        std::string shortcut = position <= 9 ? "Ctrl+" + std::to_string(position) : "";
        items.push_back(A::action(std::string(titulo(aba)), shortcut, [aba](Editor& ed) {
            // Choosing the entry that is already open clears it with nullopt, so each of these
            // items works as a toggle.
            ed.setAba(ed.aba() == aba ? std::nullopt : std::optional<Aba>(aba));
        }));
    }
    items.push_back(A::separator());
    return items;
}

std::vector<MenuItem> inserir() {
    std::vector<MenuItem> emoji;
    const auto& emojis = Overlays::emojis();
    for (std::size_t i = 0; i < emojis.size(); ++i) {
        emoji.push_back(A::action(emojis[i], "", [e = emojis[i]](Editor& ed) { ed.overlays().addEmoji(e); }));
        // The names are matched by index, so emojiNames() must have an entry for each emoji, in
        // the same order.
        emoji.back().tip = Overlays::emojiNames()[i];
    }
    std::vector<MenuItem> motion;
    for (const auto& c : enumCases<MotionTemplate>)
        motion.push_back(A::action(std::string(c.name), "", [k = c.value](Editor& ed) { ed.motion().addMotion(k); }));
    motion.push_back(A::separator());
    motion.push_back(A::action("Montar pela fala (Explicativo)", "", [](Editor& ed) { ed.motion().explain(); }));
    std::vector<MenuItem> cena;
    for (const auto& c : enumCases<CardKind>)
        cena.push_back(A::action(std::string(c.name), "", [k = c.value](Editor& ed) { ed.overlays().addCard(k); }));
    std::vector<MenuItem> som;
    // The id is stored as its own std::string, so the closure depends on nothing in the sound list
    // after the build.
    for (const auto& s : Composer::sounds)
        som.push_back(A::action(std::string(s.name), "", [id = std::string(s.id)](Editor& ed) { ed.overlays().addSound(id); }));
    som.push_back(A::separator());
    som.push_back(A::action("Arquivo de som…", "", [](Editor& ed) { ed.files().addSoundFile(); }));
    std::vector<MenuItem> remix;
    for (const auto& c : enumCases<MediaLayout>) {
        MenuItem item = A::action(std::string(c.name) + "…", "", [k = c.value](Editor& ed) { ed.files().addRemix(k); });
        item.tip = std::string(c.tip);
        remix.push_back(std::move(item));
    }
    // Goes through the same call as the layout items above, with nullopt where they pass their
    // MediaLayout.
    remix.push_back(A::action("Tela cheia…", "", [](Editor& ed) { ed.files().addRemix(std::nullopt); }));
    remix.push_back(A::separator());
    remix.push_back(A::action("Costurar (até 5 s de outro vídeo antes do seu)…", "", [](Editor& ed) { ed.files().stitch(); }));
    return {
        A::action("Texto", "", [](Editor& ed) { ed.overlays().add(Overlay::Kind::text); }),
        A::submenu("Emoji", std::move(emoji)),
        A::action("Zoom", "", [](Editor& ed) { ed.overlays().add(Overlay::Kind::zoom); }),
        A::action("Forma", "", [](Editor& ed) { ed.overlays().add(Overlay::Kind::shape); }),
        A::submenu("Motion", std::move(motion)),
        A::submenu("Cena", std::move(cena)),
        A::submenu("Som", std::move(som)),
        A::action("Narração (voz do computador)…", "", [](Editor& ed) { ed.sheets().setNarrationOpen(true); }),
        A::action("Gravar narração (microfone)", "", [](Editor& ed) { ed.recording().startVoiceOver(); }),
        A::separator(),
        A::action("Mídia (foto ou vídeo)…", "", [](Editor& ed) { ed.files().addMedia(); }),
        A::submenu("Remix e react", std::move(remix)),
        A::action("Música…", "", [](Editor& ed) { ed.files().addMusic(); }),
    };
}

// The Q and W in two titles are plain text: the shortcut field of those items is empty, so this
// table binds no key to them.
std::vector<MenuItem> editar() {
    return {
        A::action("Desfazer", "Ctrl+Z", [](Editor& ed) { ed.undo(); }),
        A::action("Refazer", "Ctrl+Shift+Z", [](Editor& ed) { ed.redo(); }),
        A::separator(),
        A::action("Dividir no cursor", "Ctrl+B", [](Editor& ed) { ed.timeline().split(); }),
        A::action("Apagar do começo do trecho até aqui (Q)", "", [](Editor& ed) { ed.timeline().trimToPlayhead(true); }),
        A::action("Apagar daqui até o fim do trecho (W)", "", [](Editor& ed) { ed.timeline().trimToPlayhead(false); }),
        A::action("Apagar seleção", "", [](Editor& ed) { ed.timeline().deleteSelection(); }),
        A::separator(),
        A::action("Edição automática", "", [](Editor& ed) { ed.automatic().autoEdit(); }),
        A::action("Cortar silêncios", "", [](Editor& ed) { ed.automatic().cutSilence(); }),
        A::action("Cortar repetições", "", [](Editor& ed) { ed.automatic().cutRetakes(); }),
        A::action("Cortar vícios de linguagem", "", [](Editor& ed) { ed.automatic().cutFillers(); }),
        A::action("Gerar legendas", "", [](Editor& ed) { ed.automatic().autoCaptions(); }),
        A::action("Seguir o rosto", "", [](Editor& ed) { ed.automatic().followFaces(); }),
        A::action("Dividir nos marcadores", "", [](Editor& ed) { ed.timeline().splitAtMarkers(); }),
        A::action("Velocidade do trecho…", "", withSource([](Editor& ed) { ed.timeline().abrirVelocidade(); })),
        A::action("Remover objeto do vídeo…", "", withSource([](Editor& ed) { ed.sheets().setRemoverOpen(true); })),
    };
}

std::vector<MenuItem> ajuda() {
    MenuItem guide = A::action("Mostrar o guia \"Como começar\" de novo", "", {});
    guide.alone = [] { Preferences::shared().resetGuide(); };
    return {
        A::action("Atalhos do teclado", "Ctrl+/", [](Editor& ed) { ed.sheets().setShortcutsOpen(true); }),
        std::move(guide),
    };
}

}  // namespace

// Replaces both commands together, so a field left empty in c turns that menu item into one that
// does nothing. Menus already built follow the change, because their lambdas look the command up
// again.
void setAppCommands(AppCommands c) { commands() = std::move(c); }
const AppCommands& appCommands() { return commands(); }

const std::vector<Menu>& menuTable() {
    // Initialized on the first call, and once only even if threads race for it. The reference
    // stays valid until exit, and the lists of emojis, sounds and tabs are fixed from that moment.
    static const std::vector<Menu> table = {
        {"Arquivo", arquivo()}, {"Editar", editar()}, {"Visualizar", visualizar()},
        {"Inserir", inserir()}, {"Ajuda", ajuda()},
    };
    return table;
}

}  // namespace tovik::ui
