#pragma once
// The host module "skin_recorder.dll" that the recording engine
// (fixtures/recording_engine.c) hands every call to: record_call(which, count,
// address of `count` words), registered on the module machine.

#include <cstdint>

#include "common/module/module_machine.h"

// What the test does with each call; defined by the test.
ModuleWord record_engine_call(ModuleMachine& machine, std::uint32_t which, std::uint32_t count, ModuleAddress words);

// Registers the module on the module machine once; false when it cannot be.
bool register_skin_recorder();
