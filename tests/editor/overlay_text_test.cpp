/*
 * Drives the editor's overlay commands from outside, for text overlays and for logo and LUT files.
 * Each test builds a Project, opens it with editing(), calls a command on overlays(), then reads
 * back the selection, project, history, styles, notice or error. The AnsweringShell stands in for
 * the file panel: its file member is the answer, and while unset it means cancelled. Seeks are
 * counted from a baseline kept per editor, so editing() has to run before seeks().
 */
#include "answering_shell.h"
#include "editor/previews.h"
#include "editor/project_files.h"
#include "editor/overlays.h"
#include "editor_fixture.h"

#include "editor/lut_files.h"

namespace tovik::testing {
namespace {

// Size 2 needs 2 x 2 x 2 = 8 rows, with the first column changing fastest. The tests compare the
// kept copies with this text byte for byte.
const std::string cube2 = "TITLE \"teste\"\nLUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

class OverlayText : public EditorTest {
protected:
    std::shared_ptr<AnsweringShell> shell = std::make_shared<AnsweringShell>();
    // Length of the player's seek list when counting begins, keyed by editor because one test has
    // two windows open at once.
    std::map<Editor*, size_t> shownSeeks_;

    // Returns only after the preview is there, because its own seek could otherwise land after the
    // baseline and be taken for one made by the command under test.
    Editor& editing(Project p) {
        Editor& e = opened(std::move(p), servicesWith(shell));
        // The preview that the commit builds seeks the player once it shows.
        EXPECT_TRUE(spinUntil([&] { return e.previews().preview() != nullptr; }));
        shownSeeks_[&e] = playerOf(e).seeks().size();
        return e;
    }

    // The seeks of the player since the editor's preview was shown.
    std::vector<double> seeks(Editor& e) {
        const auto& all = playerOf(e).seeks();
        // Copies the tail. An editor that never went through editing() gets a baseline of 0 here,
        // and so all its seeks.
        return {all.begin() + long(shownSeeks_[&e]), all.end()};
    }

    static Overlay text(double sourceStart, double duration, std::string words = "Oi") {
        Overlay o;
        o.kind = Overlay::Kind::text;
        o.sourceStart = sourceStart;
        o.duration = duration;
        o.text = std::move(words);
        return o;
    }
};

TEST_F(OverlayText, editTextBringsThePlayheadIntoTheTextOnlyWhenOutside) {
    struct Case {
        double playhead, duration;
        std::optional<double> seek;
    };
    // The text starts at 4. From 2 the playhead goes 0.1 s inside, to 4.1, but a text of only 0.1
    // s gets its middle, 4 + 0.05. At 5 it is already inside, and at 7, the exact end 4 + 3, it
    // still counts as inside, so nothing is sought.
    for (Case c : {Case{2, 3, 4.1}, Case{2, 0.1, 4.05}, Case{5, 3, std::nullopt}, Case{7, 3, std::nullopt}}) {
        Project p = withClips({10});
        p.overlays = {text(4, c.duration)};
        Editor& e = editing(p);
        Uuid id = p.overlays[0].id;
        // A caption, an extra id and a running player are put in place first, so the checks below
        // show that editText clears and stops them.
        e.setSelectedCaption(0);
        e.setAlso({Uuid::random()});
        playerOf(e).seek(c.playhead);
        shownSeeks_[&e] = playerOf(e).seeks().size();  // seeks from the edit on
        playerOf(e).play();
        e.overlays().editText(id);
        EXPECT_EQ(e.selection(), id);
        EXPECT_FALSE(e.selectedCaption());
        EXPECT_TRUE(e.also().empty());
        EXPECT_EQ(playerOf(e).rate(), 0);
        EXPECT_EQ(e.overlays().pendingEdit(), id);
        if (c.seek) {
            ASSERT_EQ(seeks(e).size(), 1u) << c.playhead << " " << c.duration;
            EXPECT_NEAR(seeks(e)[0], *c.seek, 1e-9);
        } else {
            EXPECT_TRUE(seeks(e).empty()) << c.playhead;
        }
    }
}

TEST_F(OverlayText, editTextIgnoresOtherKindsUnknownIdsAndTextsThatShowNowhere) {
    Project p = withClips({10});
    Overlay shape = text(1, 2);
    shape.kind = Overlay::Kind::shape;
    p.overlays = {shape, text(30, 2)};  // the second starts where no clip plays
    Editor& e = editing(p);
    for (const Uuid& id : {p.overlays[0].id, p.overlays[1].id, Uuid::random()}) {
        e.overlays().editText(id);
        EXPECT_FALSE(e.selection());
        EXPECT_FALSE(e.overlays().pendingEdit());
        EXPECT_TRUE(seeks(e).empty());
    }
}

TEST_F(OverlayText, savedStylesAreNamedAfterTheFirstThreeWordsWithoutMarks) {
    struct Case {
        std::string text, name;
    };
    // The first name drops the asterisks, folds the runs of spaces and leaves out the fourth and
    // fifth words. The second stops after 24 characters, 19 + 1 + 4, counted as characters: the í
    // takes two bytes in UTF-8. Blank text falls back to a number, the styles saved so far plus
    // one.
    const Case cases[] = {
        {"*Bom*   dia  pessoal tudo bem", "Bom dia pessoal"},
        {"Extraordinariamente belíssimos horizontes finais", "Extraordinariamente belí"},
        {"   ", "Meu estilo 3"},  // two styles were saved before
    };
    Project p = withClips({10});
    for (const Case& c : cases) p.overlays.push_back(text(1, 2, c.text));
    Editor& e = editing(p);
    for (size_t i = 0; i < std::size(cases); ++i) {
        e.select(p.overlays[i].id, std::nullopt);
        e.overlays().saveTextStyle();
        ASSERT_EQ(e.myStyles().size(), i + 1);
        EXPECT_EQ(e.myStyles().front().name, cases[i].name);
    }
}

TEST_F(OverlayText, aSavedStyleKeepsTheLookButNotThePlaceTimeOrWordsAndIsNoUndoStep) {
    Project p = withClips({10});
    Overlay styled = text(3, 4, "Olá mundo");
    styled.color = "#FF0000";
    styled.font = "Inter";
    styled.outline = 3;
    styled.y = 0.2;
    styled.x = 0.3;
    p.overlays = {styled};
    Editor& e = editing(p);
    e.overlays().saveTextStyle();  // nothing selected
    EXPECT_TRUE(e.myStyles().empty());
    EXPECT_FALSE(e.notice());

    auto steps = e.history().size();
    e.select(styled.id, std::nullopt);
    e.overlays().saveTextStyle();
    ASSERT_EQ(e.myStyles().size(), 1u);
    const Overlay& look = e.myStyles()[0].look;
    EXPECT_NE(look.id, styled.id);
    EXPECT_EQ(look.kind, Overlay::Kind::text);
    // From here to x the values are fixed, whatever the overlay had: start 3 becomes 0, length 4
    // becomes 1, y 0.2 becomes 0.75 and x 0.3 is dropped. Colour, font and outline are carried
    // over.
    EXPECT_EQ(look.text, "Seu texto");
    EXPECT_EQ(look.sourceStart, 0);
    EXPECT_EQ(look.duration, 1);
    EXPECT_EQ(look.y, 0.75);
    EXPECT_EQ(look.scale, 1.25);
    EXPECT_FALSE(look.x);
    EXPECT_EQ(look.color, "#FF0000");
    EXPECT_EQ(look.font, "Inter");
    EXPECT_EQ(look.outline, 3);
    EXPECT_EQ(e.notice(), "Estilo guardado em Meus estilos: vale para todos os projetos");
    EXPECT_EQ(e.history().size(), steps);
    EXPECT_EQ(e.project(), p);

    // Stored for every later window, newest first.
    e.select(styled.id, std::nullopt);
    e.overlays().saveTextStyle();
    Editor& later = make();
    ASSERT_EQ(later.myStyles().size(), 2u);
    EXPECT_EQ(later.myStyles(), e.myStyles());
}

TEST_F(OverlayText, saveTextStyleWithAShapeSelectedDoesNothing) {
    Project p = withClips({10});
    Overlay shape = text(1, 2);
    shape.kind = Overlay::Kind::shape;
    p.overlays = {shape};
    Editor& e = editing(p);
    e.select(shape.id, std::nullopt);
    e.overlays().saveTextStyle();
    EXPECT_TRUE(e.myStyles().empty());
    EXPECT_FALSE(e.notice());
}

TEST_F(OverlayText, twoWindowsNeverDropEachOthersSavedStyles) {
    Project p = withClips({10});
    p.overlays = {text(1, 2, "Primeira"), text(1, 2, "Segunda")};
    Editor& first = editing(p);
    // Both windows are open before either saves, so this one's list started out empty. Its save
    // must add to what is stored by then, not write back its own old list.
    Editor& second = editing(p);
    first.select(p.overlays[0].id, std::nullopt);
    first.overlays().saveTextStyle();
    second.select(p.overlays[1].id, std::nullopt);
    second.overlays().saveTextStyle();
    for (Editor* e : {&first, &second}) {
        ASSERT_EQ(e->myStyles().size(), 2u);
        EXPECT_EQ(e->myStyles()[0].name, "Segunda");
        EXPECT_EQ(e->myStyles()[1].name, "Primeira");
    }
    EXPECT_EQ(make().myStyles().size(), 2u);
}

TEST_F(OverlayText, deletingAStyleKeepsTheOrderOfTheRest) {
    Project p = withClips({10});
    p.overlays = {text(1, 2, "Um"), text(1, 2, "Dois"), text(1, 2, "Tres")};
    Editor& e = editing(p);
    for (const Overlay& o : p.overlays) {
        e.select(o.id, std::nullopt);
        e.overlays().saveTextStyle();
    }
    // Saving left a notice; it is cleared so that the check below speaks for the deletions alone.
    e.setNotice(std::nullopt);
    // The list is Tres, Dois, Um, newest first, so index 1 is Dois. The random id after it matches
    // nothing and changes nothing.
    e.overlays().deleteTextStyle(e.myStyles()[1].id);
    e.overlays().deleteTextStyle(Uuid::random());
    ASSERT_EQ(e.myStyles().size(), 2u);
    EXPECT_EQ(e.myStyles()[0].name, "Tres");
    EXPECT_EQ(e.myStyles()[1].name, "Um");
    EXPECT_FALSE(e.notice());
    EXPECT_EQ(make().myStyles(), e.myStyles());
}

TEST_F(OverlayText, playOverlayStartsHalfASecondBeforeTheOverlayNeverBeforeZero) {
    Project p = withClips({10});
    // Half a second before the first two starts is -0.2, held at 0, and 3.5. The third start, 30,
    // lies past the 10 s clip and has no time in the video.
    p.overlays = {text(0.3, 2), text(4, 2), text(30, 2)};
    Editor& e = editing(p);
    e.overlays().playOverlay();  // nothing selected
    EXPECT_TRUE(seeks(e).empty());
    e.select(p.overlays[2].id, std::nullopt);  // shows nowhere
    e.overlays().playOverlay();
    EXPECT_TRUE(seeks(e).empty());
    EXPECT_EQ(playerOf(e).rate(), 0);

    e.select(p.overlays[0].id, std::nullopt);
    e.overlays().playOverlay();
    e.select(p.overlays[1].id, std::nullopt);
    e.overlays().playOverlay();
    ASSERT_EQ(seeks(e).size(), 2u);
    EXPECT_EQ(seeks(e)[0], 0);
    EXPECT_NEAR(seeks(e)[1], 3.5, 1e-9);
    EXPECT_EQ(playerOf(e).rate(), 1);
}

TEST_F(OverlayText, theLogoIsAPictureReferencedWhereItLiesThroughTheCommitPoint) {
    Editor& e = editing(withClips({10}));
    auto steps = e.history().size();
    e.overlays().chooseLogo();  // cancelled
    clock->advance(150);
    EXPECT_FALSE(e.project().logo);
    ASSERT_EQ(shell->panelTypes.size(), 1u);
    EXPECT_TRUE(shell->panelTypes[0].pictures);
    EXPECT_FALSE(shell->panelTypes[0].movies);

    shell->file = folder_ / "logo.png";
    e.overlays().chooseLogo();
    // The project keeps the address of the chosen file itself, which is why no copy may turn up in
    // the project folder. The undo step is counted after the clock has moved on.
    EXPECT_EQ(e.project().logo, Url::file((folder_ / "logo.png").string()));
    clock->advance(150);
    EXPECT_EQ(e.history().size(), steps + 1);
    EXPECT_FALSE(fs::exists(tovik::ProjectFiles::folder() / "logo.png"));
}

class Luts : public OverlayText {
protected:
    fs::path cube(const std::string& name, const std::string& bytes = cube2) {
        writeText(folder_ / "escolhidas" / name, bytes);
        return folder_ / "escolhidas" / name;
    }
};

TEST_F(Luts, aLutOnAProjectWithoutColourStartsFromNeutralAndOneUndoRemovesIt) {
    Project p = withClips({10});
    Editor& e = editing(p);
    auto steps = e.history().size();
    shell->file = cube("Quente.cube");
    e.overlays().chooseLUT();
    ASSERT_FALSE(e.error()) << *e.error();
    ASSERT_EQ(shell->panelTypes.size(), 1u);
    EXPECT_EQ(shell->panelTypes[0].extensions, std::vector<std::string>{"cube"});
    fs::path copy = Overlays::lutFolder() / "Quente.cube";
    ColorAdjust expected;
    expected.lut = copy.string();
    EXPECT_EQ(e.project().color, expected);
    EXPECT_EQ(readText(copy), cube2);
    EXPECT_EQ(e.history().size(), steps + 1);
    e.undo();
    EXPECT_EQ(e.project(), p);
}

TEST_F(Luts, aLutClearsTheNamedLookAndKeepsTheOtherAdjustments) {
    Project p = withClips({10});
    ColorAdjust color;
    color.brightness = 0.1;
    color.saturation = 1.3;
    color.look = "filme";
    color.amount = 0.6;
    p.color = color;
    Editor& e = editing(p);
    e.overlays().useLUT(cube("Frio.cube"));
    ASSERT_TRUE(e.project().color);
    ColorAdjust expected = color;
    expected.look.reset();
    expected.lut = (Overlays::lutFolder() / "Frio.cube").string();
    EXPECT_EQ(*e.project().color, expected);
}

TEST_F(Luts, aClashingNameWithOtherBytesGetsAFreeNameAndEqualBytesAreReused) {
    Editor& e = editing(withClips({10}));
    writeText(Overlays::lutFolder() / "Look.cube", "outra coisa");
    // This file differs from the chosen one only by an added last line, so the whole content has
    // to be compared. With both names taken, the next free number is 3.
    writeText(Overlays::lutFolder() / "Look 2.cube", cube2 + "# outra versão\n");
    e.overlays().useLUT(cube("Look.cube"));
    fs::path free = Overlays::lutFolder() / "Look 3.cube";
    EXPECT_EQ(e.project().color->lut, free.string());
    EXPECT_EQ(readText(Overlays::lutFolder() / "Look.cube"), "outra coisa");
    EXPECT_EQ(readText(free), cube2);

    // The same bytes again: the copy already there, and no step when the
    // project already points at it.
    auto steps = e.history().size();
    e.overlays().useLUT(cube("Look.cube"));
    EXPECT_EQ(e.history().size(), steps);
    EXPECT_FALSE(fs::exists(Overlays::lutFolder() / "Look 4.cube"));

    // Choosing the kept copy itself reuses it.
    e.undo();
    // The undo took the LUT off the project, so the next check shows that this call set it again,
    // and to the same path.
    e.overlays().useLUT(free);
    EXPECT_EQ(e.project().color->lut, free.string());
}

TEST_F(Luts, filesThatAreNotCubeTextsAreRefusedAndChangeNothing) {
    const std::string notACube = "Esse arquivo não é uma LUT .cube 3D que o app entenda";
    fs::create_directories(folder_ / "escolhidas" / "pasta.cube");
    fs::path big = cube("grande.cube", "");
    fs::resize_file(big, lut::maxBytes + 1);  // sparse: costs no disk
    struct Case {
        fs::path file;
        std::string sentence;
    };
    // Several files have just one thing wrong. The first has a lone 0xE9 byte, not valid UTF-8, in
    // an otherwise good table; the tab file has its full eight rows; size 1 has its single row. A
    // folder and a missing path get the same sentence as bad content.
    const Case cases[] = {
        {cube("latin1.cube", "TITLE \"p\xe9\"\n" + cube2.substr(cube2.find('\n') + 1)), notACube},
        {cube("curto.cube", "LUT_3D_SIZE 2\n0 0 0\n1 1 1\n"), notACube},
        {cube("unidimensional.cube", "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n"), notACube},
        {cube("tabs.cube", "LUT_3D_SIZE 2\n" + [] {
             std::string rows;
             for (int i = 0; i < 8; ++i) rows += "0\t0.5\t1\n";
             return rows;
         }()),
         notACube},
        {cube("um.cube", "LUT_3D_SIZE 1\n0 0 0\n"), notACube},
        {cube("nan.cube", "LUT_3D_SIZE 2\nnan 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n"), notACube},
        {cube("infinito.cube", "LUT_3D_SIZE 2\n0 0 0\n0 inf 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 -inf\n"),
         notACube},
        {cube("enorme.cube", "LUT_3D_SIZE 129\n0 0 0\n"), notACube},
        {folder_ / "escolhidas" / "pasta.cube", notACube},
        {folder_ / "escolhidas" / "sumiu.cube", notACube},
        {big, "Esse arquivo é grande demais para uma LUT .cube (o máximo é 64 MB)"},
    };
    Project p = withClips({10});
    Editor& e = editing(p);
    auto steps = e.history().size();
    for (const Case& c : cases) {
        // Cleared each time, or the sentence of the previous case could pass for this one.
        e.setError(std::nullopt);
        e.overlays().useLUT(c.file);
        EXPECT_EQ(e.error(), c.sentence) << c.file;
    }
    EXPECT_EQ(e.project(), p);
    EXPECT_EQ(e.history().size(), steps);
    // A file is refused before the folder is made, so not even an empty one is left.
    EXPECT_FALSE(fs::exists(Overlays::lutFolder()));
}

TEST_F(Luts, aFolderThatCannotBeMadeIsReportedAndChangesNothing) {
    Project p = withClips({10});
    Editor& e = editing(p);
    // A plain file takes the folder's path, so creating the folder fails while the chosen LUT
    // itself is good.
    writeText(Overlays::lutFolder(), "um arquivo no lugar da pasta");
    e.overlays().useLUT(cube("Quente.cube"));
    EXPECT_EQ(e.error(), "Não deu para criar a pasta LUTs.");
    EXPECT_EQ(e.project(), p);
}

}  // namespace
}  // namespace tovik::testing
