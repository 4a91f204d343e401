// A template's sample motion and the director's explainer motions. The
// motions' movies are recorded when the export asks for them.
#include "editor/worker.h"
#include "featurerun/late_steps.h"
#include "featurerun/late_support.h"
#include "motion/motion.h"

namespace tovik::featurerun {

namespace {

// replaced by report_lines.h at merge
std::string motionLine(const Overlay& o, const Project& project) {
    const auto start = project.timelineTime(o.sourceStart, o.file);
    std::string line = o.template_ ? std::string(rawValue(*o.template_)) : std::string();
    line += "[" + format("%.1f", start ? *start : -1.0) + "+" + format("%.1f", o.duration) + "] ";
    line += o.kicker.value_or("") + " / " + o.text + " / " + o.sub.value_or("") + " ";
    line += listForm(o.items.value_or(std::vector<std::string>{})) + " " + o.stat.value_or("");
    return line;
}

// A peer's text as it may reach a terminal: control characters other than
// the line breaks and tabs that the list form escapes are dropped (C0, DEL
// and the two-byte C1 range), so no escape sequence is printed.
std::string printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F) continue;
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::optional<MotionTheme> themeWord(const std::optional<std::string>& word) {
    if (word == "claro") return MotionTheme::light;
    if (word == "preto") return MotionTheme::black;
    return std::nullopt;
}

}  // namespace

QCoro::Task<void> motionStep(Run& run) {
    auto kind = late::named<MotionTemplate>(run.in, "--motion");
    if (!kind) co_return;
    auto at = run.project.sourceTime(1.0);
    if (!at) co_return;
    Overlay motion = Motion::sample(*kind);
    motion.sourceStart = at->time;
    motion.file = at->file;
    motion.theme = themeWord(run.in.arg("--motion-tema"));
    if (run.in.has("--motion-janela") && *kind != MotionTemplate::cta) motion.layout = MediaLayout::split;
    if (run.in.has("--motion-cheia")) motion.layout.reset();
    run.project.overlays.push_back(std::move(motion));
}

QCoro::Task<void> explainerStep(Run& run) {
    if (!run.in.has("--explicativo")) co_return;
    auto job = [explain = lateEngines().explain, copy = run.project] { return explain(copy); };
    Director::Directed result = co_await onWorker(std::move(job));
    run.project = std::move(result.project);

    std::vector<std::string> lines;
    for (const Overlay& o : run.project.overlays)
        if (o.kind == Overlay::Kind::motion) lines.push_back(printable(motionLine(o, run.project)));
    run.print(std::vector<std::string>{"explicativo:", std::to_string(result.count), "motions:", listForm(lines)});
}

}  // namespace tovik::featurerun
