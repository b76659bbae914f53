// Serving the real page: decode time and throughput of the page store against the `brotli -d`
// command on the same stream. Prints a ratio; the goal is at least 0.9 of the command's speed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "page_store.hpp"
#include "serve.hpp"

namespace {
using Clock = std::chrono::steady_clock;

// Takes the samples by value, so sorting leaves the caller's vector in run order. The list must
// hold at least one sample. With 15 runs it picks index 7, the true middle; with an even count
// such as 4 it picks index 2, the upper of the two middle values, without averaging.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    const quillmor::PageStore& store = quillmor::embedded_page_store();
    // Points into the store's own entries and is kept for the compressed bytes, which the lookup
    // result does not give.
    const quillmor::StoreEntry* page = nullptr;
    for (const auto& e : store.entries())
        if (e.key == "/index.html") page = &e;
    if (!page) {
        std::fprintf(stderr, "bench_decode: the store has no /index.html\n");
        return 1;
    }

    std::vector<double> ours, served, command;
    std::size_t decoded_size = 0;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        auto bytes = store.lookup("/index.html");
        auto t1 = Clock::now();
        // The clock has already stopped, so neither this check nor freeing the decoded bytes at
        // the end of the pass counts towards the lookup.
        if (!bytes) return 1;
        decoded_size = bytes->size();
        ours.push_back(std::chrono::duration<double>(t1 - t0).count());
        t0 = Clock::now();
        auto response = quillmor::serve_request(store, "quillmor://app/index.html", "quillmor://app");
        t1 = Clock::now();
        served.push_back(std::chrono::duration<double>(t1 - t0).count());
    }

    const std::string stream = "/tmp/quillmor-bench-page.br";
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before the command opens it.
    std::ofstream(stream, std::ios::binary)
        .write(reinterpret_cast<const char*>(page->compressed.data()),
               static_cast<std::streamsize>(page->compressed.size()));
    const std::string cmd = "brotli -d -c " + stream + " > /dev/null";
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        // The time taken here includes starting a shell and the brotli process as well as
        // decoding.
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "bench_decode: brotli -d failed (is the brotli package installed?)\n");
            return 1;
        }
        command.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::remove(stream.c_str());

    // All three throughput figures divide the decoded size, in units of 1e6 bytes, by the median
    // time.
    const double mb = static_cast<double>(decoded_size) / 1e6;
    const double o = median(ours), s = median(served), c = median(command);
    std::printf("page: %zu bytes stored, %zu bytes decoded; median of %d runs\n", page->compressed.size(), decoded_size,
                runs);
    std::printf("%-28s %9s %9s\n", "", "ms", "MB/s");
    std::printf("%-28s %9.1f %9.1f\n", "page store lookup", o * 1e3, mb / o);
    std::printf("%-28s %9.1f %9.1f\n", "serve_request (whole)", s * 1e3, mb / s);
    std::printf("%-28s %9.1f %9.1f\n", "brotli -d (command)", c * 1e3, mb / c);
    // Both sides decode the same stream, so the inverse ratio of times is the ratio of speeds: 20
    // ms for the command against 16 ms for the store prints 1.25.
    std::printf("speed ratio store/command: %.2f (goal >= 0.90)\n", c / o);
    return 0;
}
