// Peak resident memory of a cloud box download: a file of the given size
// (300 MB by default) served by a stand-in for the backend's storage on
// 127.0.0.1, which makes its bytes as it sends them, fetched by
// `Conta::baixar` in a child process of its own, so the peak is the
// client's alone. For comparison, the same file fetched whole into memory
// (how downloads were held before) in another child.
//   mervex_box_download [megabytes, default 300]
#include "online/conta.h"
#include "platform/http/http.h"

#include <httplib.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace tovik;

namespace {

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The child: one download, then its peak resident memory on stdout.
int client(const std::string& mode, const std::string& url, const fs::path& destino) {
    const long before = peakKilobytes();
    const auto t0 = std::chrono::steady_clock::now();
    if (mode == "baixar") {
        online::Conta::Opcoes o;
        o.settings.hub = "http://127.0.0.1:1";
        o.settings.chave = "k";
        online::Conta conta(o);
        conta.baixar(url, destino);
    } else {
        http::Request r;
        r.url = url;
        http::Response whole = http::send(r);
        if (whole.body.empty()) return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%ld %ld %.2f\n", before, peakKilobytes(), seconds);
    return 0;
}

std::string run(const char* self, const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv{const_cast<char*>(self)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while (rc == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, std::size_t(n));
    close(fds[0]);
    int status = 0;
    if (rc == 0) waitpid(pid, &status, 0);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--cliente") == 0) return client(argv[2], argv[3], argv[4]);
    const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 300;
    const std::size_t size = std::size_t(megabytes) * 1000 * 1000;

    httplib::Server storage;
    storage.Get(R"(/storage/v1/object/sign/drav-box/(.*))", [size](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(size, "video/mp4", [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            static const std::string block(1 << 16, 'v');
            std::size_t n = std::min(length, block.size());
            (void)offset;
            return sink.write(block.data(), n);
        });
    });
    const int port = storage.bind_to_any_port("127.0.0.1");
    std::thread server([&] { storage.listen_after_bind(); });
    while (!storage.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const fs::path folder = fs::temp_directory_path() / ("mervex-box-download-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string url =
        "http://127.0.0.1:" + std::to_string(port) + "/storage/v1/object/sign/drav-box/u/Mervex/Originais/a.mp4?token=t";
    const std::string streamed = run(argv[0], {"--cliente", "baixar", url, (folder / "a.mp4").string()});
    const std::uintmax_t written = fs::exists(folder / "a.mp4") ? fs::file_size(folder / "a.mp4") : 0;
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string whole = run(argv[0], {"--cliente", "inteiro", url, (folder / "b.mp4").string()});
    storage.stop();
    server.join();
    fs::remove_all(folder);

    auto report = [](const char* what, const std::string& line) {
        long before = 0, peak = 0;
        double seconds = 0;
        if (std::sscanf(line.c_str(), "%ld %ld %lf", &before, &peak, &seconds) != 3)
            std::printf("%s: failed\n", what);
        else
            std::printf("%s: peak resident %.1f MB (%.1f MB before), %.2f s\n", what, peak / 1024.0, before / 1024.0,
                        seconds);
    };
    std::printf("file: %lld MB (%ju bytes written)\n", megabytes, written);
    report("Conta::baixar, streamed to the partial file", streamed);
    report("the whole body held in memory              ", whole);
    return written == size ? 0 : 1;
}
