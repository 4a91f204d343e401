// Upload throughput to the local tus server (the real @tus/server with its
// file store, run by Node) against a plain `curl -T` of the same file to a
// server on the same machine that only reads the body. Each figure is the
// best of three rounds after a warm-up round.
//   mervex_tus_upload [megabytes, default 200]
#include "online/box.h"
#include "online/conta.h"
#include "online/tus_peer.h"
#include "platform/http/http.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using namespace tovik;

int main(int argc, char** argv) {
    const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
    if (auto why = fake::tusMissing(MERVEX_SOURCE_DIR)) {
        std::printf("skipped: %s\n", why->c_str());
        return 0;
    }
    fs::path folder = fs::temp_directory_path() / ("mervex-tus-bench-" + std::to_string(getpid()));
    fs::create_directories(folder / "store");
    fs::path file = folder / "fonte.bin";
    {
        std::mt19937_64 random(1);
        std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
        std::ofstream out(file, std::ios::binary);
        for (long long i = 0; i < megabytes; ++i) {
            for (auto& w : block) w = random();
            out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 8));
        }
    }
    const double size = double(fs::file_size(file));
    const double mb = size / 1e6;

    fake::TusServer tus(MERVEX_SOURCE_DIR, folder / "store");
    online::Conta::Opcoes o;
    o.settings.hub = "http://127.0.0.1:1";
    o.settings.chave = "k";
    online::Conta conta(o);
    // The same client with a new connection for every request, as before
    // uploads kept one open.
    online::Conta::Opcoes fresh = o;
    fresh.enviar = [](const http::Request& r) { return http::send(r); };
    online::Conta contaSemSessao(fresh);
    online::box::Envio envio;
    envio.endpoint = tus.endpoint(tus.port());
    auto seconds = [](auto&& run) {
        auto t0 = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    auto upload = [&](online::Conta& c) {
        online::box::enviar(c, file, std::int64_t(size), "bench/fonte.bin", "sig", "application/octet-stream", envio);
    };
    // The same tus server taking the whole file in one PATCH streamed by curl:
    // what the server itself can take.
    int patchRc = 0;
    auto curlPatch = [&] {
        auto created = conta.tus("POST", envio.endpoint,
                                 {{"Upload-Length", std::to_string(std::int64_t(size))}, {"Upload-Metadata", "filename YQ=="}},
                                 std::nullopt);
        std::string location = created.header("location").value_or("");
        std::string id = location.substr(location.rfind('/') + 1);
        std::string patch = "curl -s -o /dev/null -X PATCH -H 'Tus-Resumable: 1.0.0' -H 'Upload-Offset: 0' "
                            "-H 'Content-Type: application/offset+octet-stream' -H 'Expect:' -T '" +
                            file.string() + "' " + envio.endpoint + "/" + id;
        patchRc |= std::system(patch.c_str());
    };

    // Node compiles the server's paths on first use: one untimed round of
    // each warms it, then the best of three rounds, taken in turns, counts.
    upload(conta);
    curlPatch();
    double tusSeconds = 1e9, freshSeconds = 1e9, patchSeconds = 1e9;
    for (int round = 0; round < 3; ++round) {
        tusSeconds = std::min(tusSeconds, seconds([&] { upload(conta); }));
        freshSeconds = std::min(freshSeconds, seconds([&] { upload(contaSemSessao); }));
        patchSeconds = std::min(patchSeconds, seconds(curlPatch));
        fs::remove_all(folder / "store");
        fs::create_directories(folder / "store");
    }

    httplib::Server sink;
    sink.set_payload_max_length(1ull << 40);
    sink.Put("/sink", [](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& reader) {
        reader([](const char*, size_t) { return true; });
        res.status = 204;
    });
    int port = sink.bind_to_any_port("127.0.0.1");
    std::thread server([&] { sink.listen_after_bind(); });
    while (!sink.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::string command = "curl -s -o /dev/null -T '" + file.string() + "' http://127.0.0.1:" + std::to_string(port) + "/sink";
    int rc = 0;
    double curlSeconds = 1e9;
    for (int round = 0; round < 3; ++round)
        curlSeconds = std::min(curlSeconds, seconds([&] { rc |= std::system(command.c_str()); }));
    sink.stop();
    server.join();

    std::printf("file: %.0f MB\n", mb);
    std::printf("best of 3 rounds after a warm-up round:\n");
    std::printf("tus upload (6 MiB parts, @tus/server file store): %.2f s, %.1f MB/s\n", tusSeconds, mb / tusSeconds);
    std::printf("  the same, a new connection per request:         %.2f s, %.1f MB/s\n", freshSeconds, mb / freshSeconds);
    std::printf("curl -T, one PATCH to the same tus server:       %.2f s, %.1f MB/s%s\n", patchSeconds, mb / patchSeconds,
                patchRc ? " (curl failed)" : "");
    std::printf("curl -T to a discarding server:                  %.2f s, %.1f MB/s%s\n", curlSeconds, mb / curlSeconds,
                rc ? " (curl failed)" : "");
    fs::remove_all(folder);
    return 0;
}
