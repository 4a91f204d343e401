/*
 * Drives a headless Chromium process over a pair of pipes and turns HTML into PNG bytes. shared()
 * and helper() hand out browsers and replace one whose process has ended. On a browser, load()
 * must come before evaluate() or a capture, since it opens the tab, sets the viewport and fills in
 * the document. These calls hold the State mutex and go through call(), which sends a
 * null-terminated JSON message and runs pump() until the answer with its id arrives. While pump()
 * reads, handle() deals with the tab's events, so script exceptions and blocked requests are
 * gathered during such waits.
 */
#include "platform/browser/chromium.h"

#include "document/json_coding.h"
#include "document/tovik_error.h"
#include "platform/encoding/base64.h"
#include "platform/temporary/private_folder.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tovik::browser {

namespace {

using coding::IfFits;
using Clock = std::chrono::steady_clock;

// A page or a capture that takes longer than this has hung; on a loaded
// machine one 1080×1920 capture has taken over a minute.
constexpr auto kCallLimit = std::chrono::seconds(180);
constexpr const char* kNoAnswer = "O navegador que desenha os motions parou de responder";

// Counts the launches made by shared(); browsers started by helper() are not included.
std::atomic<int> startedCount{0};

// A path set in the environment is final: if it cannot be executed the result is empty, with no
// fall back to the system's browsers. An empty variable counts as unset.
std::optional<std::filesystem::path> executable() {
    if (const char* chosen = std::getenv("MERVEX_CHROMIUM"); chosen && *chosen) {
        std::filesystem::path p(chosen);
        if (::access(p.c_str(), X_OK) == 0) return p;
        return std::nullopt;
    }
    // The headless shell first: the same engine without the browser's
    // window layer, it captures a 1080×1920 page in about half the time.
    // Then the binary itself, not Debian's wrapper script, so no flags come
    // from the system's configuration files.
    for (const char* p : {"/usr/lib/chromium/chromium-headless-shell", "/usr/bin/chromium-headless-shell",
                          "/usr/lib/chromium/chromium", "/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (::access(p, X_OK) == 0) return std::filesystem::path(p);
    return std::nullopt;
}

std::string firstLine(const std::string& text) {
    auto end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

// The protocol's messages as this driver reads them. The browser is ours,
// but a message of another shape than these must never throw from inside
// the JSON library: a part that does not fit is absent.
struct RemoteObject {
    IfFits<std::string> description;
    // Kept as raw JSON because a script can return any kind of value; it is absent when the result
    // is undefined.
    std::optional<Json> value;
    static constexpr auto fields() {
        return std::tuple{coding::field("description", &RemoteObject::description),
                          coding::field("value", &RemoteObject::value)};
    }
};
struct ExceptionDetails {
    IfFits<RemoteObject> exception;
    IfFits<std::string> text;
    static constexpr auto fields() {
        return std::tuple{coding::field("exception", &ExceptionDetails::exception),
                          coding::field("text", &ExceptionDetails::text)};
    }
};
struct PausedRequest {
    IfFits<std::string> url;
    static constexpr auto fields() { return std::tuple{coding::field("url", &PausedRequest::url)}; }
};
struct EventParams {
    IfFits<PausedRequest> request;
    IfFits<std::string> requestId;
    IfFits<ExceptionDetails> exceptionDetails;
    static constexpr auto fields() {
        return std::tuple{coding::field("request", &EventParams::request),
                          coding::field("requestId", &EventParams::requestId),
                          coding::field("exceptionDetails", &EventParams::exceptionDetails)};
    }
};
struct Event {
    std::string method;
    IfFits<EventParams> params;
    static constexpr auto fields() {
        return std::tuple{coding::field("method", &Event::method), coding::field("params", &Event::params)};
    }
};
struct Reply {
    // Events carry no id, so call() compares this before it takes a message as its answer.
    IfFits<std::int64_t> id;
    std::optional<Json> error;
    std::optional<Json> result;
    static constexpr auto fields() {
        return std::tuple{coding::field("id", &Reply::id), coding::field("error", &Reply::error),
                          coding::field("result", &Reply::result)};
    }
};
struct Target {
    // Held as it came and passed back unchanged when openTab() attaches to the tab.
    Json targetId;
    static constexpr auto fields() { return std::tuple{coding::field("targetId", &Target::targetId)}; }
};
struct Attached {
    std::string sessionId;
    static constexpr auto fields() { return std::tuple{coding::field("sessionId", &Attached::sessionId)}; }
};
struct Navigated {
    IfFits<std::string> errorText;
    IfFits<std::string> frameId;
    static constexpr auto fields() {
        return std::tuple{coding::field("errorText", &Navigated::errorText),
                          coding::field("frameId", &Navigated::frameId)};
    }
};
struct Evaluated {
    std::optional<Json> exceptionDetails;
    IfFits<RemoteObject> result;
    static constexpr auto fields() {
        return std::tuple{coding::field("exceptionDetails", &Evaluated::exceptionDetails),
                          coding::field("result", &Evaluated::result)};
    }
};
struct Screenshot {
    std::string data;
    static constexpr auto fields() { return std::tuple{coding::field("data", &Screenshot::data)}; }
};

// What a script exception says, from the protocol's exception details.
std::string exceptionMessage(const ExceptionDetails& details) {
    // The description of a thrown Error carries its stack on the lines after the first, so "Error:
    // x" is kept and the stack dropped. The protocol's own text, often just "Uncaught", serves
    // only when there is no description.
    if (details.exception.value && details.exception.value->description.value)
        return firstLine(*details.exception.value->description.value);
    if (details.text.value) return *details.text.value;
    return "erro desconhecido";
}

}  // namespace

struct Chromium::State {
    // Taken by load(), evaluate() and the captures for their whole length. The methods of State do
    // not lock it, since they call one another and a std::mutex cannot be taken twice by one
    // thread.
    std::mutex mutex;
    pid_t pid = -1;
    int toBrowser = -1;
    int fromBrowser = -1;
    // Set when the child is reaped, a pipe fails or stop() runs, and not cleared again: the whole
    // Chromium object is replaced instead.
    bool dead = false;
    std::optional<PrivateFolder> profile;
    // Bytes read but not yet handled. It can hold half a message, or whole ones that came after
    // the awaited answer, so it must survive from one pump() to the next.
    std::string buffer;
    long nextId = 0;
    // Empty while no tab is attached: load() then opens one, and evaluate() and the captures
    // refuse to run.
    std::string session;
    // The viewport last sent to the tab, 0 before that. load() compares against it, and the
    // captures take their clip from it.
    int width = 0;
    int height = 0;
    bool loaded = false;
    std::vector<std::string> exceptions;
    // Atomic because blockedRequests() reads it without the mutex.
    std::atomic<std::int64_t> blocked{0};

    [[noreturn]] void fail(const std::string& detail) {
        throw TovikError(kNoAnswer, detail);
    }

    // Returns once the child is forked, without waiting for the browser to be ready. If exec
    // fails, the child exits with 127 and the parent learns of it from the closed pipes at its
    // first exchange.
    void start() {
        auto path = executable();
        if (!path) throw TovikError(std::string(missingSentence), "sem executável do chromium");
        try {
            profile.emplace("mervex-chromium-");
        } catch (const TovikError& e) {
            throw TovikError("Não deu para abrir o navegador que desenha os motions", e.detail());
        }

        std::vector<std::string> args = {path->string(),
                                         "--headless",
                                         "--remote-debugging-pipe",
                                         "--user-data-dir=" + profile->path().string(),
                                         "--no-first-run",
                                         "--no-default-browser-check",
                                         "--disable-background-networking",
                                         "--disable-component-update",
                                         "--disable-sync",
                                         "--disable-extensions",
                                         "--disable-default-apps",
                                         "--disable-breakpad",
                                         "--disable-features=Translate,MediaRouter,OptimizationHints",
                                         "--mute-audio",
                                         "--hide-scrollbars",
                                         "--force-color-profile=srgb",
                                         "--force-device-scale-factor=1",
                                         "--disable-gpu",
                                         // The full browser's text rendering on this system; the
                                         // shell's own default hints glyphs harder.
                                         "--font-render-hinting=slight",
                                         "about:blank"};
        // Chromium refuses to run as root with its sandbox on. The flag goes in at position 1,
        // since position 0 must stay the program's path.
        if (::geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
        std::vector<char*> argv;
        // The pointers refer into the strings of args, so args must not change from here on. The
        // array is built before the fork because the child may not allocate memory.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        // Commands go from in[1] to the child's in[0], answers from the child's out[1] to out[0].
        // O_CLOEXEC keeps the ends out of other programs this process may start.
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) fail("pipe");
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            fail("pipe");
        }
        int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        // A browser that went away must not end this process through SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);

        pid_t child = ::fork();
        if (child == 0) {
            // Only async-signal-safe calls until exec.
            int a = ::fcntl(in[0], F_DUPFD, 10);
            int b = ::fcntl(out[1], F_DUPFD, 10);
            // With --remote-debugging-pipe Chromium reads commands on descriptor 3 and writes
            // answers on 4. The ends are first copied to 10 or above, because an end already
            // sitting at 3 or 4 would be overwritten by the dup2 for the other. The copies made by
            // dup2 lose close-on-exec and so survive the exec.
            if (a < 0 || b < 0 || ::dup2(a, 3) < 0 || ::dup2(b, 4) < 0) ::_exit(127);
            if (devnull >= 0) {
                ::dup2(devnull, 0);
                ::dup2(devnull, 1);
                ::dup2(devnull, 2);
            }
            ::close_range(5, ~0U, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // The child's ends are closed here by now. Were out[1] still open in this process, pump()
        // would not see an end of file when the browser goes away.
        if (devnull >= 0) ::close(devnull);
        // The members are still -1 at this point, so stop() could not close these two ends.
        if (child < 0) {
            ::close(in[1]);
            ::close(out[0]);
            fail("fork");
        }
        pid = child;
        toBrowser = in[1];
        fromBrowser = out[0];
    }

    // False once the process has ended: it is killed with the thread that
    // started it, and may have crashed since the last call.
    bool running() noexcept {
        if (dead || pid <= 0) return false;
        int status = 0;
        // waitpid gives 0 while the child runs. Once it is reaped its number may be reused, so pid
        // is cleared and stop() will not signal a stranger.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            dead = true;
        }
        return !dead;
    }

    // Works from whatever state start() reached, as each resource is checked before it is
    // released. The constructor relies on this when a launch fails halfway.
    void stop() noexcept {
        if (toBrowser >= 0) ::close(toBrowser);
        if (fromBrowser >= 0) ::close(fromBrowser);
        toBrowser = fromBrowser = -1;
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            // Up to 100 waits of 20 ms, about 2 seconds, for the browser to end by itself before
            // it is killed.
            for (int i = 0; i < 100; ++i) {
                // Not 0 means the child was reaped or cannot be waited for; either way there is
                // nothing left to wait for.
                if (::waitpid(pid, &status, WNOHANG) != 0) {
                    pid = -1;
                    break;
                }
                ::usleep(20000);
            }
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                pid = -1;
            }
        }
        // Released only after the wait for the browser, which uses this folder as its profile
        // while it runs.
        profile.reset();
        dead = true;
    }

    // A large document takes several writes. With SIGPIPE ignored since start(), a closed pipe
    // comes back as an error here and marks the browser dead.
    void writeAll(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::write(toBrowser, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                dead = true;
                fail("escrever no canal do navegador");
            }
            done += size_t(n);
        }
    }

    // Does not wait for the answer. The returned id is what call() looks for; ids only grow, so a
    // late answer cannot be taken for that of a newer message.
    long send(const std::string& method, Json params, bool inTab) {
        long id = ++nextId;
        Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
        if (inTab) message["sessionId"] = session;
        // Invalid UTF-8 in a page or script is replaced, where the default handler would throw.
        std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
        // The null byte ends a message on the pipe. It cannot occur inside one, because JSON
        // escapes it.
        text.push_back('\0');
        writeAll(text);
        return id;
    }

    // Events the tab sends while we wait: failed requests, load, exceptions.
    void handle(const Json& message) {
        auto event = maybeFromAnswer<Event>(message);
        if (!event) return;  // an answer, not an event
        const std::string& method = event->method;
        const EventParams params = event->params.value.value_or(EventParams{});
        if (method == "Fetch.requestPaused") {
            std::string url = params.request.value ? params.request.value->url.value.value_or("") : "";
            std::string requestId = params.requestId.value.value_or("");
            // A request whose address is missing reads as "" and is failed like any address that
            // does not start with "data:". Both answers use send(), as call() would start a second
            // pump() inside the running one.
            if (url.rfind("data:", 0) == 0) {
                send("Fetch.continueRequest", {{"requestId", requestId}}, true);
            } else {
                blocked.fetch_add(1);
                send("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", "BlockedByClient"}}, true);
            }
        } else if (method == "Page.loadEventFired") {
            loaded = true;
        } else if (method == "Runtime.exceptionThrown") {
            // Only collected here, so that the message being waited for still arrives; load()
            // reports the first one.
            exceptions.push_back(exceptionMessage(params.exceptionDetails.value.value_or(ExceptionDetails{})));
        } else if (method == "Inspector.detached" || method == "Target.targetCrashed" ||
                   method == "Target.detachedFromTarget") {
            // The tab is gone though the process may live on. Clearing the session makes the next
            // load() open a new tab.
            session.clear();
        }
    }

    // Reads messages until `done` says so; each is handled first.
    template <class Done>
    void pump(Done done, Clock::time_point deadline) {
        for (;;) {
            size_t end;
            // Messages already in the buffer come before any poll: one read may have brought
            // several, and polling first could wait for bytes that were read long ago.
            while ((end = buffer.find('\0')) != std::string::npos) {
                std::string text = buffer.substr(0, end);
                // Taken out before it is handled, so an exception from handle() does not leave it
                // to be handled twice.
                buffer.erase(0, end + 1);
                auto message = answerJson(text);
                if (!message) continue;
                handle(*message);
                // Whatever follows in the buffer stays for the next pump().
                if (done(*message)) return;
            }
            // The deadline covers the whole wait, so a stream of events does not extend it. Less
            // than a millisecond left is cut to 0 and counts as passed.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) fail("sem resposta dentro do prazo");
            pollfd p{fromBrowser, POLLIN, 0};
            int r = ::poll(&p, 1, int(left));
            if (r < 0 && errno == EINTR) continue;
            // A poll that timed out goes round to the deadline check, which then fails the call.
            if (r == 0) continue;
            char chunk[1 << 16];
            ssize_t n = ::read(fromBrowser, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            // 0 is end of file: the browser closed its end, usually because it ended.
            if (n <= 0) {
                dead = true;
                fail("o navegador fechou o seu canal");
            }
            buffer.append(chunk, size_t(n));
        }
    }

    // The step behind each exchange that needs an answer. An error answer is thrown with the
    // method's name in the detail, and an answer with no result gives an empty object.
    Json call(const std::string& method, Json params = Json::object(), bool inTab = true) {
        long id = send(method, std::move(params), inTab);
        Json raw;
        pump(
            [&](const Json& m) {
                auto reply = maybeFromAnswer<Reply>(m);
                // While this waits for id 7, handle() may have sent a Fetch answer as id 8; the
                // reply to 8 is read here and skipped.
                if (!reply || reply->id.value != id) return false;
                raw = m;
                return true;
            },
            Clock::now() + kCallLimit);
        Reply answer = maybeFromAnswer<Reply>(raw).value_or(Reply{});
        if (answer.error) throw TovikError(kNoAnswer, method + ": " + errorMessage(raw).value_or("erro"));
        return answer.result.value_or(Json::object());
    }

    // The first two calls go to the browser itself, as there is no session yet. "flatten" lets the
    // tab's messages travel on the same pipe, marked with the session id. Page and Runtime must be
    // enabled before a page loads, or the load and exception events that handle() waits for are
    // not sent.
    void openTab() {
        auto target = fromAnswer<Target>(call("Target.createTarget", {{"url", "about:blank"}}, false), kNoAnswer);
        Json attached = call("Target.attachToTarget", {{"targetId", target.targetId}, {"flatten", true}}, false);
        session = fromAnswer<Attached>(attached, kNoAnswer).sessionId;
        call("Page.enable");
        call("Runtime.enable");
        // Every request pauses here and is failed unless it is data: the
        // page is drawn from what it carries and nothing else.
        call("Fetch.enable", {{"patterns", Json::array({{{"urlPattern", "*"}}})}});
        // A fully transparent default background, so that the PNG keeps alpha where the page
        // paints nothing.
        call("Emulation.setDefaultBackgroundColorOverride", {{"color", {{"r", 0}, {"g", 0}, {"b", 0}, {"a", 0}}}});
        // The new tab has no viewport override yet; zeros make load() send one.
        width = height = 0;
    }
};

Chromium::Chromium() : state_(new State) {
    try {
        state_->start();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the process, pipes and profile
        // are released here.
        state_->stop();
        delete state_;
        throw;
    }
}

Chromium::~Chromium() {
    state_->stop();
    delete state_;
}

// The reference lasts until a later call finds the process ended and replaces the object, so ask
// again for each piece of work instead of keeping it.
Chromium& Chromium::shared() {
    static std::mutex guard;
    static std::unique_ptr<Chromium> browser;
    std::lock_guard lock(guard);
    if (browser && !browser->state_->running()) browser.reset();
    if (!browser) {
        browser.reset(new Chromium());
        startedCount.fetch_add(1);
    }
    return *browser;
}

// Indexes start at 1. helper(3) on an empty list makes three slots and fills only the last; the
// others stay null until they are asked for.
Chromium& Chromium::helper(int index) {
    static std::mutex guard;
    static std::vector<std::unique_ptr<Chromium>> helpers;
    std::lock_guard lock(guard);
    // Checked before the conversion to size_t, where 0 or a negative index would lead far outside
    // the list.
    if (index < 1) throw TovikError(kNoAnswer, "navegador auxiliar " + std::to_string(index));
    if (helpers.size() < size_t(index)) helpers.resize(size_t(index));
    auto& browser = helpers[size_t(index) - 1];
    if (browser && !browser->state_->running()) browser.reset();
    if (!browser) browser.reset(new Chromium());
    return *browser;
}

void Chromium::load(std::string_view html, int width, int height) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.session.empty()) s.openTab();
    if (width != s.width || height != s.height) {
        s.call("Emulation.setDeviceMetricsOverride",
               {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}});
        s.width = width;
        s.height = height;
    }
    // Cleared before the navigation, so what load() reports at its end belongs to this page and
    // not to an earlier one.
    s.exceptions.clear();
    // A blank document first, so the page gets a global of its own; then
    // its text goes in as the document's content. As a data: address a
    // large page took seconds to load, made every capture of it cost about
    // three times the processor, and could not pass 2 MB.
    s.loaded = false;
    auto navigated =
        maybeFromAnswer<Navigated>(s.call("Page.navigate", {{"url", "about:blank"}})).value_or(Navigated{});
    // The protocol reports a failed navigation inside a normal answer, so call() does not throw
    // for it.
    if (navigated.errorText.value && !navigated.errorText.value->empty())
        throw TovikError("A página do motion não abriu", *navigated.errorText.value);
    // The load event may arrive before the answer to Page.navigate and is then already handled
    // inside call(). Waiting regardless would wait for a second event that does not come.
    if (!s.loaded) s.pump([&](const Json&) { return s.loaded; }, Clock::now() + kCallLimit);
    s.call("Page.setDocumentContent",
           {{"frameId", navigated.frameId.value.value_or("")}, {"html", std::string(html)}});
    // The page's load (its module scripts have run by then), then every
    // declared face loaded now, not when a later frame first sets text in
    // it: a frame must not catch a face still loading, nor differ from a
    // frame with the same document. Fonts are local; their wait is short,
    // and its failure changes nothing.
    s.call("Runtime.evaluate",
           {{"expression",
             "new Promise((r) => document.readyState === 'complete' ? r() : addEventListener('load', () => r()))"
             ".then(() => Promise.all(Array.from(document.fonts, (f) => f.load().catch(() => 0))))"
             ".then(() => document.fonts.ready).then(() => 1)"},
            {"awaitPromise", true},
            {"returnByValue", true}});
    // Exceptions from the page's own scripts do not fail the calls above; handle() gathered them
    // while those calls waited.
    if (!s.exceptions.empty())
        throw TovikError("A página do motion não carregou: " + s.exceptions.front(), s.exceptions.front());
}

// Gives the script's value as JSON text, so "1+1" gives "2", and an empty string when there is no
// value, as for undefined. A promise is not awaited, unlike in load().
std::string Chromium::evaluate(std::string_view script) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.session.empty()) throw TovikError("A página do motion não está aberta", "avaliação antes de carregar");
    auto result = maybeFromAnswer<Evaluated>(
                      s.call("Runtime.evaluate", {{"expression", std::string(script)}, {"returnByValue", true}}))
                      .value_or(Evaluated{});
    if (result.exceptionDetails) {
        std::string message =
            exceptionMessage(maybeFromAnswer<ExceptionDetails>(*result.exceptionDetails).value_or(ExceptionDetails{}));
        throw TovikError("A página do motion falhou: " + message, message);
    }
    if (result.result.value && result.result.value->value) return jsonText(*result.result.value->value);
    return {};
}

std::string Chromium::capturePng(int width) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.session.empty()) throw TovikError("A página do motion não está aberta", "captura antes de carregar");
    Json params = {{"format", "png"}, {"optimizeForSpeed", true}, {"captureBeyondViewport", false}};
    // Scales the whole viewport to the wanted width and keeps its proportions: for a 1080×1920
    // page and width 540 the scale is 0.5 and the image 540×960. At equal width no clip is sent.
    if (width != s.width && s.width > 0)
        params["clip"] = {{"x", 0},
                          {"y", 0},
                          {"width", s.width},
                          {"height", s.height},
                          {"scale", double(width) / double(s.width)}};
    return screenshotPng(s.call("Page.captureScreenshot", params));
}

std::string Chromium::captureRowsPng(int top, int rows) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.session.empty()) throw TovikError("A página do motion não está aberta", "captura antes de carregar");
    // The band must lie inside the viewport: at height 1920, top 1900 with 20 rows is accepted and
    // with 21 refused.
    if (top < 0 || rows <= 0 || top + rows > s.height)
        throw TovikError("O motion não desenhou", "linhas " + std::to_string(top) + "+" + std::to_string(rows));
    // Scale 1 keeps one image row for each page row, so bands captured one after another can be
    // stacked without a seam.
    Json params = {{"format", "png"},
                   {"optimizeForSpeed", true},
                   {"captureBeyondViewport", false},
                   {"clip", {{"x", 0}, {"y", top}, {"width", s.width}, {"height", rows}, {"scale", 1}}}};
    return screenshotPng(s.call("Page.captureScreenshot", params));
}

std::string screenshotPng(const Json& result) {
    auto shot = fromAnswer<Screenshot>(result, "O motion não desenhou");
    auto png = base64::decoded(shot.data);
    if (!png) throw TovikError("A resposta do navegador veio corrompida", "não é base64");
    // Moved out, as a returned *png would copy the whole image.
    return std::move(*png);
}

// -1 when no child is running or it has been reaped.
int Chromium::pid() const noexcept { return state_->pid; }
int Chromium::started() noexcept { return startedCount.load(); }
std::int64_t Chromium::blockedRequests() const noexcept { return state_->blocked.load(); }

}  // namespace tovik::browser
