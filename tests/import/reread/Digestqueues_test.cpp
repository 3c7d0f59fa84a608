// The rows waiting by digest against a plain model of them: every digest's rows come out in
// the order they went in, whatever was taken, grown or sifted out between.
#include "import/reread/Digestqueues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using Reread::DigestQueues;

struct Case {
    const char* name;
    int digests;  // distinct digests drawn from: few make long queues, many make a full table
    int steps;
};

// A failing case names itself in the test's output.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name << " (" << c.digests << " digests, " << c.steps << " steps)";
}

class DigestQueuesAgainstAModel : public ::testing::TestWithParam<Case> {};

TEST_P(DigestQueuesAgainstAModel, GiveEachDigestsRowsInOrder)
{
    const Case c = GetParam();
    std::mt19937_64 random(static_cast<std::uint64_t>(c.digests) * 7919 + static_cast<std::uint64_t>(c.steps));
    DigestQueues<int> queues;
    std::map<std::uint64_t, std::deque<int>> model;
    std::size_t rows = 0;
    int next = 0;
    // Digests with equal low bits as well, which meet in the table.
    const auto draw = [&] {
        const std::uint64_t k = random() % static_cast<std::uint64_t>(c.digests);
        return k % 3 == 0 ? k << 40 : k * 0x9e3779b97f4a7c15ULL;
    };
    for (int step = 0; step < c.steps; ++step) {
        const int what = static_cast<int>(random() % 100);
        const std::uint64_t digest = draw();
        if (what < 55) {
            queues.PushBack(digest, next);
            model[digest].push_back(next++);
            ++rows;
        } else if (what < 90) {
            const std::optional<int> got = queues.PopFront(digest);
            std::deque<int>& expected = model[digest];
            ASSERT_EQ(got.has_value(), !expected.empty()) << "step " << step;
            if (got) {
                ASSERT_EQ(*got, expected.front()) << "step " << step;
                expected.pop_front();
                --rows;
            }
        } else if (what < 99) {
            const std::vector<int> got = queues.PopAll(digest);
            std::deque<int>& expected = model[digest];
            ASSERT_EQ(got, std::vector<int>(expected.begin(), expected.end())) << "step " << step;
            rows -= expected.size();
            expected.clear();
        } else {
            // Every row whose number ends in the drawn figure sifted out.
            const int figure = static_cast<int>(random() % 10);
            queues.EraseIf([&](int row) { return row % 10 == figure; });
            for (auto& [d, queue] : model) {
                const auto gone = std::remove_if(queue.begin(), queue.end(), [&](int row) { return row % 10 == figure; });
                rows -= static_cast<std::size_t>(queue.end() - gone);
                queue.erase(gone, queue.end());
            }
        }
        ASSERT_EQ(queues.size(), rows) << "step " << step;
    }
    std::map<std::uint64_t, std::vector<int>> seen;
    queues.ForEach([&](std::uint64_t digest, int row) { seen[digest].push_back(row); });
    for (const auto& [digest, queue] : model)
        if (!queue.empty())
            EXPECT_EQ(seen[digest], std::vector<int>(queue.begin(), queue.end())) << digest;
    std::size_t seenRows = 0;
    for (const auto& [digest, got] : seen)
        seenRows += got.size();
    EXPECT_EQ(seenRows, rows);
    queues.Release();
    EXPECT_TRUE(queues.empty());
    EXPECT_FALSE(queues.PopFront(draw()));
}

INSTANTIATE_TEST_SUITE_P(Digests, DigestQueuesAgainstAModel,
                         ::testing::Values(Case{"Few", 5, 4000}, Case{"Some", 200, 20000},
                                           Case{"Many", 50000, 60000}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
