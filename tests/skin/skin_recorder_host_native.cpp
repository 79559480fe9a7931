/*
 * Registers record_call as a native function that passes each engine call on to
 * record_engine_call; the static keeps the first outcome, failure included, for later calls.
 */
#include "tests/skin/skin_recorder_host.h"

namespace {

ModuleWord NATIVE_HOST_CALL record_call(std::uint32_t which, std::uint32_t count, ModuleAddress words)
{
    return record_engine_call(module_machine(), which, count, words);
}

}  // namespace

bool register_skin_recorder()
{
    static const bool registered =
        module_machine().add_host_module(
            "skin_recorder.dll",
            {{.name = "record_call", .ordinal = 0, .function = native_function_address(&record_call)}}) != 0;
    return registered;
}
