/*
 * Registers record_call on the x86 process machine with three argument words, which a lambda hands
 * to record_engine_call one by one; the static keeps the first outcome, failure included, for
 * later calls.
 */
#include "platform/x86/x86_machine.h"
#include "tests/skin/skin_recorder_host.h"

bool register_skin_recorder()
{
    static const bool registered =
        x86_process_machine().add_host_module(
            "skin_recorder.dll", {{.name = "record_call",
                                   .argument_count = 3,
                                   .function = [](X86Machine& machine, std::span<const std::uint32_t> arguments) {
                                       return record_engine_call(machine, arguments[0], arguments[1], arguments[2]);
                                   }}}) != 0;
    return registered;
}
