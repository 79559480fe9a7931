#pragma once
// The Unicorn engine behind ModuleMachine. Only the sources of this folder include this
// header: Unicorn's types go no further.

#include <unicorn/unicorn.h>

#include <cstdint>

namespace x86_detail {

// Owns one Unicorn engine in 32-bit mode.
class UnicornEngine {
public:
    UnicornEngine();
    ~UnicornEngine();
    UnicornEngine(const UnicornEngine&) = delete;
    UnicornEngine& operator=(const UnicornEngine&) = delete;

    uc_engine* get() const { return engine_; }
    explicit operator bool() const { return engine_ != nullptr; }

private:
    uc_engine* engine_ = nullptr;
};

// Flat 32-bit segments for code, data and stack and an FS segment over the thread
// block at `thread_block`, from a descriptor table written at `table` (both mapped).
// Unicorn ignores a written FS base in 32-bit mode, so FS needs a real descriptor; SS
// needs one whose B bit is set, or the stack pointer wraps at 16 bits.
bool set_up_segments(uc_engine* engine, std::uint32_t table, std::uint32_t thread_block);

std::uint32_t read_register(uc_engine* engine, int id);
void write_register(uc_engine* engine, int id, std::uint32_t value);

}  // namespace x86_detail
