#include "platform/x86/x86_machine.h"
#include "tests/x86/machine_code.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::array<std::uint32_t, 10> no_words{};

X86HostFunction returns(std::uint32_t value)
{
    return [value](ModuleMachine&, std::span<const std::uint32_t>) { return value; };
}

// Guest code that calls the function whose address lies at `slot` with two pushed
// arguments (7, then 5 on top), pops them itself when `caller_pops`, stores the
// result at `slot + 4` and returns by how many bytes its stack pointer moved.
Code call_through(X86Address slot, bool caller_pops)
{
    // esi keeps the entry esp, and the closing subtraction gives 0 when the stack is balanced. If
    // neither side popped the arguments, ret would take the pushed 5 as its address and the call
    // would not end normally.
    return join({
        {0x89, 0xE6},              // mov esi, esp
        {0x6A, 0x07, 0x6A, 0x05},  // push 7; push 5
        {0xFF, 0x15},
        le32(slot),                                     // call [slot]
        caller_pops ? Code{0x83, 0xC4, 0x08} : Code{},  // add esp, 8
        {0xA3},
        le32(slot + 4),            // mov [slot + 4], eax
        {0x89, 0xF0, 0x29, 0xE0},  // mov eax, esi; sub eax, esp
        {0xC3},
    });
}

TEST(X86HostModule, NamesMatchWithoutCaseFolderOrExtension)
{
    ModuleMachine machine;
    std::uint32_t module = machine.add_host_module("SkinHost.DLL", {{.name = "f", .function = returns(1)}});
    ASSERT_NE(module, 0u);
    for (const char* name :
         {"SkinHost.DLL", "skinhost.dll", "SKINHOST", "C:\\Windows\\skinhost.dll", "lib/SkinHost.dll"}) {
        EXPECT_EQ(machine.find_host_module(name), module) << name;
    }
    for (const char* name : {"skinhost.exe", "skinhost2.dll", "", "skin"}) {
        EXPECT_EQ(machine.find_host_module(name), 0u) << name;
    }
    // A second module under the same name is refused; another name is not.
    EXPECT_EQ(machine.add_host_module("SKINHOST", {{.name = "g", .function = returns(2)}}), 0u);
    EXPECT_NE(machine.add_host_module("other", {{.name = "f", .function = returns(2)}}), 0u);
}

TEST(X86HostModule, MalformedExportListsAreRefused)
{
    ModuleMachine machine;
    const std::vector<std::vector<X86HostExport>> refused = {
        {{.name = "", .ordinal = 0, .function = returns(1)}},  // neither name nor ordinal
        {{.name = "f", .function = nullptr}},                  // no function
        {{.name = "f", .function = returns(1)}, {.name = "f", .function = returns(2)}},
        {{.name = "", .ordinal = 3, .function = returns(1)}, {.name = "g", .ordinal = 3, .function = returns(2)}},
        {{.name = "f", .argument_count = 0x4000, .function = returns(1)}},  // ret cannot pop that much
    };
    int i = 0;
    for (const auto& exports : refused) {
        EXPECT_EQ(machine.add_host_module("m" + std::to_string(i++), exports), 0u) << i;
    }
}

TEST(X86HostModule, ExportsAreFoundByNameAndOrdinal)
{
    ModuleMachine machine;
    std::uint32_t module = machine.add_host_module("host", {
                                                               {.name = "first", .ordinal = 1, .function = returns(1)},
                                                               {.name = "", .ordinal = 9, .function = returns(9)},
                                                               {.name = "named_only", .function = returns(2)},
                                                           });
    X86Address first = machine.host_proc(module, "first");
    ASSERT_NE(first, 0u);
    EXPECT_EQ(machine.host_proc(module, std::uint16_t{1}), first);
    X86Address ninth = machine.host_proc(module, std::uint16_t{9});
    ASSERT_NE(ninth, 0u);
    EXPECT_NE(ninth, first);
    EXPECT_EQ(machine.call(ninth, no_words).value, 9u);
    EXPECT_EQ(machine.call(machine.host_proc(module, "named_only"), no_words).value, 2u);

    EXPECT_EQ(machine.host_proc(module, "First"), 0u);  // export names keep their case
    EXPECT_EQ(machine.host_proc(module, ""), 0u);
    EXPECT_EQ(machine.host_proc(module, std::uint16_t{2}), 0u);
    EXPECT_EQ(machine.host_proc(module, std::uint16_t{0}), 0u);
    EXPECT_EQ(machine.host_proc(module + 1, "first"), 0u);
    EXPECT_EQ(machine.host_proc(0, "first"), 0u);
}

TEST(X86HostModule, GuestCallsReachHostFunctionsAndKeepTheStackBalanced)
{
    ModuleMachine machine;
    std::vector<std::uint32_t> seen;
    auto record = [&seen](ModuleMachine&, std::span<const std::uint32_t> arguments) {
        seen.assign(arguments.begin(), arguments.end());
        return arguments[0] * 10 + arguments[1];
    };
    std::uint32_t module = machine.add_host_module(
        "host",
        {
            {.name = "std", .argument_count = 2, .convention = X86Convention::callee_cleans, .function = record},
            {.name = "c", .argument_count = 2, .convention = X86Convention::caller_cleans, .function = record},
        });
    X86Address data = machine.reserve(0, ModuleMachine::page_size);
    struct Case {
        const char* name;
        bool caller_pops;
    };
    for (const Case& c : {Case{"std", false}, Case{"c", true}}) {
        seen.clear();
        ASSERT_TRUE(machine.write_u32(data, machine.host_proc(module, c.name)));
        X86Address code = place_code(machine, call_through(data, c.caller_pops));
        auto result = machine.call(code, no_words);
        ASSERT_TRUE(result.ok()) << c.name;
        EXPECT_EQ(result.value, 0u) << c.name << ": stack moved";
        EXPECT_EQ(seen, (std::vector<std::uint32_t>{5, 7})) << c.name;
        EXPECT_EQ(machine.read_u32(data + 4), 57u) << c.name;
    }
}

TEST(X86HostModule, HostFunctionsReadAndWriteGuestMemory)
{
    ModuleMachine machine;
    std::uint32_t module = machine.add_host_module(
        "host", {{
                    .name = "upper",
                    .argument_count = 1,
                    .function = [](ModuleMachine& m, std::span<const std::uint32_t> arguments) -> std::uint32_t {
                        auto text = m.read_c_string(arguments[0]);
                        if (!text) return 0xFFFFFFFF;
                        for (char& ch : *text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                        m.write(arguments[0],
                                std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
                        return static_cast<std::uint32_t>(text->size());
                    },
                }});
    X86Address text = machine.reserve(0, ModuleMachine::page_size);
    const char original[] = "skin";
    ASSERT_TRUE(machine.write(text, std::span(reinterpret_cast<const std::uint8_t*>(original), sizeof original)));
    auto result = machine.call(machine.host_proc(module, "upper"), {text});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value, 4u);
    EXPECT_EQ(machine.read_c_string(text), "SKIN");
    EXPECT_EQ(machine.call(machine.host_proc(module, "upper"), {0x30000000}).value, 0xFFFFFFFFu);
}

TEST(X86HostModule, ThrowingOrReenteringHostFunctionsEndOnlyTheirCall)
{
    ModuleMachine machine;
    ModuleCallEnd inner_end = ModuleCallEnd::returned;
    std::uint32_t module = machine.add_host_module(
        "host", {
                    {.name = "throws",
                     .function = [](ModuleMachine&, std::span<const std::uint32_t>) -> std::uint32_t {
                         throw std::runtime_error("host failure");
                     }},
                    {.name = "reenters",
                     .function = [&inner_end](ModuleMachine& m, std::span<const std::uint32_t>) -> std::uint32_t {
                         inner_end = m.call(x86_lowest_address, {}).end;
                         return 5;
                     }},
                });
    auto thrown = machine.call(machine.host_proc(module, "throws"), no_words);
    EXPECT_EQ(thrown.end, ModuleCallEnd::host_failure);
    EXPECT_EQ(thrown.value, 0u);

    auto reentered = machine.call(machine.host_proc(module, "reenters"), no_words);
    EXPECT_EQ(inner_end, ModuleCallEnd::busy);
    EXPECT_TRUE(reentered.ok());
    EXPECT_EQ(reentered.value, 5u);
}

}  // namespace
