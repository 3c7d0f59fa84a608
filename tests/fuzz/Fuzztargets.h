#pragma once
// One fuzz target per reader of outside input. scripts/fuzz builds them into a libFuzzer
// program under the address and undefined-behaviour sanitizers and runs each by name; the
// test suite replays each target's stored corpus (tests/fuzz/corpus/<name>) as an
// ordinary test. A target must never crash, hang or leak, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace FuzzTargets {

using Target = void (*)(std::string_view data);

// Registers a target under its name (static initialisation); answers true.
bool Register(const char* name, Target target);
std::vector<std::string> Names();
// Runs the named target on the bytes with message boxes answered silently; false for an
// unknown name.
bool Run(const std::string& name, std::string_view data);
// The same, appending the text of every box the target showed.
bool Run(const std::string& name, std::string_view data, std::vector<std::string>& boxes);

// A file of this process's own scratch folder holding the bytes; the same name is reused,
// so each run of a target overwrites its input.
std::filesystem::path WriteInput(std::string_view data, const std::string& name);

}  // namespace FuzzTargets

#define TESSOR_FUZZ_TARGET(name)                                                          \
    static void FuzzTarget_##name(std::string_view data);                                 \
    [[maybe_unused]] static const bool fuzzTargetRegistered_##name =                      \
        FuzzTargets::Register(#name, FuzzTarget_##name);                                  \
    static void FuzzTarget_##name(std::string_view data)
