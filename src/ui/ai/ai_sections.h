#pragma once
// The later sections of the AI tab, each a widget over the window's Editor:
// caption AI ("Edição"), motions, the director, B-roll, the post and the
// caption translation. A section is built once and updated in place from
// the signals of the state it shows; every control calls one Editor method.
// The frame that stacks them tells each whether an AI provider is there
// (`setAiAvailable`); the rows that need no AI stay enabled without one.
// Texts from outside (the post) are shown as plain text, never as links.
#include <QString>
#include <QTimeZone>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;

namespace tovik {
class Editor;
namespace AI {
struct Post;
}
namespace Director {
enum class Intensity;
}
}  // namespace tovik

namespace tovik::ui {

class BotaoDoPainel;

// What "Copiar tudo" puts on the clipboard: the title, a blank line, the
// caption, a blank line and the hashtag line, none left out when empty.
QString textoDoPostParaCopiar(const AI::Post& post);
// Every hashtag with one "#" before it, joined by single spaces.
QString linhaDeHashtags(const AI::Post& post);
// A client request's "agendar_para" as an internet date-time (with
// fractional seconds, else without), written in pt-BR's short date and time
// in `zone`; nothing when the text is not such a date-time.
std::optional<QString> horarioSugerido(const std::string& iso, const QTimeZone& zone);

// "Edição": the AI caption buttons, the keyword zooms and, while a word
// carries an emphasis or an emoji, "Tirar destaques e emojis".
class CaptionAiSection : public QWidget {
    Q_OBJECT
public:
    explicit CaptionAiSection(Editor& editor, QWidget* parent = nullptr);
    void setAiAvailable(bool available);

private:
    void refresh();
    Editor& ed_;
    std::vector<QAbstractButton*> aiButtons_;
    BotaoDoPainel* clearMarks_ = nullptr;
};

// "Explicativo (motions)": the explainer cards laid by the AI.
class MotionsSection : public QWidget {
    Q_OBJECT
public:
    explicit MotionsSection(Editor& editor, QWidget* parent = nullptr);
    void setAiAvailable(bool available);

private:
    Editor& ed_;
    BotaoDoPainel* montar_ = nullptr;
};

// "Edição avançada": the director's intensity (view state, starting on
// "Equilibrada" with every new section) and its button.
class DirectorSection : public QWidget {
    Q_OBJECT
public:
    explicit DirectorSection(Editor& editor, QWidget* parent = nullptr);
    void setAiAvailable(bool available);
    Director::Intensity intensity() const { return intensity_; }

private:
    Editor& ed_;
    Director::Intensity intensity_;
    BotaoDoPainel* criar_ = nullptr;
};

// "B-roll": pictures and videos of a folder laid on the sentences they fit.
class BrollSection : public QWidget {
    Q_OBJECT
public:
    explicit BrollSection(Editor& editor, QWidget* parent = nullptr);
    void setAiAvailable(bool available);

private:
    Editor& ed_;
    BotaoDoPainel* pasta_ = nullptr;
};

// "Post": the automatic cover, the AI-written post and "Copiar tudo".
class PostSection : public QWidget {
    Q_OBJECT
public:
    explicit PostSection(Editor& editor, QWidget* parent = nullptr);
    void setAiAvailable(bool available);

private:
    void refresh();
    Editor& ed_;
    BotaoDoPainel* escrever_ = nullptr;
    QLabel* nota_ = nullptr;
    QWidget* post_ = nullptr;
    QLabel* titulo_ = nullptr;
    QLabel* legenda_ = nullptr;
    QLabel* hashtags_ = nullptr;
    // Built from the post on screen, so the copy always equals what is shown.
    QString copia_;
};

// "Traduzir legendas": the target language and the two-language switch
// (view state: "en-US" and off with every new section), "Traduzir", and
// "Tirar o 2º idioma" while the project holds second-language lines.
class TranslationSection : public QWidget {
    Q_OBJECT
public:
    explicit TranslationSection(Editor& editor, QWidget* parent = nullptr);
    void setAiAvailable(bool available);
    const std::string& target() const { return target_; }
    bool bilingual() const { return bilingual_; }

private:
    void refresh();
    Editor& ed_;
    std::string target_ = "en-US";
    bool bilingual_ = false;
    QComboBox* para_ = nullptr;
    BotaoDoPainel* tirar_ = nullptr;
};

}  // namespace tovik::ui
