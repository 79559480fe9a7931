#include "platform/x86/x86_machine.h"
#include "tests/x86/machine_code.h"

#include <gtest/gtest.h>

namespace {

const std::array<std::uint32_t, 10> no_words{};

TEST(X86Call, TheTenWordsArriveInOrderAboveTheReturnAddress)
{
    ModuleMachine machine;
    const std::array<std::uint32_t, 10> words{101, 102, 103, 104, 105, 106, 107, 108, 109, 110};
    for (std::uint8_t k = 1; k <= 10; ++k) {
        // mov eax, [esp + 4k]; ret
        X86Address code = place_code(machine, {0x8B, 0x44, 0x24, static_cast<std::uint8_t>(4 * k), 0xC3});
        auto result = machine.call(code, words);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.value, 100u + k);
    }
}

TEST(X86Call, StackPointerAndSavedRegistersAreRestoredWhateverTheCalleePops)
{
    ModuleMachine machine;
    X86Address esp_probe = place_code(machine, return_esp);
    X86Address saved_probe = place_code(machine, return_saved_registers);
    std::uint32_t esp_before = machine.call(esp_probe, no_words).value;
    std::uint32_t saved_before = machine.call(saved_probe, no_words).value;

    const Code callees[] = {
        {0xC2, 0x28, 0x00},  // ret 40: pops all ten
        {0xC2, 0x08, 0x00},  // ret 8: pops two
        {0xC3},              // ret: pops none
        // mov ebx, 0xDEADBEEF; mov ebp, 4; mov esi, 1; mov edi, 2; ret
        {0xBB, 0xEF, 0xBE, 0xAD, 0xDE, 0xBD, 4, 0, 0, 0, 0xBE, 1, 0, 0, 0, 0xBF, 2, 0, 0, 0, 0xC3},
    };
    for (const auto& callee : callees) {
        X86Address code = place_code(machine, callee);
        ASSERT_TRUE(machine.call(code, no_words).ok());
        EXPECT_EQ(machine.call(esp_probe, no_words).value, esp_before);
        EXPECT_EQ(machine.call(saved_probe, no_words).value, saved_before);
    }
}

TEST(X86Call, FaultsEndTheCallAndTheMachineGoesOn)
{
    ModuleMachine machine;
    X86Address good = place_code(machine, return_value(7));
    X86Address esp_probe = place_code(machine, return_esp);
    std::uint32_t esp_before = machine.call(esp_probe, no_words).value;
    struct Case {
        const char* what;
        Code code;
    };
    const Case faults[] = {
        {"read unmapped", {0xA1, 0x00, 0x00, 0x00, 0x00, 0xC3}},
        {"write unmapped", {0xC7, 0x05, 0x00, 0x00, 0x00, 0x30, 0x01, 0x00, 0x00, 0x00, 0xC3}},
        {"jump unmapped", {0xB8, 0x00, 0x00, 0x00, 0x30, 0xFF, 0xE0}},
        {"invalid instruction", {0x0F, 0x0B}},
        {"divide by zero", {0x31, 0xC9, 0xF7, 0xF1, 0xC3}},
        {"breakpoint outside the thunks", {0xCC, 0xC3}},
        {"software interrupt", {0xCD, 0x2E, 0xC3}},
        {"write to the thunks", {0xB8, 0x00, 0x00, 0xFC, 0x7F, 0xC6, 0x00, 0x90, 0xC3}},
        {"return to nowhere", {0x58, 0xC3}},  // pop the sentinel: returns to the first word, 0
    };
    for (const auto& c : faults) {
        X86Address code = place_code(machine, c.code);
        auto result = machine.call(code, no_words);
        EXPECT_EQ(result.end, ModuleCallEnd::fault) << c.what;
        EXPECT_EQ(result.value, 0u) << c.what;
        auto next = machine.call(good, no_words);
        EXPECT_TRUE(next.ok()) << c.what;
        EXPECT_EQ(next.value, 7u) << c.what;
        EXPECT_EQ(machine.call(esp_probe, no_words).value, esp_before) << c.what;
    }
    EXPECT_EQ(machine.call(0, no_words).end, ModuleCallEnd::fault);
}

TEST(X86Call, RunawayCodeIsStoppedAtTheTimeLimit)
{
    ModuleMachine machine;
    machine.set_time_limit(std::chrono::milliseconds(100));
    X86Address good = place_code(machine, return_value(9));
    const Code loops[] = {
        {0xEB, 0xFE},                    // jmp $
        {0x40, 0x48, 0x41, 0xEB, 0xFB},  // a loop over a few instructions
    };
    for (const auto& loop : loops) {
        X86Address code = place_code(machine, loop);
        EXPECT_EQ(machine.call(code, no_words).end, ModuleCallEnd::time_limit);
        auto next = machine.call(good, no_words);
        EXPECT_TRUE(next.ok());
        EXPECT_EQ(next.value, 9u);
    }
}

TEST(X86Call, RewrittenOrReplacedCodeRunsAsNewlyWritten)
{
    ModuleMachine machine;
    X86Address code = place_code(machine, return_value(1));
    ASSERT_EQ(machine.call(code, no_words).value, 1u);
    ASSERT_TRUE(machine.write(code, return_value(2)));
    EXPECT_EQ(machine.call(code, no_words).value, 2u);

    // A new reservation at the same address with other code.
    ASSERT_TRUE(machine.release(code));
    ASSERT_EQ(machine.reserve(code, ModuleMachine::page_size), code);
    ASSERT_TRUE(machine.write(code, return_value(3)));
    EXPECT_EQ(machine.call(code, no_words).value, 3u);
}

TEST(X86Call, FsPointsAtTheThreadBlock)
{
    ModuleMachine machine;
    // mov eax, fs:[0x18]; ret: the thread block's address of itself.
    X86Address code = place_code(machine, {0x64, 0xA1, 0x18, 0x00, 0x00, 0x00, 0xC3});
    auto self = machine.call(code, no_words);
    ASSERT_TRUE(self.ok());
    EXPECT_NE(self.value, 0u);
    EXPECT_EQ(machine.read_u32(self.value + 0x18), self.value);
    // The stack bounds it gives enclose the stack pointer.
    std::uint32_t esp = machine.call(place_code(machine, return_esp), no_words).value;
    EXPECT_LT(esp, machine.read_u32(self.value + 4).value_or(0));
    EXPECT_GE(esp, machine.read_u32(self.value + 8).value_or(0xFFFFFFFF));
}

}  // namespace
