// Reference commands: reading a reference (stored even without an AI),
// applying its look in one step, and editing a new video like it.
#include "editor/sheets.h"
#include "editor/auto_edit.h"
#include "editor/templates.h"
#include "answering_shell.h"
#include "auto_edit_fakes.h"

#include "document/unicode_text.h"
#include "platform/defaults/defaults.h"
#include "styles/referencias.h"

namespace tovik::testing {
namespace {

// The engines below read this fixture's fields when they run, not when they are installed, so a
// test changes the outcome of its next command just by setting reference, analysisError or aiReads
// beforehand.
class ReferenceCommands : public EditorTest {
protected:
    Editor& editor(Project p) {
        Editor& e = opened(std::move(p), servicesWith(shell));
        AutoEditEngines engines = fake.engines();
        engines.analisar = [this](const std::filesystem::path& file, std::function<void(std::string)> step) {
            step("Ouvindo a fala…");
            // The error comes after the first progress step, so a failed analysis is one that had
            // already begun to report.
            if (analysisError) throw TovikError(*analysisError);
            Referencia r = reference;
            r.id = Uuid::random();  // every analysis is new
            // The name comes from the chosen file, so "viral.mp4" gives "viral" whatever name the
            // prepared reference carries.
            r.nome = file.stem().string();
            return r;
        };
        engines.leitura = [this](const Referencia&) {
            // A throw here plays the part of a machine with no AI: the analysis itself has
            // succeeded by then, and only the reading is lost.
            if (!aiReads) throw TovikError("Nenhuma IA disponível");
            return std::make_pair(std::string("Prende no gancho."), std::vector<std::string>{"0–3 s · Gancho"});
        };
        engines.titulo = [this](const Project&) {
            ++titlesAsked;
            return std::string("Pão em 5 minutos");
        };
        engines.medidas = [](const Project&) { return std::optional<Medidas>(Medidas{0.5, 0.1, 0.9, 0.3, 0.5, 0.4}); };
        e.automatic().setAutoEditEngines(engines);
        return e;
    }
    // A fatal assertion inside a helper ends only the helper, so after a timeout the calling test
    // still runs its own checks.
    void finish(Editor& e) { ASSERT_TRUE(spinUntil([&] { return !e.busy(); })); }

    // 30 s with a cut every 1.5 s, a headline in the hook, darker than the project.
    static Referencia quick() {
        Referencia r;
        r.nome = "rapida";
        r.duracao = 30;
        // Cuts fall at 1.5, 3.0 and so on up to 28.5, with none at 0 or 30: 19 cuts that make 20
        // shots of 1.5 s.
        for (int i = 1; i < 20; ++i) r.cortes.push_back(1.5 * i);
        r.textos = {{1.0, "O segredo do pão", 0.9, 0.12}};
        // Only the first figure differs from what the medidas engine returns for the project, 0.3
        // against 0.5, so a colour correction can come from that difference alone.
        r.medidas = Medidas{0.3, 0.1, 0.9, 0.3, 0.5, 0.4};
        r.formato = Format::square;
        return r;
    }

    FakeEngines fake;
    std::shared_ptr<AnsweringShell> shell = std::make_shared<AnsweringShell>();
    Referencia reference = quick();
    // While this is set, each analysis throws a TovikError with this text; the tests that leave it
    // empty get the prepared reference.
    std::optional<std::string> analysisError;
    bool aiReads = true;
    // Counts calls to the title engine over a whole test and is not reset between edits.
    int titlesAsked = 0;
};

TEST_F(ReferenceCommands, aReadReferenceIsStoredAndShownEvenWithoutAnAi) {
    Editor& e = editor(withClips({3}));
    e.templates().analyzeReference();  // cancelled
    // The title proves the panel did open, so the idle editor below is the result of the cancel
    // and not of a command that did nothing.
    EXPECT_EQ(shell->panelTitles,
              (std::vector<std::string>{"Escolha o vídeo de referência (um Reels, Short ou TikTok que deu certo)"}));
    EXPECT_FALSE(e.busy());

    shell->file = folder_ / "viral.mp4";
    aiReads = false;
    e.templates().analyzeReference();
    // Checked before finish lets the work go on: the busy text must be set by the command itself,
    // ahead of the engine's own first step.
    EXPECT_EQ(e.busy(), "Lendo a referência…");
    finish(e);
    ASSERT_TRUE(e.templates().referencia());
    EXPECT_EQ(e.templates().referencia()->nome, "viral");
    EXPECT_FALSE(e.templates().referencia()->porque);
    EXPECT_FALSE(e.error());
    // The reference is in the file although its reading failed, so storing must not wait for the
    // AI or depend on it.
    EXPECT_EQ(Referencias::ler(folder_ / "referencias.json").itens.size(), 1u);

    aiReads = true;
    e.templates().analyzeReference();
    finish(e);
    EXPECT_EQ(e.templates().referencia()->porque, "Prende no gancho.");
    // The first item is the one just read, which means a new reference goes in front of the older
    // ones; the first analysis left its item without parts.
    EXPECT_EQ(Referencias::ler(folder_ / "referencias.json").itens.front().partes,
              (std::vector<std::string>{"0–3 s · Gancho"}));

    analysisError = "Esse arquivo não tem vídeo.";
    // The reference shown so far is cleared first; otherwise the check after the failure would
    // find the old one and prove nothing.
    e.templates().setReferencia(nullptr);
    e.templates().analyzeReference();
    finish(e);
    EXPECT_EQ(e.error(), "Esse arquivo não tem vídeo.");
    EXPECT_FALSE(e.templates().referencia());
    // One item for each of the two analyses that worked: the same file read again adds an entry
    // instead of replacing one, and the failed third adds none.
    EXPECT_EQ(Referencias::ler(folder_ / "referencias.json").itens.size(), 2u);
}

TEST_F(ReferenceCommands, applyingGivesFormatZoomColourAndSoundsInOneStep) {
    Project p = withClips({2, 2, 2});
    Editor& e = editor(p);
    e.templates().applyReference(quick());
    finish(e);
    EXPECT_EQ(e.project().format, Format::square);
    EXPECT_EQ(e.project().clips[1].scale, 1.15);
    EXPECT_EQ(e.project().sfx, true);  // shots of 1.5 s
    ASSERT_TRUE(e.project().color);
    // The reference measures 0.3 where the project measures 0.5, so the correction has to darken.
    EXPECT_LT(e.project().color->brightness, 0);
    // Applying a look leaves the cuts alone; the reference's rhythm reaches the clips only through
    // editLike.
    EXPECT_EQ(e.project().clips.size(), 3u);
    EXPECT_EQ(e.notice(), "Jeito de rapida aplicado: formato, legenda, zoom e cor (Ctrl+Z desfaz)");
    EXPECT_EQ(steps(e), 1);
    e.undo();
    // Comparing whole projects also catches a field that the command changed and the checks above
    // do not name.
    EXPECT_EQ(e.project(), p);
}

TEST_F(ReferenceCommands, editingLikeAReferenceCutsAtItsRhythmAndAddsTheTitle) {
    // The length matches the sound set up next: 1 s of speech, 0.3 s of silence and 1 s of speech.
    // The words sit on either side of the pause, which runs from 1.0 to 1.3.
    media->durations["fala.mov"] = 2.3;
    fake.state->levels["fala.mov"] = talk({{1, true}, {0.3, false}, {1, true}});
    fake.state->words = {word("olá", 0.2, 0.6), word("mundo", 1.4, 1.9)};
    // The editor starts on a different video, so the source check after the undo shows that the
    // chosen file took its place.
    Editor& e = editor(withClips({10}, (folder_ / "outro.mov").string()));
    e.templates().setReferencia(std::make_shared<const Referencia>(quick()));
    shell->file = folder_ / "fala.mov";
    e.templates().editLike(quick());
    EXPECT_EQ(shell->panelTitles.back(), "Escolha o seu vídeo para editar como rapida");
    EXPECT_FALSE(e.templates().referencia());  // the sheet closes
    finish(e);
    // The streamed text is evaluated only when the assertion fails, so the empty error is not
    // dereferenced on success.
    ASSERT_FALSE(e.error()) << *e.error();
    EXPECT_EQ(e.notice(), "Editado como rapida: ritmo Intenso, legenda e cor da referência (Ctrl+Z desfaz)");
    EXPECT_EQ(e.project().clips.size(), 2u);  // the 0.3 s pause is cut
    EXPECT_EQ(e.project().format, Format::square);
    ASSERT_EQ(e.project().overlays.size(), 1u);
    const Overlay& title = e.project().overlays[0];
    EXPECT_EQ(title.text, "Pão em 5 minutos");
    // The headline would last 3 s, but the source has only 2.3 s, so here the end of the video is
    // the limit.
    EXPECT_EQ(title.duration, std::min(3.0, e.project().duration()));
    EXPECT_EQ(title.y, 0.86);
    EXPECT_EQ(title.size, 100);
    EXPECT_EQ(title.box, true);
    e.undo();  // back to the video as it opened
    EXPECT_EQ(e.project().clips.size(), 1u);
    // Undo takes back the edit but not the opening: the project returns to the uncut fala.mov, not
    // to outro.mov.
    EXPECT_EQ(e.project().source, Url::file((folder_ / "fala.mov").string()));

    // no title in the reference: no headline asked
    Referencia plain = quick();
    plain.textos.clear();
    e.templates().editLike(plain);
    finish(e);
    EXPECT_EQ(titlesAsked, 1);
    EXPECT_TRUE(e.project().overlays.empty());
}

TEST_F(ReferenceCommands, aScriptLikeTheReferenceGoesToTheTeleprompter) {
    Editor& e = editor(withClips({3}));
    std::string styleSent;
    // Starts from the engines already installed and replaces only the script writer, so the others
    // keep working as the fixture set them.
    AutoEditEngines engines = e.automatic().autoEditEngines();
    engines.roteiro = [&](const std::string& topic, const std::string& style) {
        styleSent = style;
        return "Roteiro sobre " + topic;
    };
    e.automatic().setAutoEditEngines(engines);
    Referencia r = quick();
    // 400 words of 6 characters and 399 spaces between them make 2,799, well over the 1,500 that
    // the check at the end allows through.
    for (int i = 0; i < 400; ++i) r.palavras.push_back(word("açúcar", 0, 0.1));  // 2,799 characters
    r.partes = std::vector<std::string>{"0–3 s · Gancho", "3–30 s · Passos"};
    e.templates().setReferencia(std::make_shared<const Referencia>(r));
    e.templates().scriptLike(r, "pão");
    EXPECT_EQ(e.busy(), "Escrevendo o roteiro…");
    finish(e);
    EXPECT_EQ(e.services().defaults->text("roteiro"), "Roteiro sobre pão");
    EXPECT_FALSE(e.templates().referencia());
    EXPECT_TRUE(e.sheets().recorderOpen());
    const std::string tail = "\n\nNa mesma estrutura:\n0–3 s · Gancho\n3–30 s · Passos";
    // Without this guard a short text would make the unsigned subtraction below wrap round to a
    // huge offset.
    ASSERT_GT(styleSent.size(), tail.size());
    EXPECT_EQ(styleSent.substr(styleSent.size() - tail.size()), tail);
    // The limit counts characters, not bytes: "açúcar" has 6 characters but 8 bytes in UTF-8, so a
    // cut at 1,500 bytes would leave fewer. The structure is added after the cut and arrives
    // whole.
    EXPECT_EQ(unicode::decode(styleSent.substr(0, styleSent.size() - tail.size())).size(), 1500u);
}

}  // namespace
}  // namespace tovik::testing
