// libFuzzer target: any request URL must give a well-formed store key and a definite answer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "serve.hpp"

namespace {

// Structure only (lead and continuation bytes); the decoder's finer rules are unit-tested.
bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t extra = c < 0x80             ? 0
                                  : (c & 0xE0) == 0xC0 ? 1
                                  : (c & 0xF0) == 0xE0 ? 2
                                  : (c & 0xF8) == 0xF0 ? 3
                                                       : 4;
        // A stray continuation byte or a lead of F8 and up gets 4 and fails; the second test fails
        // a sequence cut short by the end, such as a lone C3, where 1 <= 1.
        if (extra == 4 || s.size() - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

void check(bool ok) {
    // Aborting makes libFuzzer record the input, and unlike assert it also works with NDEBUG
    // defined.
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view origin = "quillmor://app";
    const std::string url = std::string(origin) + "/" + std::string(reinterpret_cast<const char*>(data), size);
    const std::string raw(reinterpret_cast<const char*>(data), size);

    // The prefixed form gets past the origin test, while the raw input usually exercises the
    // branch for URLs outside the origin.
    for (const std::string& u : {url, raw}) {
        const std::string path = quillmor::request_path(u, origin);
        check(valid_utf8(path));
        const std::string key = quillmor::store_key(path);
        check(key.front() == '/');
        check(key == "/" || key.back() != '/');
        check(key.find("//") == std::string::npos);
        check(key.find('\\') == std::string::npos);
        check(key.find("/./") == std::string::npos && !key.ends_with("/."));
        // Normalising a key a second time must not change it.
        check(quillmor::store_key(key) == key);

        // With no entries every lookup fails, so each URL must end in the 500 answer that carries
        // the decoded path.
        static const quillmor::PageStore empty;
        const quillmor::Response r = quillmor::serve_request(empty, u, origin);
        check(r.status == 500);
        check(std::string(r.body.begin(), r.body.end()) == "asset not found: " + path);
    }
    return 0;
}
