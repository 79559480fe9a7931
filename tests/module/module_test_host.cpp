// The tests' host modules on the module machine: stdcall exports, as the
// fixtures' imports declare them.
#include <span>

#include "tests/module/module_fixture.h"

namespace {

using Words = std::span<const ModuleWord>;
using U32 = std::uint32_t;

U32 low_word(ModuleWord word) { return static_cast<U32>(word); }

ModuleWord host_note(ModuleMachine&, Words words)
{
    host_notes().push_back(low_word(words[0]));
    return 0;
}

ModuleWord host_twice(ModuleMachine&, Words words) { return 2 * low_word(words[0]); }

ModuleWord host_verdict(ModuleMachine&, Words) { return attach_verdict(); }

ModuleWord replacement_note(ModuleMachine&, Words words)
{
    replaced_notes().push_back(low_word(words[0]));
    return 0;
}

// host_note goes to the replacement; the ordinal import is left to the module.
ModuleWord resolve(ModuleMachine& machine, Words words)
{
    resolver_offers().push_back(
        {machine.read_c_string(words[0]).value_or("?"), machine.read_c_string(words[1]).value_or("?"), words[2]});
    return resolver_offers().back().function == "host_note"
               ? machine.host_proc(machine.find_host_module("resolver_host"), "note")
               : 0;
}

}  // namespace

bool register_test_host()
{
    ModuleHostExport twice = stdcall_host_export<host_twice, U32>("");
    twice.ordinal = 3;
    return module_machine().add_host_module("test_host.dll", {
                                                                 stdcall_host_export<host_note, U32>("host_note"),
                                                                 twice,
                                                                 stdcall_host_export<host_verdict>("host_verdict"),
                                                             }) != 0;
}

ModuleAddress test_resolver()
{
    ModuleMachine& machine = module_machine();
    static const ModuleAddress resolver_host = machine.add_host_module(
        "resolver_host", {
                             stdcall_host_export<resolve, ModuleAddress, ModuleAddress, ModuleWord>("resolve"),
                             stdcall_host_export<replacement_note, U32>("note"),
                         });
    return machine.host_proc(resolver_host, "resolve");
}
