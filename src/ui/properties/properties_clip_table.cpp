// The clip section's table: what each row shows, reads and writes, and the
// form each value is stored in.
#include "ui/properties/properties_clip_table.h"

#include "document/enum_table.h"
#include "document/look_groups.h"
#include "document/number_text.h"
#include "document/stored_form.h"
#include "editor/clip_copy_rules.h"
#include "editor/editor.h"
#include "editor/media_processing.h"
#include "editor/sheets.h"
#include "editor/timeline.h"
#include "ui/kit/text.h"
#include "ui/timeline/speed_panel.h"

#include <cmath>

namespace tovik::ui::table {

namespace {

// The title is wrapped in a closure because a table row asks for its text again at each refresh;
// here it always gives the same text. `name` is kept as a bare pointer, so pass a literal or
// something that outlives the table. Symbol, enabled test and destructive mark stay at their
// defaults for the caller to set.
Button button(QString title, const char* name, QString tooltip, std::function<void()> press) {
    Button b;
    b.title = [title] { return title; };
    b.name = name;
    b.tooltip = std::move(tooltip);
    b.press = std::move(press);
    return b;
}

// An empty `shown` means the line has no condition and stays visible; both the widget and
// `shown()` below read it that way.
Buttons line(std::vector<Button> buttons, std::function<bool()> shown = {}) {
    Buttons l;
    l.line = std::move(buttons);
    l.shown = std::move(shown);
    return l;
}

// A slider's floating steps land a hair off the centre tick; that hair is
// no change of colour.
double snapped(double value, double neutral) { return std::abs(value - neutral) < 1e-9 ? neutral : value; }

// The fade picker rows: "Não" for none, then the lengths in seconds.
std::vector<rows::Choice<double>> fadeRows() {
    // The 0 behind "Não" is also what the fade rows read for an absent field, so a clip without a
    // fade selects this first row.
    std::vector<rows::Choice<double>> out{{"Não", 0}};
    for (double s : {0.3, 0.5, 1.0, 2.0}) out.push_back({seconds(s), s});
    return out;
}

// The first row carries an empty optional, the same form a clip without an animation has, so
// picking it clears the field with no special case.
std::vector<rows::Choice<std::optional<ClipAnimation>>> animationRows() {
    std::vector<rows::Choice<std::optional<ClipAnimation>>> out{{"Nenhuma", std::nullopt}};
    for (const auto& c : enumCases<ClipAnimation>) out.push_back({qtext(c.name), c.value});
    return out;
}

// "Nenhuma", then each group's title over its transitions.
GroupedPicker transitionPicker(const ClipBinding& c) {
    GroupedPicker d;
    // A heading stands for no value: an empty outer optional.
    auto tags = std::make_shared<std::vector<std::optional<std::optional<Transition>>>>();
    // Texts and tags must grow together: a row's index in the menu is its index in `tags`, and
    // both `read` and `write` depend on that.
    d.row.texts << "Nenhuma";
    // This is a filled outer optional around an empty inner one: a real choice that means no
    // transition, unlike a heading, whose outer optional is empty.
    tags->push_back(std::optional<Transition>());
    for (const EnumGroup<Transition>& g : transitionGroups()) {
        // Taken before the heading's own tag is pushed, so it is the heading's row. If the first
        // group has three transitions, "Nenhuma" is row 0, the heading row 1, its items rows 2 to
        // 4, and the next heading gets row 5.
        d.headings.push_back(int(tags->size()));
        d.row.texts << qtext(g.name);
        tags->push_back(std::nullopt);
        for (Transition t : g.items) {
            d.row.texts << qtext(name(t));
            tags->push_back(std::optional<Transition>(t));
        }
    }
    // Both closures hold the shared list, so it lives as long as any copy of the picker does. The
    // search skips headings and gives -1 when the clip's transition is in none of the groups.
    d.row.read = [c, tags] {
        const std::optional<Transition> value = c.get().transition;
        for (size_t i = 0; i < tags->size(); ++i)
            if ((*tags)[i] && *(*tags)[i] == value) return int(i);
        return -1;
    };
    // An index out of range or on a heading is dropped and leaves the clip as it was; without the
    // heading test, the empty outer optional would be dereferenced. Row 0 passes and stores an
    // empty transition.
    d.row.write = [c, tags](int i) {
        if (i < 0 || i >= int(tags->size()) || !(*tags)[size_t(i)]) return;
        const std::optional<Transition> value = *(*tags)[size_t(i)];
        c.edit([&](Clip& x) { x.transition = value; });
    };
    return d;
}

// The closures in this and the following sections outlive the function, so they capture the
// binding by value. Copies share one item, which is how a retargeted binding reaches every row
// without building the table again.
void framingSection(Table& t, const ClipBinding& c) {
    Section s{"Enquadramento", "enquadramento", {}};
    Button flip = button("Espelhar", "espelhar", "Inverte esquerda e direita (como o espelho da câmera da frente)",
                         [c] { c.edit([](Clip& x) { x.flip = stored::trueOrAbsent(!x.flip.value_or(false)); }); });
    flip.symbol = "arrow.left.and.right";
    Button turn = button("Girar 90°", "girar",
                         "Gira o trecho um quarto de volta, no sentido do relógio (para vídeo que saiu de lado)", [c] {
                             // An absent count is read as 0 and each press adds a quarter turn: 0,
                             // 1, 2, 3, and then 4 % 4 = 0, which is stored as absent. The line
                             // below relies on this when it tests only whether `turns` is present.
                             c.edit([](Clip& x) { x.turns = stored::absentAt((x.turns.value_or(0) + 1) % 4, 0); });
                         });
    turn.symbol = "rotate.right";
    s.entries.push_back(line({flip, turn}));
    s.entries.push_back(line({button("Espelhar e girar todos os trechos igual", "espelharEGirarTodos",
                                     "Leva o espelhar e o girar deste trecho para o vídeo inteiro",
                                     [c] { c.editor().timeline().applyToAll(c.id(), ClipCopy::orientation); })},
                             [c] {
                                 // One copy serves both tests, so they judge the same state of the
                                 // clip. The mirror is tested by its value, the turns by their
                                 // presence.
                                 const Clip x = c.get();
                                 return x.flip.value_or(false) || x.turns.has_value();
                             }));
    // The sideways slider comes first, then the vertical one. `horizontal` is captured by value,
    // so each slider keeps its own axis after the loop ends.
    for (bool horizontal : {true, false}) {
        Slider d;
        d.row.label = horizontal ? rows::sideLabel() : QString("Cima ↕ baixo");
        d.row.tooltip = horizontal ? "Qual parte da largura aparece quando o formato corta as laterais"
                                   : "Qual parte da altura aparece quando o formato corta em cima e embaixo";
        d.row.name = horizontal ? "esquerdaDireita" : "cimaBaixo";
        d.row.read = [c, horizontal] { return framing(c, horizontal); };
        // This goes through `setFraming` rather than a plain field edit because the axis is the
        // one the viewer sees, after turns and mirror, and a write has to store both axes.
        d.row.write = [c, horizontal](double v) { setFraming(c, horizontal, v); };
        s.entries.push_back(d);
    }
    s.entries.push_back(Note{"Os controles de corte só mudam algo quando o vídeo é cortado para caber no formato "
                             "(ex.: vídeo deitado em 9:16).",
                             "notaEnquadramento"});
    t.push_back(std::move(s));
}

void timeSection(Table& t, const ClipBinding& c) {
    Section s{"Tempo e som", "tempoESom", {}};
    s.entries.push_back(Own{"velocidadeDoTrecho", [c](QWidget* parent) -> QWidget* {
                                // The panel takes an id, not the binding, so it would stay with
                                // the clip it was built for; the refresh closure below hands it
                                // the current id each time.
                                auto* panel = new VelocidadeDoTrecho(c.editor(), c.id(), parent);
                                panel->setAtalhosPorLinha(4);  // the inspector's column is narrow
                                return panel;
                            },
                            // A content taken over by another clip: the panel follows the binding.
                            [c](QWidget* self) { static_cast<VelocidadeDoTrecho*>(self)->setId(c.id()); }});
    Button reverse;
    // What counts is whether `reverso` is present, not what it holds. The title is asked for again
    // at each refresh, so one button serves both directions.
    reverse.title = [c] {
        return c.get().reverso ? QString("Desfazer o reverso") : QString("Reverso (de trás para frente)");
    };
    reverse.name = "reverso";
    reverse.symbol = "backward.end.alt";
    reverse.tooltip = "O trecho toca de trás para frente, sem som (a fala ao contrário não serve). De novo, volta "
                      "ao normal.";
    // The id is read at the press, not when the table is built, so the call reaches the clip the
    // binding points at by then.
    reverse.press = [c] { c.editor().processing().toggleReverse(c.id()); };
    s.entries.push_back(line({reverse}));
    {
        Slider d;
        d.row.label = "Volume";
        d.row.tooltip = "Volume da fala neste trecho";
        d.row.name = "volume";
        // An absent volume means full volume, so it reads as 1 here and in the caption.
        d.row.read = [c] { return c.get().volume.value_or(1); };
        // The threshold sits just under 1, so a slider step that ends at 0.9995 counts as full
        // volume and is stored as absent rather than as a number nearly equal to 1.
        d.row.write = [c](double v) { c.edit([v](Clip& x) { x.volume = stored::absentFrom(v, 0.999); }); };
        d.caption = [c] { return volumeLabel(c.get().volume.value_or(1)); };
        s.entries.push_back(d);
    }
    // Builds one fade row for whichever field the member pointer names. The helper may capture `s`
    // by reference since it runs only inside this function, but `read` and `write` are kept in the
    // table and must copy `c` and `field`.
    auto fade = [&](const char* label, const char* name, const char* tip, std::optional<double> Clip::*field) {
        rows::Picker<double> d;
        d.label = label;
        d.name = name;
        d.tooltip = tip;
        d.choices = fadeRows();
        d.read = [c, field] { return (c.get().*field).value_or(0); };
        // Choosing "Não" passes 0, which is stored as an absent field, the form `read` turns back
        // into 0.
        d.write = [c, field](const double& v) { c.edit([&](Clip& x) { x.*field = stored::absentAt(v, 0.0); }); };
        s.entries.push_back(rows::byIndex(std::move(d)));
    };
    fade("Som entra aos poucos", "somEntra", "A fala deste trecho sobe do silêncio em vez de começar de uma vez",
         &Clip::somEntra);
    fade("Som sai aos poucos", "somSai", "A fala deste trecho desce até o silêncio no fim dele", &Clip::somSai);
    t.push_back(std::move(s));
}

void colourSection(Table& t, const ClipBinding& c) {
    Section s{"Cor deste trecho", "corDoTrecho", {}};
    // One row of the colour sliders: its texts, its range and the member it edits. The neutral
    // value is not listed here; it comes from a default `AjusteTrecho`, so the two cannot drift
    // apart.
    struct Field {
        const char* label;
        const char* name;
        double minimum, maximum;
        double AjusteTrecho::*member;
    };
    const Field fields[] = {{"Brilho", "brilho", -0.3, 0.3, &AjusteTrecho::brilho},
                            {"Contraste", "contraste", 0.5, 1.5, &AjusteTrecho::contraste},
                            {"Saturação", "saturacao", 0, 2, &AjusteTrecho::saturacao},
                            {"Exposição", "exposicao", -1, 1, &AjusteTrecho::exposicao}};
    for (const Field& f : fields) {
        Slider d;
        d.row.label = rows::sliderLabel(f.label);
        d.row.name = f.name;
        d.row.minimum = f.minimum, d.row.maximum = f.maximum;
        // The member pointer is copied out because `f` refers to a local array that is gone by the
        // time the closures run.
        const auto member = f.member;
        d.row.read = [c, member] { return c.get().ajuste.value_or(AjusteTrecho{}).*member; };
        d.row.write = [c, member](double v) {
            c.edit([&](Clip& x) {
                // Starts from the whole stored adjustment, so moving one slider keeps the values
                // of the others.
                AjusteTrecho a = x.ajuste.value_or(AjusteTrecho{});
                // With a neutral of 0, a step landing on 5e-17 becomes exactly 0, while 0.01 is
                // kept. The comparison on the next line needs this, as a tiny remainder would make
                // the adjustment differ from the default.
                a.*member = snapped(v, AjusteTrecho{}.*member);
                // The adjustment is compared as a whole: it becomes absent only when all its
                // values are back at the default, and that in turn hides the line with "Zerar".
                x.ajuste = stored::absentAt(a, AjusteTrecho{});
            });
        };
        s.entries.push_back(d);
    }
    Button all = button("Esta cor em todos", "estaCorEmTodos", "Leva o ajuste deste trecho para todos os trechos do vídeo",
                        [c] { c.editor().timeline().applyToAll(c.id(), ClipCopy::colour); });
    // "Zerar" drops the whole adjustment, so its own line disappears at the next refresh. The
    // sliders then read the defaults.
    s.entries.push_back(line({button("Zerar", "zerarCor", {}, [c] { c.edit([](Clip& x) { x.ajuste.reset(); }); }), all},
                             [c] { return c.get().ajuste.has_value(); }));
    s.entries.push_back(Note{"Só neste trecho, por cima da cor do vídeo inteiro (aba Filtros, ou Imagem e cor aqui com "
                             "nada selecionado).",
                             "notaCor"});
    t.push_back(std::move(s));
}

void animationSection(Table& t, const ClipBinding& c) {
    Section s{"Animação do trecho", "animacaoDoTrecho", {}};
    // Entrance and exit differ only in texts and field, so both are built here. The chosen value
    // is stored as it comes, because the "Nenhuma" row already carries the absent form.
    auto pick = [&](const char* label, const char* name, const char* tip, std::optional<ClipAnimation> Clip::*field) {
        rows::Picker<std::optional<ClipAnimation>> d;
        d.label = label;
        d.name = name;
        d.tooltip = tip;
        d.choices = animationRows();
        d.read = [c, field] { return c.get().*field; };
        d.write = [c, field](const std::optional<ClipAnimation>& a) { c.edit([&](Clip& x) { x.*field = a; }); };
        s.entries.push_back(rows::byIndex(std::move(d)));
    };
    pick("Entrada", "entradaDoTrecho",
         "Como a imagem do trecho chega: esmaecendo, com zoom, deslizando, girando ou desfocada", &Clip::animIn);
    pick("Saída", "saidaDoTrecho", "Como a imagem do trecho vai embora no fim dele", &Clip::animOut);
    Slider d;
    d.row.label = "Duração";
    d.row.name = "duracaoDaAnimacao";
    d.row.minimum = 0.2, d.row.maximum = 1.5;
    // One duration serves both the entrance and the exit, so either is enough to show the slider.
    // Hiding it does not clear `animTime`: a length set earlier is there again when an animation
    // is chosen.
    d.row.shown = [c] {
        const Clip x = c.get();
        return x.animIn.has_value() || x.animOut.has_value();
    };
    d.row.read = [c] { return c.get().animTime.value_or(0.5); };
    // Values within about 0.01 of the 0.5 default are stored as absent: 0.505 reads back as 0.5,
    // while 0.6 is kept. The default here must match the one in `read` and in the caption.
    d.row.write = [c](double v) { c.edit([v](Clip& x) { x.animTime = stored::absentNear(v, 0.5, 0.01); }); };
    d.caption = [c] { return "Duração " + seconds(c.get().animTime.value_or(0.5)); };
    s.entries.push_back(d);
    t.push_back(std::move(s));
}

void effectsSection(Table& t, const ClipBinding& c, std::function<void(QWidget*)> openEffects) {
    Section s{"Efeitos", "efeitos", {}};
    {
        // `transitionPicker` fills only the rows, headings, `read` and `write`; the label, name
        // and tooltip are set here.
        GroupedPicker d = transitionPicker(c);
        d.row.label = "Transição na entrada";
        d.row.name = "transicao";
        d.row.tooltip = "Efeito na passagem do trecho anterior para este (dissolver, cortina, íris, empurrar, glitch…)";
        s.entries.push_back(std::move(d));
    }
    {
        Slider d;
        d.row.label = "Duração";
        d.row.tooltip = "Quanto tempo a passagem leva";
        d.row.name = "duracaoDaTransicao";
        d.row.minimum = 0.2, d.row.maximum = 1.2;
        // A duration makes sense only for a transition that mixes the two clips. The presence test
        // has to come first, since an empty optional must not be dereferenced.
        d.row.shown = [c] {
            const auto tr = c.get().transition;
            return tr && mixesClips(*tr);
        };
        d.row.read = [c] { return c.get().transitionTime.value_or(0.4); };
        // Works like the animation's duration, but around a default of 0.4, which must stay the
        // same in `read`, here and in the caption.
        d.row.write = [c](double v) { c.edit([v](Clip& x) { x.transitionTime = stored::absentNear(v, 0.4, 0.01); }); };
        d.caption = [c] { return "Duração " + seconds(c.get().transitionTime.value_or(0.4)); };
        s.entries.push_back(d);
    }
    {
        Buttons effect;
        // A label makes the view put the text at the left and the button at the right instead of a
        // plain line of buttons. The line and its button have separate names, and `find` accepts
        // either.
        effect.label = "Efeito na imagem";
        effect.name = "linhaDoEfeito";
        Button b;
        b.title = [c] {
            const auto e = c.get().effect;
            return e ? qtext(name(*e)) : QString("Escolher…");
        };
        b.name = "efeitoNaImagem";
        b.tooltip = "Efeito só neste trecho: VHS, filme antigo, luz vazando, tremor, batida, lente bolha, faixas de "
                    "cinema… A galeria mostra cada um no seu vídeo.";
        // `pressAt` is used instead of `press` because the gallery opens beside the button and
        // needs its widget as an anchor. With no callback given, a press does nothing, so the
        // table can be built without a gallery.
        b.pressAt = [openEffects](QWidget* self) {
            if (openEffects) openEffects(self);
        };
        effect.line.push_back(b);
        s.entries.push_back(effect);
    }
    s.entries.push_back(line({button("Transição em todos", "transicaoEmTodos",
                                     "Põe esta mesma transição em todos os cortes do vídeo",
                                     [c] { c.editor().timeline().applyToAll(c.id(), ClipCopy::transition); }),
                              button("Efeito em todos", "efeitoEmTodos", "Põe este mesmo efeito em todos os trechos",
                                     [c] { c.editor().timeline().applyToAll(c.id(), ClipCopy::effect); })}));
    t.push_back(std::move(s));
}

void removalSection(Table& t, const ClipBinding& c) {
    Section s{"Remover objeto", "removerObjeto", {}};
    Button open = button("Remover objeto do vídeo…", "removerObjetoDoVideo",
                         "Pinte o que quer tirar (uma cadeira, um fio, uma mancha): a IA reconstrói o fundo e o objeto "
                         "some do vídeo inteiro",
                         [c] { c.editor().sheets().setRemoverOpen(true); });
    open.symbol = "eraser";
    // Removal is disabled while the clip has a `reverso`; the test runs at each refresh, so
    // undoing the reverse enables the button again.
    open.enabled = [c] { return !c.get().reverso.has_value(); };
    s.entries.push_back(line({open}));
    Button undo;
    // Counts the removals of the clip's own file at each refresh: 1 gives the singular title, 3
    // gives "Desfazer as 3 remoções". A count of 0 would also take the plural form, but the line
    // is hidden then.
    undo.title = [c] {
        const int n = removalsOf(c.editor().project(), c.get().file);
        return n == 1 ? QString("Desfazer a remoção") : QString("Desfazer as %1 remoções").arg(n);
    };
    undo.name = "desfazerRemocoes";
    undo.tooltip = "Volta ao vídeo original (ele nunca é mexido)";
    // The file is passed on even when absent, which `removalsOf` reads as the project's source
    // video. The removals belong to a file, so clips cut from the same file share this count and
    // this undo.
    undo.press = [c] { c.editor().processing().desfazerRemocoes(c.get().file); };
    s.entries.push_back(line({undo}, [c] { return removalsOf(c.editor().project(), c.get().file) > 0; }));
    t.push_back(std::move(s));
}

// Unlike the other sections, these buttons act on the editor's selection and not on the binding.
// That works because the inspector shows a clip section only for the selected clip; used
// elsewhere, the buttons could act on another clip.
void actionsSection(Table& t, const ClipBinding& c) {
    Section s{{}, "acoesDoTrecho", {}};
    // The shortcut is the keyboard map's (Ctrl+D); the button only names it.
    s.entries.push_back(line({button("Duplicar", "duplicar", "Põe uma cópia deste trecho logo depois dele (Ctrl+D)",
                                     [c] { c.editor().timeline().duplicateSelected(false); }),
                              button("Copiar para o início", "copiarParaOInicio",
                                     "Põe uma cópia no começo do vídeo, como gancho",
                                     [c] { c.editor().timeline().duplicateSelected(true); })}));
    Button del = button("Apagar trecho", "apagarTrecho", "Tira este trecho do vídeo (Delete)",
                        [c] { c.editor().timeline().deleteSelection(); });
    del.destructive = true;
    s.entries.push_back(line({del}));
    t.push_back(std::move(s));
}

template <class T>
const T* as(const Entry* e) {
    // A null entry passes straight through, so the lookups below can hand over the result of
    // `find` without checking it first.
    return e ? std::get_if<T>(e) : nullptr;
}

const char* nameOf(const Entry& e) {
    return std::visit(
        [](const auto& x) -> const char* {
            using X = std::decay_t<decltype(x)>;
            // These three kinds wrap a kit row and keep the name inside it; the others have their
            // own `name`. A new kind of entry without either will not compile here, which points
            // to the places that need extending.
            if constexpr (std::is_same_v<X, Slider> || std::is_same_v<X, GroupedPicker> || std::is_same_v<X, Segmented>)
                return x.row.name;
            else return x.name;
        },
        e);
}

}  // namespace

// The order of these calls is the order of the sections on screen. Nothing is read from the clip
// for the rows' values yet; the closures do that when the view refreshes.
Table clipTable(const ClipBinding& clip, std::function<void(QWidget*)> openEffects) {
    Table t;
    framingSection(t, clip);
    timeSection(t, clip);
    colourSection(t, clip);
    animationSection(t, clip);
    effectsSection(t, clip, std::move(openEffects));
    removalSection(t, clip);
    actionsSection(t, clip);
    return t;
}


// Shared by the fade rows and the duration captions, so lengths are written alike throughout the
// section.
QString seconds(double value) { return qtext(decimal(value, 1)) + " s"; }

// Rounds instead of truncating: 0.29 * 100 comes out as 28.999999999999996 and must show 29, not
// 28. The last percent sign has no digit after it, so `arg` leaves it as text.
QString volumeLabel(double volume) { return QString("Volume %1%").arg(std::lround(volume * 100)); }

int removalsOf(const Project& project, const std::optional<Url>& file) {
    if (!project.remocoes) return 0;
    // An absent file stands for the project's source. The same replacement is made for each
    // removal below, so a clip with no file matches a removal that names the source outright, and
    // the other way round.
    const std::optional<Url> own = file ? file : project.source;
    int n = 0;
    for (const Remocao& r : *project.remocoes) {
        const std::optional<Url> theirs = r.file ? r.file : project.source;
        if (theirs == own) ++n;
    }
    return n;
}

// The first match wins, so names should be unique across the whole table. Section names are not
// searched. The result points into `table` and is valid only while that table lives unchanged.
const Entry* find(const Table& table, const std::string& name) {
    for (const Section& s : table)
        for (const Entry& e : s.entries) {
            if (const char* n = nameOf(e); n && name == n) return &e;
            // A button's name gives the line that holds it, not the button: "girar" returns the
            // entry it shares with "espelhar". Use `button` to get the button itself.
            if (const auto* l = std::get_if<Buttons>(&e))
                for (const Button& b : l->line)
                    if (b.name && name == b.name) return &e;
        }
    return nullptr;
}

// Gives null both for an unknown name and for an entry of another kind.
const Slider* slider(const Table& table, const std::string& name) { return as<Slider>(find(table, name)); }
const rows::IndexPicker* picker(const Table& table, const std::string& name) {
    const Entry* e = find(table, name);
    // Grouped and segmented pickers wrap an index picker, so callers can read and write the three
    // kinds in the same way. For a grouped one, the indices include the heading rows.
    if (const auto* grouped = as<GroupedPicker>(e)) return &grouped->row;
    if (const auto* segmented = as<Segmented>(e)) return &segmented->row;
    return as<rows::IndexPicker>(e);
}

const Button* button(const Table& table, const std::string& name) {
    // The line's own name finds the entry but matches no button in it: "linhaDoEfeito" gives null,
    // "efeitoNaImagem" gives the button.
    if (const auto* l = as<Buttons>(find(table, name)))
        for (const Button& b : l->line)
            if (b.name && name == b.name) return &b;
    return nullptr;
}

// Evaluates the entry's condition on the current project, without needing a widget. An unknown
// name is not shown, an entry without a condition is, and for a button the answer is that of its
// whole line.
bool shown(const Table& table, const std::string& name) {
    const Entry* e = find(table, name);
    if (!e) return false;
    return std::visit(
        [](const auto& x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, Slider> || std::is_same_v<X, GroupedPicker> || std::is_same_v<X, Segmented>)
                return !x.row.shown || x.row.shown();
            else if constexpr (std::is_same_v<X, Buttons>) return !x.shown || x.shown();
            else if constexpr (std::is_same_v<X, rows::IndexPicker> || std::is_same_v<X, rows::TextField> ||
                               std::is_same_v<X, rows::Switch> || std::is_same_v<X, rows::ColourWell> ||
                               std::is_same_v<X, Own>)
                return !x.shown || x.shown();
            else return true;
        },
        *e);
}

std::vector<std::string> names(const Table& table) {
    std::vector<std::string> out;
    for (const Section& s : table) {
        // Each section's name comes before its entries, and a missing name becomes an empty
        // string, so every item still keeps its place. The clip table starts "enquadramento",
        // "espelhar", "girar", "espelharEGirarTodos".
        out.push_back(s.name ? s.name : "");
        for (const Entry& e : s.entries) {
            if (const auto* l = std::get_if<Buttons>(&e)) {
                // A line of buttons is listed by its buttons only; a name given to the line
                // itself, such as "linhaDoEfeito", is left out although `find` knows it.
                for (const Button& b : l->line) out.push_back(b.name ? b.name : "");
            } else {
                const char* n = nameOf(e);
                out.push_back(n ? n : "");
            }
        }
    }
    return out;
}

}  // namespace tovik::ui::table
