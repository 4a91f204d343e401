/*
 * Turns clips, project flags and the look table into the lists, titles and notes the property
 * groups display. The functions share no mutable state and can be called in any order; the speed
 * table and the bold pattern are built once and then only read. sharedSpeed and speedChoices must
 * agree on -1, since it is both the result for mixed clips and the value behind the last entry.
 * anyTemplate is the one that goes to the disk itself.
 */
#include "ui/properties/properties_look_values.h"

#include "document/number_text.h"
#include "editor/caption_editing.h"
#include "editor/templates.h"
#include "ui/kit/text.h"

#include <QRegularExpression>

#include <set>

namespace tovik::ui::look {

const std::vector<double>& speeds() {
    static const std::vector<double> table = {0.1, 0.25, 0.5, 0.75, 1, 1.1, 1.25, 1.5, 2, 3, 5, 10};
    return table;
}

QString speedLabel(double speed) {
    if (speed == 1) return "Normal";
    return QString::fromStdString(factorText(speed));
}

std::vector<rows::Choice<double>> speedChoices() {
    std::vector<rows::Choice<double>> choices;
    for (double s : speeds()) choices.push_back({speedLabel(s), s});
    choices.push_back({"Variada", -1});
    return choices;
}

double sharedSpeed(const std::vector<Clip>& clips) {
    // Speeds are compared exactly: clips at 1.5 and 1.5 leave one entry, while 1 and 1.1 leave two
    // and give -1.
    std::set<double> found;
    for (const Clip& c : clips) found.insert(c.speed.value_or(1));
    return found.size() == 1 ? *found.begin() : -1;
}

QString zoomTitle(const std::vector<Clip>& clips) {
    for (const Clip& c : clips)
        if (c.scale) return "Tirar zoom alternado";
    return "Zoom alternado nos cortes";
}

bool blurUsable(const Project& p, VideoFlags flags) { return !flags.fitsFrame || p.blur.value_or(false); }

QString blurNote(const Project& p, VideoFlags flags) {
    // The format is tested before the switch, so a fitting video with blur on still gets this
    // sentence while blurUsable keeps the switch active.
    if (flags.fitsFrame)
        return "Seu vídeo já tem o formato " + qtext(rawValue(p.format.value_or(Format::vertical))) +
               ": enche o quadro e não sobra nada para desfocar. Serve para vídeo deitado em 9:16 ou em pé em 16:9.";
    if (p.blur.value_or(false)) return "Ligado: o vídeo aparece inteiro e as sobras ficam com ele mesmo desfocado.";
    return "Desligado: o vídeo é cortado para encher o quadro. Ligado: aparece inteiro, com ele mesmo desfocado nas "
           "sobras.";
}

bool podcastUsable(const Project& p, VideoFlags flags) { return flags.liesDown || p.podcast.value_or(false); }

QString captionsNote(bool hasWords, const std::optional<std::string>& preset) {
    if (!hasWords) return "Ainda sem legenda: gere na aba Legendas (ou em Legendar, em cima da timeline).";
    return "Estilo: " + qtext(preset.value_or("próprio")) + ". Tudo da legenda fica na aba Legendas.";
}

std::optional<std::string> projectPreset(const Project& p) {
    const auto index = CaptionEditing::currentPreset({p.style(), p.font});
    if (!index) return std::nullopt;
    return CaptionStyle::presets()[size_t(*index)].name;
}

QString looksSummary(const std::vector<Timeline::Visual>& visuals) {
    QStringList parts;
    for (const Timeline::Visual& v : visuals) {
        QString part = qtext(v.name) + ": legenda " + qtext(v.captionPreset);
        if (v.zoom) part += ", zoom alternado";
        if (v.sfx) part += ", sons automáticos";
        if (v.progressBar) part += ", barra de progresso";
        parts << part;
    }
    return parts.join(". ") + ".";
}

std::vector<rows::Choice<int>> visualChoices(const std::vector<Timeline::Visual>& visuals) {
    std::vector<rows::Choice<int>> choices{{"Escolher…", -1}};
    // The value is a position in `visuals`, so it can only be used with the same table in the same
    // order, after ruling out -1.
    for (size_t i = 0; i < visuals.size(); ++i) choices.push_back({qtext(visuals[i].name), int(i)});
    return choices;
}

std::vector<rows::Choice<std::string>> templateChoices(const std::vector<std::filesystem::path>& files) {
    std::vector<rows::Choice<std::string>> choices;
    choices.reserve(files.size());
    for (const auto& file : files) choices.push_back({qtext(file.stem().string()), file.string()});
    return choices;
}

bool anyTemplate(const std::filesystem::path& folder) {
    const std::string extension = std::string(".") + Templates::templateExtension;
    // With the error_code forms, a missing folder or a failed step ends the loop and gives false
    // instead of throwing.
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error))
        if (it->path().extension() == extension) return true;
    return false;
}

QString boldMarks(const QString& line) {
    // The lazy `+?` stops at the nearest closing pair, so "**a** e **b**" gives two bold words,
    // not one long run.
    static const QRegularExpression marked(QStringLiteral("\\*\\*(.+?)\\*\\*"));
    QString html;
    qsizetype at = 0;
    for (auto it = marked.globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        // Each piece is escaped on its own before the bold tags are added; escaping the finished
        // line would turn the tags into visible text.
        html += line.mid(at, m.capturedStart() - at).toHtmlEscaped();
        html += "<b>" + m.captured(1).toHtmlEscaped() + "</b>";
        at = m.capturedEnd();
    }
    return html + line.mid(at).toHtmlEscaped();
}

}  // namespace tovik::ui::look
