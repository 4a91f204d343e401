#pragma once
// One headless Chromium for the whole process, driven over the DevTools
// protocol on two pipes (no TCP port): started on first use with a private
// temporary profile, ended by its pid when the process exits. It holds one
// tab whose every network request except data: addresses is failed, so a
// page drawn here never reaches a server.
//
// One caller at a time: every call takes the browser's lock, and callers
// (the motion line) are expected to run page jobs one after another. Helper
// browsers, each with its own tab, let one job draw several ranges of a
// page's frames at once.
#include "document/json_fwd.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tovik::browser {

class Chromium {
public:
    // The package that provides the browser, named in the missing-browser sentence.
    static constexpr std::string_view package = "chromium";
    static constexpr std::string_view missingSentence =
        "Para desenhar os motions, instale o pacote chromium (sudo apt install chromium).";

    // The process-wide browser, started now when it is not running. Throws
    // TovikError `missingSentence` when no Chromium is installed (or the one
    // in MERVEX_CHROMIUM does not exist), and TovikError when it does not start.
    static Chromium& shared();
    // The `index`th (from 1) extra browser of the process, beside `shared()`,
    // for pages drawn in parallel: started on first use, kept like it. A
    // browser ends with the thread that started it: start helpers on a
    // thread that outlives their use.
    static Chromium& helper(int index);

    // Loads `html` into the tab at width × height CSS pixels, device scale
    // 1 and a transparent background, waits for its load event and its fonts.
    // A script error while loading throws TovikError with the page's message.
    void load(std::string_view html, int width, int height);
    // Runs a script in the page and gives its value as JSON text ("true",
    // "1", "\"texto\""; empty when it has none); a thrown exception becomes
    // TovikError with its message.
    std::string evaluate(std::string_view script);
    // The page as PNG bytes, `width` pixels wide (the page scaled when it is
    // not its own width). Throws TovikError when the capture fails.
    std::string capturePng(int width);
    // Rows top … top + rows − 1 of the page at its own size, as PNG bytes:
    // the same pixels as those rows of a whole capture, for less work.
    std::string captureRowsPng(int top, int rows);

    // The browser's process id, and how many times this process has started
    // its shared browser (helpers not counted).
    int pid() const noexcept;
    static int started() noexcept;
    // Requests the page made that were failed since the browser started.
    std::int64_t blockedRequests() const noexcept;

    Chromium(const Chromium&) = delete;
    Chromium& operator=(const Chromium&) = delete;
    ~Chromium();

    struct State;

private:
    Chromium();
    State* state_;
};

// The PNG bytes of a Page.captureScreenshot result: its base64 "data".
// Throws TovikError when the answer has none or it is not base64.
std::string screenshotPng(const Json& result);

}  // namespace tovik::browser
