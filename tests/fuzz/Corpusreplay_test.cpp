// Every stored fuzz input runs through its target as an ordinary test: what fuzzing once
// found (and the seeds it starts from) must keep passing without a fault.
#include "Fuzztargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path CorpusRoot = TESSOR_FUZZ_CORPUS_DIR;

class CorpusReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusReplay, EveryStoredInputIsReadWithoutFault)
{
    const fs::path folder = CorpusRoot / GetParam();
    ASSERT_TRUE(fs::is_directory(folder)) << "no stored corpus for " << GetParam();
    int inputs = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(FuzzTargets::Run(GetParam(), bytes));
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, ::testing::ValuesIn(FuzzTargets::Names()),
                         [](const auto& info) { return info.param; });

// A corpus folder without its target would be replayed by nothing.
TEST(CorpusFolders, EachNamesATarget)
{
    const std::vector<std::string> names = FuzzTargets::Names();
    for (const fs::directory_entry& entry : fs::directory_iterator(CorpusRoot))
        EXPECT_NE(std::find(names.begin(), names.end(), entry.path().filename().string()), names.end())
            << entry.path();
}

}  // namespace
