#pragma once
// Motion overlays (title, list, steps, quote, number and call-to-action
// cards) drawn by one built-in web page and recorded into cached movies with
// an alpha channel, stills and ready-made samples. The page is loaded in the
// process's one headless browser; every job that drives it runs on `line()`,
// one at a time in call order.
//
// Cache: `folder()` / <20 hex digits>.mov, named from a digest of everything
// that shapes the picture (size, rounded duration, page text), written once
// and never replaced; a missing file is simply recorded again.
#include "document/overlay.h"
#include "document/url.h"
#include "platform/image/image.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovik {
class SerialLine;
}

namespace tovik::Motion {

// A canvas in pixels (fractions are cut off where the page needs whole ones).
struct CanvasSize {
    double width = 1080;
    double height = 1920;
};

using Progress = std::function<void(double)>;

// --- The page (page_template.cpp, page_text.cpp) ---
// The page with its two placeholders, "/*DADOS*/{}" and "/*TAMANHO*/".
std::string_view pageTemplate();
// The overlay's data record as the JSON text the page reads: strings escaped
// for a script element ("/" as "\/", "<" and U+2028/U+2029 as \u escapes);
// "{}" when it cannot be encoded as UTF-8.
std::string fieldsJson(const Overlay& overlay, CanvasSize size, double duration);
// The page text ready to load. Pure; never fails.
std::string html(const Overlay& overlay, CanvasSize size, double duration);
// The default length of a template, in seconds.
double defaultDuration(MotionTemplate kind);
// A new motion overlay of the template with sample texts.
Overlay sample(MotionTemplate kind);

// --- The recorder (motion_page.cpp) ---
// Frames recorded for a duration: 30 per second, rounded, at least one.
int frameCount(double duration);
// The page loaded at width × height CSS pixels, at its time-0 state.
void open(std::string_view page, int width, int height);
// The open page at `t` seconds, `width` pixels wide (premultiplied BGRA).
Image frame(double t, int width);
// Frames 0 … n − 1 of the open page (frame i at i / 30 s), `width` pixels
// wide, handed to `take(i, image)` in order on the calling thread. The next
// frame is sought and captured while `take` runs; a frame whose document
// (the attributes and text under <body>, scripts aside) is what it was at
// the frame before is that frame's image again, not captured. When the page
// names the rows its seek changed (window.__tovikDamage = [top, bottom), as
// the motion page does for frames where nothing grows or shrinks) and the
// frame is drawn at the page's width, only those rows are captured and laid
// over the frame before. The image is only valid during `take`. What the page or `take` throws ends the run.
// With `setPagesAtOnce` above 1, a long run is drawn by several browsers at
// once, the page opened in each and blocks of frames dealt out in turn; a
// block's first frame is compared with the frame before it as in one
// browser, so the same frames are skipped. A browser's pixels depend a little
// on what it drew before (up to 2 levels here and there), so such a run is
// not exactly the run of one browser.
using FrameSink = std::function<void(int, const Image&)>;
void frames(int n, int width, const FrameSink& take);
// The same in up to `pages` browsers (0: `pagesAtOnce()`), for a page that
// redraws its whole picture at every seek: then each browser draws a frame
// exactly as one browser would, whatever it drew before.
void frames(int n, int width, const FrameSink& take, int pages);
// Where the last run of `frames` spent its time, in seconds: the seeks and
// document comparisons, the captures (paint, PNG encode and transfer), the
// decoding with the rows laid over, the caller's `take`, and the whole run.
// A browser works one frame ahead of the decoding and `take`, so the parts
// overlap and add up to more than the run. With `open`, the last page load.
struct RunTimes {
    double open = 0;
    double seek = 0;
    double capture = 0;
    double decode = 0;
    double take = 0;
    double wall = 0;
    int whole = 0;    // frames captured whole
    int rows = 0;     // frames captured by their changed rows
    int repeats = 0;  // frames that repeat the one before, not captured
    int pages = 0;    // browsers that drew them
};
RunTimes lastRunTimes();
// How many browsers a run uses at most: `count`, or with 0 the default, 1
// (every frame in the shared browser).
void setPagesAtOnce(int count);
int pagesAtOnce();
// The page recorded to `destination` at 30 frames per second: an alpha
// movie (QuickTime animation in MOV) of `frameCount(duration)` frames;
// `progress` gets (i + 1) / n after each frame. The file appears only when
// complete; the folder is created. Throws TovikError "Sem memória para
// gravar o motion" when frames find no memory.
void record(std::string_view page, int width, int height, double duration, const std::filesystem::path& destination,
            const Progress& progress = {});

// --- The render cache (render_cache.cpp) ---
// The cache folder: the user's cache folder + "motion".
std::filesystem::path folder();
// The one line of page jobs (motion movies, stills, the explainer's frames).
SerialLine& line();
// The duration on the frame grid: round(d × 30) / 30.
double roundedDuration(double duration);
// The cache file of a motion at a size and duration (it may not exist yet).
std::filesystem::path cachePath(const Overlay& motion, CanvasSize size, double duration);
// The cached movie when it has been recorded; nothing is recorded here. The
// composition draws motion lanes from this.
std::optional<Url> cachedRender(const Overlay& motion, CanvasSize size, double duration);
// The cached movie, recorded first on `line()` when missing (two requests
// at once record it once). Blocking; throws what the recording throws.
// `progress` is never called for a movie already cached.
Url rendered(const Overlay& motion, CanvasSize size, double duration, const Progress& progress = {});
// One still of the motion at `t`, `width` pixels wide, taken on `line()`.
// Blocking; not cached.
Image still(const Overlay& motion, CanvasSize size, double t, int width);
// The still of an already made page (the sample strip builds its own pages).
Image stillOfPage(const std::string& page, CanvasSize size, double t, int width);

}  // namespace tovik::Motion
