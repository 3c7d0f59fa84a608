// Every stored fuzz input runs through its target as an ordinary test: what fuzzing once
// found (and the seeds it starts from) must keep passing without a fault.
#include "Fuzztargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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

std::string StoredInput(const std::string& target, const std::string& name)
{
    std::ifstream in(CorpusRoot / target / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A target whose input stops at the format (or finds no shot) tests nothing of the reader
// behind it: the seeds that hold records get through to storing them, without a box about
// the format or the shots.
TEST(ObservationSeeds, ReachTheRecords)
{
    const std::pair<const char*, const char*> seeds[] = {
        {"obs_obrl", "records"},           {"obs_obrl", "usbl"},
        {"obs_obrl", "line_point"},        {"obs_obrl", "pinger_positions"},
        {"obs_trackpoint_range", "records"}, {"obs_trackpoint_bearing", "records"},
        {"obs_trackpoint_xy", "records"},  {"obs_sps21", "records"},
        {"obs_user_multi", "usbl"},
    };
    for (const auto& [target, seed] : seeds) {
        SCOPED_TRACE(std::string(target) + "/" + seed);
        const std::string bytes = StoredInput(target, seed);
        ASSERT_FALSE(bytes.empty());
        std::vector<std::string> boxes;
        ASSERT_TRUE(FuzzTargets::Run(target, bytes, boxes));
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
}

// A corpus folder without its target would be replayed by nothing.
TEST(CorpusFolders, EachNamesATarget)
{
    const std::vector<std::string> names = FuzzTargets::Names();
    for (const fs::directory_entry& entry : fs::directory_iterator(CorpusRoot))
        EXPECT_NE(std::find(names.begin(), names.end(), entry.path().filename().string()), names.end())
            << entry.path();
}

}  // namespace
