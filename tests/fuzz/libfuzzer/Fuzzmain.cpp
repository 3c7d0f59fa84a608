// The libFuzzer entry of scripts/fuzz: one program for every target, the target chosen by
// the TESSOR_FUZZ_TARGET environment variable.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../Fuzztargets.h"

namespace {
std::string target;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* name = std::getenv("TESSOR_FUZZ_TARGET");
    target = name ? name : "";
    bool known = false;
    for (const std::string& n : FuzzTargets::Names())
        known = known || n == target;
    if (!known) {
        std::fprintf(stderr, "TESSOR_FUZZ_TARGET must name one of:");
        for (const std::string& n : FuzzTargets::Names())
            std::fprintf(stderr, " %s", n.c_str());
        std::fprintf(stderr, "\n");
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    FuzzTargets::Run(target, std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
