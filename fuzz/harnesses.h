#pragma once
// Fuzz harnesses, one for each reader of data from outside the program. A
// harness feeds its reader the bytes it is given and catches only the errors
// that reader promises to throw; any other exception, a crash or a broken
// promise about the result (checked with `require`) is a fault in the reader.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace tovik::fuzz {

int fuzzProject(const uint8_t* data, size_t size);
int fuzzTemplate(const uint8_t* data, size_t size);
int fuzzTextStyles(const uint8_t* data, size_t size);
int fuzzCaptionStyle(const uint8_t* data, size_t size);
int fuzzCubeLut(const uint8_t* data, size_t size);
int fuzzAiAnswer(const uint8_t* data, size_t size);
int fuzzSpeechAnswer(const uint8_t* data, size_t size);
int fuzzModeChoice(const uint8_t* data, size_t size);
int fuzzHubAnswer(const uint8_t* data, size_t size);
int fuzzExplainerDraft(const uint8_t* data, size_t size);
int fuzzEditTemplateAnswer(const uint8_t* data, size_t size);
int fuzzAccount(const uint8_t* data, size_t size);
int fuzzExplainerEngine(const uint8_t* data, size_t size);
int fuzzStores(const uint8_t* data, size_t size);
int fuzzArchive(const uint8_t* data, size_t size);
int fuzzSettings(const uint8_t* data, size_t size);
int fuzzScreenshot(const uint8_t* data, size_t size);
int fuzzWhisperModel(const uint8_t* data, size_t size);

struct Harness {
    std::string_view name;  // the folder of its corpus and reproducers
    int (*run)(const uint8_t*, size_t);
};

inline constexpr Harness harnesses[] = {
    {"project", fuzzProject},
    {"template", fuzzTemplate},
    {"text_styles", fuzzTextStyles},
    {"caption_style", fuzzCaptionStyle},
    {"cube_lut", fuzzCubeLut},
    {"ai_answer", fuzzAiAnswer},
    {"speech_answer", fuzzSpeechAnswer},
    {"mode_choice", fuzzModeChoice},
    {"hub_answer", fuzzHubAnswer},
    {"explainer_draft", fuzzExplainerDraft},
    {"edit_template_answer", fuzzEditTemplateAnswer},
    {"account", fuzzAccount},
    {"explainer_engine", fuzzExplainerEngine},
    {"stores", fuzzStores},
    {"archive", fuzzArchive},
    {"settings", fuzzSettings},
    {"screenshot", fuzzScreenshot},
    {"whisper_model", fuzzWhisperModel},
};

// The harness named `name`, or null.
inline const Harness* harness(std::string_view name) {
    for (const Harness& h : harnesses)
        if (h.name == name) return &h;
    return nullptr;
}

// The input as text.
inline std::string_view text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Stops the run (a crash the fuzzer keeps) when a reader's promise breaks.
void require(bool promise, const char* what);

// A new folder only this process uses, under the temporary folder, named
// "mervex-fuzz-<name>-…". Made once per name by the caller's static.
std::filesystem::path privateFolder(std::string_view name);

}  // namespace tovik::fuzz
