#include "platform/browser/chromium.h"

#include "document/tovik_error.h"
#include "platform/encoding/base64.h"
#include "platform/temporary/private_folder.h"

#include <nlohmann/json.hpp>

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

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// A page or a capture that takes longer than this has hung; on a loaded
// machine one 1080×1920 capture has taken over a minute.
constexpr auto kCallLimit = std::chrono::seconds(180);
constexpr const char* kNoAnswer = "O navegador que desenha os motions parou de responder";

std::atomic<int> startedCount{0};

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

// What a script exception says, from the protocol's exception details.
std::string exceptionMessage(const Json& details) {
    if (details.contains("exception") && details["exception"].contains("description") &&
        details["exception"]["description"].is_string())
        return firstLine(details["exception"]["description"].get<std::string>());
    if (details.contains("text") && details["text"].is_string()) return details["text"].get<std::string>();
    return "erro desconhecido";
}

}  // namespace

struct Chromium::State {
    std::mutex mutex;
    pid_t pid = -1;
    int toBrowser = -1;
    int fromBrowser = -1;
    bool dead = false;
    std::optional<PrivateFolder> profile;
    std::string buffer;
    long nextId = 0;
    std::string session;
    int width = 0;
    int height = 0;
    bool loaded = false;
    std::vector<std::string> exceptions;
    std::atomic<std::int64_t> blocked{0};

    [[noreturn]] void fail(const std::string& detail) {
        throw TovikError(kNoAnswer, detail);
    }

    void start() {
        auto path = executable();
        if (!path) throw TovikError(std::string(missingSentence), "no chromium executable");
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
        if (::geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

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
        if (devnull >= 0) ::close(devnull);
        if (child < 0) {
            ::close(in[1]);
            ::close(out[0]);
            fail("fork");
        }
        pid = child;
        toBrowser = in[1];
        fromBrowser = out[0];
        startedCount.fetch_add(1);
    }

    void stop() noexcept {
        if (toBrowser >= 0) ::close(toBrowser);
        if (fromBrowser >= 0) ::close(fromBrowser);
        toBrowser = fromBrowser = -1;
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 100; ++i) {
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
        profile.reset();
        dead = true;
    }

    void writeAll(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::write(toBrowser, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                dead = true;
                fail("write to the browser's pipe");
            }
            done += size_t(n);
        }
    }

    long send(const std::string& method, Json params, bool inTab) {
        long id = ++nextId;
        Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
        if (inTab) message["sessionId"] = session;
        std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
        text.push_back('\0');
        writeAll(text);
        return id;
    }

    // Events the tab sends while we wait: failed requests, load, exceptions.
    void handle(const Json& message) {
        if (!message.contains("method")) return;
        const std::string method = message["method"].get<std::string>();
        const Json& params = message.contains("params") ? message["params"] : Json::object();
        if (method == "Fetch.requestPaused") {
            std::string url = params["request"].value("url", "");
            std::string requestId = params.value("requestId", "");
            if (url.rfind("data:", 0) == 0) {
                send("Fetch.continueRequest", {{"requestId", requestId}}, true);
            } else {
                blocked.fetch_add(1);
                send("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", "BlockedByClient"}}, true);
            }
        } else if (method == "Page.loadEventFired") {
            loaded = true;
        } else if (method == "Runtime.exceptionThrown") {
            exceptions.push_back(exceptionMessage(params.value("exceptionDetails", Json::object())));
        } else if (method == "Inspector.detached" || method == "Target.targetCrashed" ||
                   method == "Target.detachedFromTarget") {
            session.clear();
        }
    }

    // Reads messages until `done` says so; each is handled first.
    template <class Done>
    void pump(Done done, Clock::time_point deadline) {
        for (;;) {
            size_t end;
            while ((end = buffer.find('\0')) != std::string::npos) {
                std::string text = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                Json message = Json::parse(text, nullptr, false);
                if (message.is_discarded()) continue;
                handle(message);
                if (done(message)) return;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) fail("no answer within the time limit");
            pollfd p{fromBrowser, POLLIN, 0};
            int r = ::poll(&p, 1, int(left));
            if (r < 0 && errno == EINTR) continue;
            if (r == 0) continue;
            char chunk[1 << 16];
            ssize_t n = ::read(fromBrowser, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                dead = true;
                fail("the browser closed its pipe");
            }
            buffer.append(chunk, size_t(n));
        }
    }

    Json call(const std::string& method, Json params = Json::object(), bool inTab = true) {
        long id = send(method, std::move(params), inTab);
        Json answer;
        pump(
            [&](const Json& m) {
                if (m.contains("id") && m["id"].is_number_integer() && m["id"].get<long>() == id) {
                    answer = m;
                    return true;
                }
                return false;
            },
            Clock::now() + kCallLimit);
        if (answer.contains("error")) {
            std::string text = answer["error"].value("message", "erro");
            throw TovikError(kNoAnswer, method + ": " + text);
        }
        return answer.value("result", Json::object());
    }

    void openTab() {
        Json target = call("Target.createTarget", {{"url", "about:blank"}}, false);
        Json attached =
            call("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}}, false);
        session = attached["sessionId"].get<std::string>();
        call("Page.enable");
        call("Runtime.enable");
        // Every request pauses here and is failed unless it is data: the
        // page is drawn from what it carries and nothing else.
        call("Fetch.enable", {{"patterns", Json::array({{{"urlPattern", "*"}}})}});
        call("Emulation.setDefaultBackgroundColorOverride", {{"color", {{"r", 0}, {"g", 0}, {"b", 0}, {"a", 0}}}});
        width = height = 0;
    }
};

Chromium::Chromium() : state_(new State) {
    try {
        state_->start();
    } catch (...) {
        state_->stop();
        delete state_;
        throw;
    }
}

Chromium::~Chromium() {
    state_->stop();
    delete state_;
}

Chromium& Chromium::shared() {
    static std::mutex guard;
    static std::unique_ptr<Chromium> browser;
    std::lock_guard lock(guard);
    if (browser && browser->state_->dead) browser.reset();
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
    s.exceptions.clear();
    s.loaded = false;
    std::string address = "data:text/html;charset=utf-8;base64," + base64::encoded(html);
    Json navigated = s.call("Page.navigate", {{"url", address}});
    if (navigated.contains("errorText") && navigated["errorText"].is_string() &&
        !navigated["errorText"].get<std::string>().empty())
        throw TovikError("A página do motion não abriu", navigated["errorText"].get<std::string>());
    if (!s.loaded) s.pump([&](const Json&) { return s.loaded; }, Clock::now() + kCallLimit);
    // Every declared face is loaded now, not when a later frame first sets
    // text in it: a frame must not catch a face still loading, nor differ
    // from a frame with the same document. Fonts are local; their wait is
    // short, and its failure changes nothing.
    s.call("Runtime.evaluate",
           {{"expression",
             "Promise.all(Array.from(document.fonts, (f) => f.load().catch(() => 0)))"
             ".then(() => document.fonts.ready).then(() => 1)"},
            {"awaitPromise", true},
            {"returnByValue", true}});
    if (!s.exceptions.empty())
        throw TovikError("A página do motion não carregou: " + s.exceptions.front(), s.exceptions.front());
}

std::string Chromium::evaluate(std::string_view script) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.session.empty()) throw TovikError("A página do motion não está aberta", "evaluate before load");
    Json result = s.call("Runtime.evaluate", {{"expression", std::string(script)}, {"returnByValue", true}});
    if (result.contains("exceptionDetails")) {
        std::string message = exceptionMessage(result["exceptionDetails"]);
        throw TovikError("A página do motion falhou: " + message, message);
    }
    if (result.contains("result") && result["result"].contains("value")) return result["result"]["value"].dump();
    return {};
}

std::string Chromium::capturePng(int width) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.session.empty()) throw TovikError("A página do motion não está aberta", "capture before load");
    Json params = {{"format", "png"}, {"optimizeForSpeed", true}, {"captureBeyondViewport", false}};
    if (width != s.width && s.width > 0)
        params["clip"] = {{"x", 0},
                          {"y", 0},
                          {"width", s.width},
                          {"height", s.height},
                          {"scale", double(width) / double(s.width)}};
    Json shot = s.call("Page.captureScreenshot", params);
    if (!shot.contains("data") || !shot["data"].is_string())
        throw TovikError("O motion não desenhou", "screenshot without data");
    auto png = base64::decoded(shot["data"].get<std::string>());
    if (!png) throw TovikError("A resposta do navegador veio corrompida", "not base64");
    return std::move(*png);
}

int Chromium::pid() const noexcept { return state_->pid; }
int Chromium::started() noexcept { return startedCount.load(); }
std::int64_t Chromium::blockedRequests() const noexcept { return state_->blocked.load(); }

}  // namespace tovik::browser
