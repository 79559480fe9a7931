// Where a parse's time goes on this platform: the same program built for Linux
// and for Windows (run under wine), so that the two sets of lines can be laid
// side by side. For the client's two answers it gives the time per parse-and-read
// timed in batches (one clock reading per batch), the allocations each one
// makes, and the time with every allocation served from a bump buffer instead
// of the C library's heap; then the parts a parse leans on one by one: the
// clock, new/delete pairs, memcpy and memchr over 40 KB, and the GBK <-> UTF-8
// conversions of a short text.
//
//   json_platform_probe [batches, default 200]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bench/json/client_answers.h"
#include "common/json/json_document.h"
#include "common/text/encoding.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every operator new of the program is counted; in bump mode it is served from
// one buffer that is rewound after each parse, and deletes inside it are free.
std::size_t allocations = 0, allocated_bytes = 0;
bool bump_mode = false;
alignas(16) char bump_buffer[8 << 20];
std::size_t bump_used = 0;

bool in_bump_buffer(void* p)
{
    return static_cast<char*>(p) >= bump_buffer && static_cast<char*>(p) < bump_buffer + sizeof bump_buffer;
}

void* counted_new(std::size_t size)
{
    ++allocations;
    allocated_bytes += size;
    if (bump_mode) {
        const std::size_t at = (bump_used + 15) & ~static_cast<std::size_t>(15);
        if (at + size <= sizeof bump_buffer) {
            bump_used = at + size;
            return bump_buffer + at;
        }
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void counted_delete(void* p)
{
    if (p != nullptr && !in_bump_buffer(p)) std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return counted_new(size); }
void* operator new[](std::size_t size) { return counted_new(size); }
void operator delete(void* p) noexcept { counted_delete(p); }
void operator delete[](void* p) noexcept { counted_delete(p); }
void operator delete(void* p, std::size_t) noexcept { counted_delete(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_delete(p); }

namespace {

std::size_t observed = 0;

struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> reads;
};

void parse_and_read(const Case& c)
{
    JsonDocument document;
    observed += document.parse(c.text) ? 1 : 0;
    for (const std::string& path : c.reads) observed += document.get_text(path).size();
}

// The fastest of `batches` batches of `each` calls, in nanoseconds per call.
template <class Work>
double fastest_ns(int batches, int each, Work work)
{
    double best = 1e300;
    for (int batch = 0; batch < batches; ++batch) {
        const auto start = Clock::now();
        for (int i = 0; i < each; ++i) work();
        best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - start).count() / each);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    const int batches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const std::vector<Case> cases = {
        {"login answer", utf8_to_gbk(std::string_view(client_answers::login_utf8())), {"code", "msg", "data.session"}},
        {"QR answer", utf8_to_gbk(std::string_view(client_answers::qr_utf8())), {"code", "msg", "data.qrCodeBase64"}},
    };
    std::printf("%-34s %12s\n", "measure", "ns");
    for (const Case& c : cases) {
        const int each = c.text.size() < 1000 ? 200 : 10;
        const double heap = fastest_ns(batches, each, [&] { parse_and_read(c); });
        allocations = allocated_bytes = 0;
        parse_and_read(c);
        const std::size_t count = allocations, bytes = allocated_bytes;
        bump_mode = true;
        const double bump = fastest_ns(batches, each, [&] {
            parse_and_read(c);
            bump_used = 0;
        });
        bump_mode = false;
        std::printf("%-34s %12.0f\n", (std::string(c.name) + ", parse and read").c_str(), heap);
        std::printf("%-34s %12.0f   (%zu allocations, %zu bytes)\n",
                    (std::string(c.name) + ", allocations bumped").c_str(), bump, count, bytes);
    }

    std::printf("%-34s %12.1f\n", "steady_clock::now()", fastest_ns(batches, 1000, [] {
                    observed += static_cast<std::size_t>(Clock::now().time_since_epoch().count() & 1);
                }));
    for (std::size_t size : {32, 4096, 65536}) {
        const std::string name = "new + delete of " + std::to_string(size) + " bytes";
        std::printf("%-34s %12.1f\n", name.c_str(), fastest_ns(batches, 1000, [size] {
                        char* volatile p = static_cast<char*>(::operator new(size));
                        p[0] = 1;
                        ::operator delete(p);
                    }));
    }
    const std::string source(40 * 1024, 'A');
    std::string target(source.size(), '\0');
    std::printf("%-34s %12.0f\n", "memcpy of 40 KB", fastest_ns(batches, 100, [&] {
                    std::memcpy(target.data(), source.data(), source.size());
                    observed += static_cast<unsigned char>(target[observed % target.size()]);
                }));
    std::printf("%-34s %12.0f\n", "memchr over 40 KB", fastest_ns(batches, 100, [&] {
                    observed += std::memchr(source.data(), '"', source.size()) == nullptr;
                }));
    const std::string chinese =
        utf8_to_gbk(std::string_view(reinterpret_cast<const char*>(u8"登录成功，请在180秒内扫码")));
    std::printf("%-34s %12.0f\n", "GBK to UTF-8 of 23 bytes",
                fastest_ns(batches, 1000, [&] { observed += gbk_to_utf8(chinese).size(); }));
    const std::string utf8 = gbk_to_utf8(chinese);
    std::printf("%-34s %12.0f\n", "UTF-8 to GBK of 33 bytes",
                fastest_ns(batches, 1000, [&] { observed += utf8_to_gbk(std::string_view(utf8)).size(); }));
    return observed == 0 ? 1 : 0;
}
