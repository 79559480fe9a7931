// The tests' host modules on the emulated x86: exports whose thunks hand the
// fixture's stack words to these lambdas.
#include "platform/x86/x86_machine.h"
#include "tests/module/module_fixture.h"

// Each argument_count tells how many stack words the function takes, and its lambda may index no
// further than that. host_verdict gives no count and reads no arguments.
bool register_test_host()
{
    return x86_process_machine().add_host_module(
               "test_host.dll",
               {
                   {.name = "host_note",
                    .argument_count = 1,
                    .function =
                        [](X86Machine&, std::span<const std::uint32_t> arguments) {
                            host_notes().push_back(arguments[0]);
                            return 0u;
                        }},
                   {.name = "",
                    .ordinal = 3,
                    .argument_count = 1,
                    .function = [](X86Machine&, std::span<const std::uint32_t> arguments) { return 2 * arguments[0]; }},
                   {.name = "host_verdict",
                    .function = [](X86Machine&, std::span<const std::uint32_t>) { return attach_verdict(); }},
               }) != 0;
}

// Returns an address the emulated code can call, unlike a pointer to a C++ function.
ModuleAddress test_resolver()
{
    X86Machine& machine = x86_process_machine();
    // The static makes the registration happen on the first call only; later calls reuse the same
    // handle.
    static const std::uint32_t resolver_host = machine.add_host_module(
        "resolver_host", {
                             {.name = "resolve",
                              .argument_count = 3,
                              .function = [](X86Machine& m, std::span<const std::uint32_t> a) -> std::uint32_t {
                                  // The first two words are addresses of strings in the machine's
                                  // memory, so they are copied out before being stored; the third
                                  // is the caller's value itself. An unreadable string is recorded
                                  // as "?" and then fails the test's comparison. The module is
                                  // looked up by name during the call, because its handle does not
                                  // exist yet when this lambda is handed over.
                                  resolver_offers().push_back(
                                      {m.read_c_string(a[0]).value_or("?"), m.read_c_string(a[1]).value_or("?"), a[2]});
                                  // host_note goes to the replacement; the ordinal import is left to the module.
                                  return resolver_offers().back().function == "host_note"
                                             ? m.host_proc(m.find_host_module("resolver_host"), "note")
                                             : 0;
                              }},
                             {.name = "note",
                              .argument_count = 1,
                              .function =
                                  [](X86Machine&, std::span<const std::uint32_t> a) {
                                      // Kept apart from host_notes(), so a test can tell which of
                                      // the two functions the fixture was linked to.
                                      replaced_notes().push_back(a[0]);
                                      return 0u;
                                  }},
                         });
    return machine.host_proc(resolver_host, "resolve");
}
