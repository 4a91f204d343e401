// The start screen and its project grid: the list of project files, the
// thumbnail loader and its disk cache, search, rename, duplicate, trash and
// the buttons that open sheets.
#include "editor/project_files.h"
#include "editor/sheets.h"
#include "ui_fixture.h"

#include "cache_damage.h"

#include "document/project_file.h"
#include "ui/home/project_grid.h"
#include "ui/home/ready_made_tile.h"
#include "ui/kit/controls.h"

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <algorithm>
#include <mutex>

namespace tovik::testing {
namespace {

// Frames painted in a colour of the file's own, so snapshots show real
// thumbnails; "quebrado" files give no frame. Remembers the times asked.
class PaintedMedia : public FakeMedia {
public:
    // Counts the open by bare file name, so two folders holding the same name would share a count.
    // The returned object keeps a raw pointer to this one, which therefore has to outlive it.
    std::unique_ptr<Frames> frames(const fs::path& file, media::PixelSize box) const override {
        {
            std::lock_guard lock(mutex);
            ++opened[file.filename().string()];
        }
        return std::make_unique<Painted>(file.filename().string(), box, this);
    }
    // Looks up with find rather than the index operator, so asking about a file that was not
    // opened gives 0 and adds no entry.
    int openedCount(const std::string& name) const {
        std::lock_guard lock(mutex);
        auto it = opened.find(name);
        return it == opened.end() ? 0 : it->second;
    }
    // Returns a copy taken under the lock, so a test can index it while further requests are being
    // recorded.
    std::vector<double> times() const {
        std::lock_guard lock(mutex);
        return asked;
    }

private:
    // Stands for one opened file. As a nested class it may reach its owner's private mutex and
    // list, which is how each request gets recorded.
    class Painted : public Frames {
    public:
        Painted(std::string name, media::PixelSize box, const PaintedMedia* owner)
            : name_(std::move(name)), box_(box), owner_(owner) {}
        std::optional<Image> at(double seconds) override {
            {
                // The time is noted before the name is checked, so a file that yields no frame
                // still leaves its request in the list. The lock ends with this block, and the
                // painting below runs without it.
                std::lock_guard lock(owner_->mutex);
                owner_->asked.push_back(seconds);
            }
            if (name_.find("quebrado") != std::string::npos) return std::nullopt;
            // A portrait frame fitted in the box, a vertical gradient of the name's hue.
            const int h = box_.height, w = box_.height * 9 / 16;
            Image image(w, h);
            // The hue depends on the name alone: the hash modulo 360 gives a degree on the colour
            // wheel, the same one each time within a run.
            const QColor top = QColor::fromHsv(int(std::hash<std::string>{}(name_) % 360), 150, 200);
            for (int y = 0; y < h; ++y) {
                // Qt reads 100 as unchanged and 200 as half as bright. With h = 160 the factor
                // goes from 100 in row 0 through 175 in row 80 to 249 in the last row. Multiplying
                // before dividing matters, as y / h alone would be 0 in integers.
                const QColor c = top.darker(100 + 150 * y / h);
                for (int x = 0; x < w; ++x) {
                    // Four bytes a pixel, in the order blue, green, red, alpha; 255 makes the
                    // pixel opaque.
                    std::uint8_t* px = image.row(y) + 4 * x;
                    px[0] = std::uint8_t(c.blue()), px[1] = std::uint8_t(c.green()), px[2] = std::uint8_t(c.red());
                    px[3] = 255;
                }
            }
            return image;
        }

    private:
        std::string name_;
        media::PixelSize box_;
        const PaintedMedia* owner_;
    };
    // Guards both containers below. All three are mutable because the const frames() and the
    // reading methods have to lock and record.
    mutable std::mutex mutex;
    mutable std::map<std::string, int> opened;
    mutable std::vector<double> asked;
};

// Tests write their project files first and then make the window, usually through settled(), so
// that the first load already finds them. What changes on disk later needs a reload or a new
// window to show.
class HomeScreen : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Thumbnails kept by an earlier test would be served without opening the movie, and the
        // counts of opened files would come out too low.
        fs::remove_all(tovik::ProjectFiles::cache());
        media = painted;
    }

    // A project file in the projects folder, changed `minutesAgo`, whose
    // first clip runs over `clip` of `movie` (a file made beside the test).
    fs::path project(const std::string& name, int minutesAgo, std::pair<double, double> clip = {0, 12},
                     const std::string& movie = "fala.mov") {
        // The movie is made once and shared by the projects that name it. Its content is just the
        // word "video", which is enough because the painted media never reads the file.
        fs::path video = folder_ / movie;
        if (!fs::exists(video)) writeText(video, "video");
        Project p;
        p.source = Url::file(video.string());
        Clip c;
        // The project has this one clip, so its length is end minus start: 12 s by default, 30 s
        // for {10, 40}.
        c.start = clip.first, c.end = clip.second;
        p.clips.push_back(c);
        return write(name, projectFileText(p), minutesAgo);
    }
    // Writing a name that exists replaces that project, which is how tests save one again.
    fs::path write(const std::string& name, const std::string& text, int minutesAgo) {
        fs::path file = tovik::ProjectFiles::folder() / (name + ".darivuvazar");
        writeText(file, text);
        // Has to come after the write, which itself sets the file's time to now. The grid's
        // newest-first order rests on this time, so a larger minutesAgo puts the card further
        // back.
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
        return file;
    }

    ui::ProjectGrid* grid(ui::EditorWindow* w) { return w->findChild<ui::ProjectGrid*>(); }
    // The window once its loader has put every thumbnail in.
    ui::EditorWindow* settled() {
        auto* w = window(services());
        w->resize(1280, 900);
        // A timeout here marks the test as failed but does not stop it; the window is still
        // returned.
        EXPECT_TRUE(spinUntil([&] { return !grid(w)->loading(); }));
        QApplication::processEvents();
        return w;
    }
    std::vector<QString> names(ui::ProjectGrid* g) {
        std::vector<QString> shown;
        for (auto* card : g->shownCards()) shown.push_back(card->name());
        return shown;
    }
    // Matches the start of the text, since some labels go on with a count or the search words.
    // Hidden labels are passed over, so null means that no such label is showing.
    QLabel* labelWith(QWidget* root, const QString& start) {
        for (auto* label : root->findChildren<QLabel*>())
            if (label->text().startsWith(start) && label->isVisibleTo(root)) return label;
        return nullptr;
    }
    // Also compares the accessible name, which finds buttons that show an icon and no text. Hidden
    // buttons count too, and the result is null when none matches.
    QAbstractButton* buttonTitled(QWidget* root, const QString& title) {
        for (auto* b : root->findChildren<QAbstractButton*>())
            if (b->text() == title || b->accessibleName() == title) return b;
        return nullptr;
    }
    // Answers the rename prompt with `name`.
    void renameTo(ui::ProjectGrid* g, const fs::path& file, const QString& name) {
        g->askRename(file);
        QDialog* dialog = g->renameDialog();
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(dialog);
        dialog->findChild<QLineEdit*>("nome")->setText(name);
        QPushButton* confirm = nullptr;
        for (auto* b : dialog->findChildren<QPushButton*>())
            if (b->text() == "Renomear") confirm = b;
        ASSERT_TRUE(confirm);
        confirm->click();
        QApplication::processEvents();
    }

    // The same object as `media`, held by its own type so that tests can read openedCount() and
    // times().
    std::shared_ptr<PaintedMedia> painted = std::make_shared<PaintedMedia>();
};

TEST_F(HomeScreen, WithoutProjectsTheEmptyStateBoxTakesTheGridsPlace) {
    auto* w = window(services());
    w->resize(1280, 860);
    QApplication::processEvents();
    auto* g = grid(w);
    EXPECT_TRUE(g->recents().empty());
    EXPECT_TRUE(labelWith(w, "Seus projetos aparecem aqui"));
    EXPECT_FALSE(labelWith(w, "Recentes ("));
    EXPECT_FALSE(labelWith(w, "Botão direito num projeto"));
    EXPECT_FALSE(labelWith(w, "Começar com um modelo"));
    // The window's own buttons sit in the strip the screen leaves free.
    QWidget* home = w->findChild<QWidget*>("home");
    ASSERT_TRUE(home);
    EXPECT_TRUE(home->findChild<QLabel*>("palavraImagem")) << "the brand line is the shipped word mark";
    // A button's own position is relative to its parent, so it is mapped to the screen's
    // coordinates before the comparison. Hidden buttons are left out.
    for (auto* b : home->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(home)) { EXPECT_GE(b->mapTo(home, QPoint(0, 0)).y(), 38) << b->text().toStdString(); }
    snapshot(w, "home-empty");
}

// The seven ages are all different, from 5 minutes to 400 days, so exactly one order is right
// whatever order the folder is listed in.
TEST_F(HomeScreen, GridListsProjectsNewestFirstWithThumbnailsAndPlaceholders) {
    project("Aula de violão", 5, {10, 11}, "violao.mov");
    project("Receita de bolo", 60, {10, 40}, "bolo.mov");
    project("Treino em casa", 60 * 26, {0, 12}, "treino.mov");
    project("Vlog viagem", 60 * 24 * 3, {0, 8}, "quebrado.mov");  // no frame: placeholder with length
    write("Estragado", "isto não é um projeto", 60 * 24 * 9);  // unreadable: placeholder, no length
    // A readable project whose movie is not on disk. Its clip has a length, yet the card is
    // expected to show none, unlike the one above whose movie exists but gives no frame.
    Project noVideo = withClips({3}, (folder_ / "sumiu.mov").string());
    write("Sem vídeo", projectFileText(noVideo), 60 * 24 * 40);
    project("Podcast ep 12", 60 * 24 * 400, {0, 95}, "podcast.mov");

    auto* w = settled();
    auto* g = grid(w);
    EXPECT_EQ(names(g), (std::vector<QString>{"Aula de violão", "Receita de bolo", "Treino em casa", "Vlog viagem",
                                              "Estragado", "Sem vídeo", "Podcast ep 12"}));
    ASSERT_TRUE(labelWith(w, "Recentes ("));
    EXPECT_EQ(labelWith(w, "Recentes (")->text(), "Recentes (7)");
    EXPECT_TRUE(g->searchField()->isVisible());  // 7 projects: the search field shows

    auto card = [&](const char* name) { return g->cardFor(tovik::ProjectFiles::folder() / (std::string(name) + ".darivuvazar")); };
    EXPECT_TRUE(card("Aula de violão")->hasThumb());
    EXPECT_TRUE(card("Podcast ep 12")->hasThumb());
    EXPECT_FALSE(card("Vlog viagem")->hasThumb());
    EXPECT_TRUE(card("Vlog viagem")->hasLength());
    EXPECT_FALSE(card("Estragado")->hasLength());
    EXPECT_FALSE(card("Sem vídeo")->hasLength());
    EXPECT_DOUBLE_EQ(g->cards().at(card("Receita de bolo")->file()).duration, 30);
    // 10–11 s is sampled at 10.3 s, 10–40 s at 12 s.
    auto times = painted->times();
    // The positions hold only if thumbnails are asked for in grid order: the newest project first,
    // then the one of an hour ago.
    EXPECT_NEAR(times.at(0), 10.3, 1e-9);
    EXPECT_NEAR(times.at(1), 12.0, 1e-9);
    snapshot(w, "home-projects");

    // A click opens the project under the busy label.
    QTest::mouseClick(card("Aula de violão"), Qt::LeftButton);
    // Checked before any events are processed, so the click itself has to set the label. The wait
    // below then lets the opening finish before the window goes away.
    EXPECT_EQ(w->editor().busy().value_or(""), "Abrindo…");
    EXPECT_TRUE(spinUntil([&] { return !w->editor().busy(); }));
}

// Six is the largest count without the field; the test above has seven projects and expects it to
// show.
TEST_F(HomeScreen, SixProjectsHaveNoSearchField) {
    for (int i = 0; i < 6; ++i) project("Projeto " + std::to_string(i), i);
    auto* w = settled();
    EXPECT_FALSE(grid(w)->searchField()->isVisible());
}

TEST_F(HomeScreen, SearchIgnoresCaseAndSaysWhenNothingMatches) {
    for (const char* name : {"Aula 1", "aula 2", "Receita", "Treino", "Vlog", "Podcast", "Entrevista AULA"})
        project(name, 1);
    auto* w = settled();
    auto* g = grid(w);
    w->activateWindow();
    g->searchField()->setFocus();
    QTest::keyClicks(g->searchField(), "aula");
    QApplication::processEvents();
    auto shown = names(g);
    // All seven files have practically the same age, so their order in the grid is not what is
    // tested. Sorting compares character codes, which puts capitals first and "aula 2" last.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<QString>{"Aula 1", "Entrevista AULA", "aula 2"}));
    EXPECT_EQ(labelWith(w, "Recentes (")->text(), "Recentes (7)");  // counts all projects
    EXPECT_FALSE(labelWith(w, "Nenhum projeto com"));

    // The space at the end is deliberate: the message has to quote the search exactly as typed.
    g->searchField()->setText("xyz ");
    QApplication::processEvents();
    EXPECT_TRUE(g->shownCards().empty());
    ASSERT_TRUE(labelWith(w, "Nenhum projeto com"));
    EXPECT_EQ(labelWith(w, "Nenhum projeto com")->text(), "Nenhum projeto com \"xyz \".");
    EXPECT_TRUE(labelWith(w, "Botão direito num projeto"));
    snapshot(w, "home-search-none");

    g->searchField()->clear();
    EXPECT_EQ(g->shownCards().size(), 7u);
}

TEST_F(HomeScreen, RenameKeepsTheFileOnABlankOrTakenName) {
    fs::path aula = project("Aula", 1);
    fs::path receita = project("Receita", 2);
    // The file's whole text is kept, to show that a refused rename changes nothing and that an
    // accepted one moves the content over unaltered.
    const std::string before = readText(aula);
    auto* w = settled();
    auto* g = grid(w);

    renameTo(g, aula, "   ");
    EXPECT_EQ(w->editor().error().value_or(""), "Escreva um nome");
    EXPECT_TRUE(fs::exists(aula));
    // Without clearing it, the next check could not tell a new error from the one left here.
    w->editor().setError(std::nullopt);

    renameTo(g, aula, "Receita");
    EXPECT_EQ(w->editor().error().value_or(""), "Já existe um projeto com esse nome");
    EXPECT_EQ(readText(aula), before);
    EXPECT_TRUE(fs::exists(receita));
    w->editor().setError(std::nullopt);

    g->askRename(aula);
    snapshot(g->renameDialog(), "home-rename");
    // This prompt was opened only for its picture. It is dismissed so that renameTo() below works
    // on a fresh one.
    g->renameDialog()->reject();
    renameTo(g, aula, "Aula de violão");
    EXPECT_FALSE(w->editor().error());
    EXPECT_FALSE(fs::exists(aula));
    EXPECT_EQ(readText(tovik::ProjectFiles::folder() / "Aula de violão.darivuvazar"), before);
    EXPECT_TRUE(g->cardFor(tovik::ProjectFiles::folder() / "Aula de violão.darivuvazar"));
}

TEST_F(HomeScreen, DuplicateAndTrashReloadTheGrid) {
    fs::path aula = project("Aula", 1);
    auto* w = settled();
    auto* g = grid(w);
    g->duplicate(aula);
    EXPECT_TRUE(fs::exists(tovik::ProjectFiles::folder() / "Aula cópia.darivuvazar"));
    // The list of projects is up to date as soon as duplicate() returns, while the thumbnail
    // arrives later, hence the wait before hasThumb().
    EXPECT_EQ(g->recents().size(), 2u);
    EXPECT_TRUE(spinUntil([&] { return !g->loading(); }));
    QApplication::processEvents();
    EXPECT_TRUE(g->cardFor(tovik::ProjectFiles::folder() / "Aula cópia.darivuvazar")->hasThumb());

    g->trash(aula);
    EXPECT_FALSE(fs::exists(aula));
    EXPECT_FALSE(w->editor().error());
    // The file is moved rather than erased: the desktop trash layout keeps trashed files under
    // Trash/files.
    EXPECT_TRUE(fs::exists(home() / "data" / "Trash" / "files" / "Aula.darivuvazar"));
    EXPECT_EQ(g->recents().size(), 1u);

    g->trash(aula);  // already gone
    EXPECT_EQ(w->editor().error().value_or(""), "Não deu para mover o projeto para o Lixo.");
}

TEST_F(HomeScreen, ThumbnailsComeFromTheDiskCacheUntilTheProjectChanges) {
    fs::path aula = project("Aula", 1, {0, 10}, "aula.mov");
    project("Receita", 2, {0, 10}, "receita.mov");
    settled();
    EXPECT_EQ(painted->openedCount("aula.mov"), 1);
    // With the windows gone, nothing they held in memory can supply the pictures, so an open count
    // that stays at 1 points to the disk cache.
    for (auto* w : ui::EditorWindow::windows()) delete w;

    auto* again = settled();
    EXPECT_TRUE(grid(again)->cardFor(aula)->hasThumb());
    EXPECT_EQ(painted->openedCount("aula.mov"), 1);
    EXPECT_EQ(painted->openedCount("receita.mov"), 1);
    delete again;

    project("Aula", 0, {0, 20}, "aula.mov");  // changed: a new picture and length
    auto* third = settled();
    EXPECT_EQ(painted->openedCount("aula.mov"), 2);
    EXPECT_DOUBLE_EQ(grid(third)->cards().at(aula).duration, 20);
}

TEST_F(HomeScreen, AKeptThumbnailChangedOnDiskIsMadeAgain) {
    const fs::path aula = project("Aula", 1, {0, 10}, "aula.mov");
    const fs::path kept = folder_ / "miniaturas";
    // Runs the loader directly, without a window, on one file and with a cache folder of the
    // test's own. The result stays empty if no card for that file is handed over.
    auto read = [&] {
        std::optional<tovik::ProjectFiles::Card> card;
        tovik::ProjectFiles::readCards({aula}, *painted, kept, [] { return false; }, [&](tovik::ProjectFiles::Cards b) {
            for (auto& [file, read] : b)
                if (file == aula) card = std::move(read);
        });
        return card;
    };
    ASSERT_TRUE(read());
    // The first read makes the picture and stores it; this one has to find it there, so the movie
    // has been opened once after both.
    ASSERT_TRUE(read());
    EXPECT_EQ(painted->openedCount("aula.mov"), 1);
    fs::path picture;
    // Only one project was read into this folder, so the single picture in it is the one to
    // damage.
    for (const auto& entry : fs::directory_iterator(kept))
        if (entry.path().extension() == ".png") picture = entry.path();
    ASSERT_FALSE(picture.empty());
    // Each kind of damage must cost exactly one more opening: 2 after the first, 3 after the
    // second. The loop damages the same path each time, so it also relies on the new picture being
    // stored there again.
    int opened = 1;
    for (testing::Damage d : testing::kDamages) {
        SCOPED_TRACE(testing::nameOf(d));
        testing::damage(picture, d);
        const auto card = read();
        ASSERT_TRUE(card);
        EXPECT_FALSE(card->thumb.empty());
        EXPECT_EQ(painted->openedCount("aula.mov"), ++opened);
    }
}

// Back on the start screen of the same window, a project saved meanwhile
// shows its saved length (and a new picture), not the one read before.
TEST_F(HomeScreen, ACardShowsTheProjectAsLastSaved) {
    fs::path aula = project("Aula", 5, {0, 24.9}, "aula.mov");
    auto* w = settled();
    auto* g = grid(w);
    EXPECT_DOUBLE_EQ(g->cards().at(aula).duration, 24.9);

    project("Aula", 0, {0, 23.4}, "aula.mov");  // saved again, shorter
    // Saving the file does not by itself change the cards already read; the reload makes the grid
    // look at the disk again.
    g->reload();
    ASSERT_TRUE(spinUntil([&] { return !g->loading(); }));
    QApplication::processEvents();
    // at() throws for a missing key, so a lost card is reported here as a plain failure first.
    ASSERT_TRUE(g->cards().count(aula));
    EXPECT_DOUBLE_EQ(g->cards().at(aula).duration, 23.4);
    EXPECT_TRUE(g->cardFor(aula)->hasLength());
    EXPECT_EQ(painted->openedCount("aula.mov"), 2);
    snapshot(w, "home-card-resaved");
}

TEST_F(HomeScreen, LoaderHandsResultsOverInBatches) {
    std::vector<fs::path> files;
    for (int i = 0; i < 12; ++i) files.push_back(project("P" + std::to_string(i), i));
    int batches = 0;
    std::size_t cards = 0;
    // The empty path stands where the other test passes its cache folder. With 60000 as the last
    // argument, all twelve cards have to come in one call.
    tovik::ProjectFiles::readCards(
        files, *painted, {}, [] { return false; }, [&](tovik::ProjectFiles::Cards b) { ++batches, cards += b.size(); }, 60000);
    EXPECT_EQ(batches, 1);
    EXPECT_EQ(cards, 12u);
    // A stopped run reads nothing more.
    batches = 0;
    // The stop check answers true from the start, so the callback must not run at all, not even
    // with an empty batch.
    tovik::ProjectFiles::readCards(files, *painted, {}, [] { return true; }, [&](tovik::ProjectFiles::Cards) { ++batches; });
    EXPECT_EQ(batches, 0);
}

TEST_F(HomeScreen, ButtonsOpenSheetsOrSayWhatIsMissing) {
    auto* w = window(services());
    auto* home = w->findChild<QWidget*>("home");
    // Nobody is signed in, so the button has to lead to the login sheet and leave its own sheet
    // closed.
    buttonTitled(home, "DRAV Box")->click();
    QApplication::processEvents();
    EXPECT_TRUE(w->editor().sheets().loginOpen());
    EXPECT_FALSE(w->editor().sheets().boxOpen());
    w->editor().sheets().setLoginOpen(false);

    buttonTitled(home, "Gravar")->click();
    EXPECT_TRUE(w->editor().sheets().recorderOpen());
    w->editor().sheets().setRecorderOpen(false);
    buttonTitled(home, "Explicativo")->click();
    EXPECT_TRUE(w->editor().sheets().explicativoOpen());
    w->editor().sheets().setExplicativoOpen(false);

    // The reference asks for its video; nothing to refuse.
    buttonTitled(home, "Referência")->click();
    QApplication::processEvents();
    EXPECT_FALSE(w->editor().error());
    // The test holds no pointer to the file dialog, so it looks through the application's
    // top-level windows and closes it before the next steps.
    for (QWidget* dialog : QApplication::topLevelWidgets())
        if (qobject_cast<QFileDialog*>(dialog)) dialog->close();
    QApplication::processEvents();

    // The eight built-in ready-made edits follow the AI tile.
    int tiles = 0;
    for (auto* tile : home->findChildren<ui::CartaoDeModelo*>())
        if (tile->isVisibleTo(home)) ++tiles;
    // A lower bound, so further tiles may be added without breaking the test.
    EXPECT_GE(tiles, 8);

    // The AI prompt starts empty; a description under 4 characters does nothing.
    buttonTitled(home, "Criar com IA")->click();
    auto* prompt = w->findChild<QDialog*>("pedidoDaIA");
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->findChild<QLineEdit*>()->text().isEmpty());
    snapshot(prompt, "home-ai-prompt");
    // Four characters with the spaces but two without, so it is too short only when the spaces at
    // the ends are not counted.
    prompt->findChild<QLineEdit*>()->setText(" ab ");
    for (auto* b : prompt->findChildren<QPushButton*>())
        if (b->text() == "Escolher o vídeo") b->click();
    QApplication::processEvents();
    EXPECT_FALSE(w->editor().error());
}

TEST(HomeGrid, SampleTimeAndRelativeDates) {
    EXPECT_DOUBLE_EQ(tovik::ProjectFiles::sampleTime(10, 11), 10.3);
    // The range is thirty times longer than the one above, yet the sample moves only from 0.3 s to
    // 2 s after the start, so the offset does not grow in step with the length.
    EXPECT_DOUBLE_EQ(tovik::ProjectFiles::sampleTime(10, 40), 12);
    // The present is fixed and passed in, so the results do not depend on the clock. At 15:00,
    // five hours earlier is still the same day and does not become "ontem".
    const QDateTime now(QDate(2024, 5, 10), QTime(15, 0));
    // Units are counted whole and rounded down: 15 days are 2 weeks and 400 days are 1 year. One
    // minute and one year also check the singular forms.
    const std::pair<QDateTime, QString> cases[] = {
        {now.addSecs(-20), "agora"},         {now.addSecs(-60), "há 1 minuto"},
        {now.addSecs(-5 * 3600), "há 5 horas"}, {now.addDays(-1), "ontem"},
        {now.addDays(-3), "há 3 dias"},      {now.addDays(-15), "há 2 semanas"},
        {now.addDays(-400), "há 1 ano"},
    };
    for (const auto& [date, text] : cases) EXPECT_EQ(ui::relativeDate(date, now), text);
}

}  // namespace
}  // namespace tovik::testing
