// The project as the chat agent reads it before each request: one plain
// text in timeline seconds, numbers with a decimal point whatever the locale.
#include "document/enum_table.h"
#include "document/overlay_span.h"
#include "editor/agent_support.h"
#include "editor/agent.h"
#include "editor/editor.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace tovik {

namespace {

// "%.1f" without the C locale: Qt sets the user's, where the point is a comma.
void appendTenths(std::string& out, double value) {
    // Room for 64 characters. A value too large to fit, such as 1e70, makes `to_chars` report an
    // error and is written as "0.0"; 12.34 gives "12.3".
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    if (error == std::errc()) out.append(buffer, end);
    else out += "0.0";
}

// Writes 1.5 and 4 as "1.5–4.0", without a unit; callers add " s" where they want it.
void appendSpan(std::string& out, double from, double to) {
    appendTenths(out, from);
    out += "\u2013";
    appendTenths(out, to);
}

}  // namespace

std::string agent::tenths(double value) {
    std::string out;
    appendTenths(out, value);
    return out;
}

// Builds the text in a fixed order: length and format, segments, overlays, speech. Overlays are
// left out when none has a span, while missing speech is stated in words.
std::string Agent::agentState() const {
    const Project& p = editor_.project();
    const double duration = p.duration();
    std::string out;
    // A rough guess that saves regrowing the string: 10 clips, 2 overlays and 100 words reserve 64
    // × (10 + 2 + 25) + 64 = 2432 bytes. A longer text still fits, at the cost of a reallocation.
    out.reserve(64 * (p.clips.size() + p.overlays.size() + p.words.size() / 4) + 64);

    out += "Duração: ";
    appendTenths(out, duration);
    out += " s. Formato ";
    out += rawValue(p.format.value_or(Format::vertical));
    out += ".\nTrechos:\n";

    // Read in step with `clips`, so it needs a start for each clip. Numbering begins at 0: starts
    // 0 and 2 with lengths 2 and 3 give "0. 0.0–2.0 s" and "1. 2.0–5.0 s".
    const std::vector<double> starts = p.cutTimes();
    for (std::size_t i = 0; i < p.clips.size(); ++i) {
        const Clip& clip = p.clips[i];
        out += std::to_string(i);
        out += ". ";
        appendSpan(out, starts[i], starts[i] + clip.duration());
        out += " s";
        if (clip.transition) (out += " transição ") += rawValue(*clip.transition);
        if (clip.effect) (out += " efeito ") += rawValue(*clip.effect);
        out += '\n';
    }

    // The heading waits for the first overlay that has a span; later ones begin with a line break
    // instead, and the last line is closed after the loop.
    bool anyOverlay = false;
    for (const Overlay& o : p.overlays) {
        const std::optional<OverlaySpan> span = overlaySpan(p, o, duration);
        if (!span) continue;
        out += anyOverlay ? "\n" : "Por cima do vídeo:\n";
        anyOverlay = true;
        out += rawValue(o.kind);
        out += ' ';
        appendSpan(out, span->start, span->end);
        out += " s ";
        out += o.text;
    }
    if (anyOverlay) out += '\n';

    const std::vector<Caption> captions = p.captions(30, 1.0);
    if (captions.empty()) {
        out += "Sem legendas ainda.";
        return out;
    }
    out += "Fala:";
    for (const Caption& c : captions) {
        out += "\n[";
        appendSpan(out, c.start, c.end);
        out += "] ";
        out += c.text;
    }
    return out;
}

}  // namespace tovik
