// The tests' host modules in the process itself: real functions with the
// calling convention the fixtures' imports expect.
#include "tests/module/module_fixture.h"

namespace {

std::uint32_t NATIVE_HOST_CALL host_note(std::uint32_t value)
{
    host_notes().push_back(value);
    return 0;
}

std::uint32_t NATIVE_HOST_CALL host_twice(std::uint32_t value) { return 2 * value; }

std::uint32_t NATIVE_HOST_CALL host_verdict() { return attach_verdict(); }

std::uint32_t NATIVE_HOST_CALL replacement_note(std::uint32_t value)
{
    replaced_notes().push_back(value);
    return 0;
}

// host_note goes to the replacement; the ordinal import is left to the module.
NativeAddress NATIVE_HOST_CALL resolve(const char* library, const char* function, ModuleWord value)
{
    resolver_offers().push_back({library, function, value});
    return resolver_offers().back().function == "host_note" ? native_function_address(&replacement_note) : 0;
}

}  // namespace

bool register_test_host()
{
    return module_machine().add_host_module(
               "test_host.dll", {
                                    {.name = "host_note", .function = native_function_address(&host_note)},
                                    {.name = "", .ordinal = 3, .function = native_function_address(&host_twice)},
                                    {.name = "host_verdict", .function = native_function_address(&host_verdict)},
                                }) != 0;
}

ModuleAddress test_resolver() { return native_function_address(&resolve); }
