// The automatic edit on talks whose speech is known to the sample: every
// sentence stays whole, whatever words the recogniser missed, and the pauses
// go. English and Portuguese, heard by a double that misses every third word
// and, in English, by pocketsphinx.
#include "editor/auto_edit.h"
#include "editor/auto_edit_engines.h"
#include "editor/editor_fixture.h"
#include "known_talk.h"
#include "platform/speech/settings.h"

#include <sstream>

namespace tovik::testing {
namespace {

const std::vector<std::string> english{
    "Hello, and welcome back to the channel.",
    "Today I will show you how to cook rice at home.",
    "It takes twenty minutes and a little water.",
    "Thanks for watching, and see you next time.",
};
const std::vector<std::string> portuguese{
    "Olá, e bem-vindos de volta ao canal.",
    "Hoje eu vou mostrar como fazer arroz em casa.",
    "Leva vinte minutos e um pouco de água.",
    "Obrigado por assistir, e até a próxima.",
};

// The words of the talk as a recogniser that misses every third one hears
// them: each sentence's words spread over its sound by their letters, each
// heard only in its middle (the ends of a word run into its neighbours).
std::vector<Word> missingEveryThird(const KnownTalk& talk) {
    std::vector<Word> heard;
    int n = 0;
    for (std::size_t s = 0; s < talk.sentences.size(); ++s) {
        std::vector<std::string> pieces;
        std::istringstream in(talk.sentences[s]);
        for (std::string piece; in >> piece;) pieces.push_back(piece);
        double letters = 0;
        for (const auto& piece : pieces) letters += double(piece.size());
        auto [a, b] = talk.spans[s];
        double at = a;
        for (const auto& piece : pieces) {
            const double length = (b - a) * double(piece.size()) / letters;
            if (++n % 3 != 0) {
                Word w;
                w.text = piece;
                w.start = at + 0.15 * length;
                w.end = at + 0.85 * length;
                w.file = Url::file(talk.file.string());
                w.confidence = 0.95;
                heard.push_back(std::move(w));
            }
            at += length;
        }
    }
    return heard;
}

QCoro::Task<std::vector<Word>> said(std::vector<Word> words) { co_return words; }
QCoro::Task<AutoEdit::Faced> unframed(Project p, CancelToken) { co_return AutoEdit::Faced{std::move(p), 0}; }

QCoro::Task<> into(QCoro::Task<AutoEdited> task, std::optional<AutoEdited>& out, std::optional<std::string>& error) {
    try {
        out = co_await std::move(task);
    } catch (const std::exception& e) {
        error = e.what();
    }
}

class KnownSpans : public EditorTest {
protected:
    // The whole automatic edit on `talk` with the real levels and `transcribe`.
    AutoEdited edit(const KnownTalk& talk, const std::string& language,
                    std::function<QCoro::Task<std::vector<Word>>(Project, CancelToken)> transcribe) {
        AutoEditEngines engines = AutoEditEngines::standard();
        engines.transcribe = std::move(transcribe);
        engines.prepareWords = {};
        engines.faces = &unframed;  // the face search is not what is judged
        engines.facesAhead = {};
        engines.aiAvailable = [] { return false; };
        Project p;
        p.source = Url::file(talk.file.string());
        p.language = language;
        Clip whole;
        whole.end = probedDuration(talk.file);
        p.clips = {whole};
        std::optional<AutoEdited> out;
        std::optional<std::string> error;
        into(autoEditOn(engines, p, AutoEdit::fillerWords("né, ahn, hum, hã, éé, eh, uh"), 0.4, 0.1, false,
                        [](std::string) {}),
             out, error);
        EXPECT_TRUE(spinUntil([&] { return out || error; }, 120000));
        EXPECT_FALSE(error) << *error;
        return out ? std::move(*out) : AutoEdited{};
    }

    static double probedDuration(const fs::path& file) {
        return std::stod(run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                              "default=noprint_wrappers=1:nokey=1", file.string()}));
    }
};

TEST_F(KnownSpans, aRecogniserThatMissesWordsCutsNoSentenceAndThePausesGo) {
    struct Case {
        const char* voice;
        const char* language;
        const std::vector<std::string>* sentences;
    };
    for (const Case& c : {Case{"en-us", "en-US", &english}, Case{"pt-br", "pt-BR", &portuguese}}) {
        SCOPED_TRACE(c.language);
        const KnownTalk talk = knownTalk(folder_, std::string("fala-") + c.language + ".mp4", c.voice, *c.sentences);
        const std::vector<Word> heard = missingEveryThird(talk);
        AutoEdited edited = edit(talk, c.language, [heard](Project, CancelToken) { return said(heard); });
        ASSERT_FALSE(edited.leftOut) << *edited.leftOut;
        EXPECT_EQ(edited.project.words.size(), heard.size());  // the word steps ran
        const TalkKept k = kept(edited.project, talk);
        EXPECT_EQ(k.cutSentences, 0) << "worst loss " << k.worstLoss << " s";
        EXPECT_GE(k.silenceRemoved, 0.8);
    }
}

TEST_F(KnownSpans, pocketsphinxOnSyntheticSpeechCutsNoSentenceAndThePausesGo) {
    if (!fs::exists(speech::packagedEnglishModel)) GTEST_SKIP() << "pocketsphinx-en-us is not installed";
    const KnownTalk talk = knownTalk(folder_, "fala.mp4", "en-us", english);
    speech::Settings settings;
    settings.language = "en-US";
    settings.engines["en-US"] = "pocketsphinx";
    settings.pocketsphinxModels["en-US"] = speech::packagedEnglishModel;
    settings.threads = 2;
    AutoEdited edited = edit(talk, "en-US", [settings](Project p, CancelToken) { return AutoEdit::transcribeWith(std::move(p), settings); });
    ASSERT_FALSE(edited.leftOut) << *edited.leftOut;
    EXPECT_FALSE(edited.project.words.empty());
    const TalkKept k = kept(edited.project, talk);
    EXPECT_EQ(k.cutSentences, 0) << "worst loss " << k.worstLoss << " s";
    EXPECT_GE(k.silenceRemoved, 0.8);
}

}  // namespace
}  // namespace tovik::testing
