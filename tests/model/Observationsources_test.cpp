#include "model/Observationsources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "framework/utils/Datetimeutils.h"
#include "model/Recordsearch.h"

namespace {

source_struct Shot(int id, double line, double point, int index, int day, double time)
{
    source_struct s;
    s.id = id;
    s.linenum = line;
    s.num = point;
    s.sps_index = index;
    s.day = day;
    s.time = time;
    return s;
}

// An observation matched to sources[k] as the readers leave it: the shot's texts, and its
// day and time when matched by time (the formatted reader keeps the record's own time).
FB_struct MatchedTo(const std::vector<source_struct>& sources, int k, bool recordTime = false)
{
    FB_struct fb;
    fb.type = 'T';
    fb.s_idx = k;
    SetSourceLineText(fb, sources[k].linenum);
    SetSourcePointText(fb, sources[k].num);
    SetSourceIndexText(fb, sources[k].sps_index);
    fb.day = recordTime ? 0 : sources[k].day;
    fb.time = recordTime ? 0.0 : sources[k].time;
    return fb;
}

int IdOf(const std::vector<source_struct>& sources, int position)
{
    return position < 0 ? -1 : sources[static_cast<std::size_t>(position)].id;
}

class ObservationSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Re-shots: the same line and point again, once with the same index at another time,
        // once with index 2; and a point with two decimals.
        sources = {Shot(1, 1001, 10, 1, 100, 3600), Shot(2, 1001, 11, 1, 100, 3610), Shot(3, 1001, 10, 1, 101, 50),
                   Shot(4, 1001, 10, 2, 101, 60),    Shot(5, 1002, 1.25, 1, 100, 3610), Shot(6, 1000, 99, 1, 99, 1)};
    }

    std::vector<source_struct> sources;
};

TEST_F(ObservationSources, EveryObservationFollowsItsShotThroughReSorts)
{
    receiver_struct r;
    for (int k = 0; k < static_cast<int>(sources.size()); ++k) r.fbs.push_back(MatchedTo(sources, k));
    r.fbs.push_back(MatchedTo(sources, 3, true));  // a record's own time, matched by line and point
    std::vector<int> shot;
    for (const FB_struct& fb : r.fbs) shot.push_back(IdOf(sources, fb.s_idx));
    std::vector<receiver_struct> receivers{r};

    const std::vector<bool (*)(const source_struct&, const source_struct&)> orders = {
        SourceTimeLess, SourceLinePointLess, SourceTimeAndPointLess, SourceLinePointIndexLess};
    std::mt19937 random(7);
    for (int round = 0; round < 8; ++round) {
        if (round < 4)
            std::stable_sort(sources.begin(), sources.end(), orders[static_cast<std::size_t>(round)]);
        else
            std::shuffle(sources.begin(), sources.end(), random);
        EXPECT_EQ(ResolveObservationSources(receivers, sources), 0);
        for (std::size_t i = 0; i < shot.size(); ++i)
            EXPECT_EQ(IdOf(sources, receivers[0].fbs[i].s_idx), shot[i]) << "round " << round << " observation " << i;
    }
}

TEST_F(ObservationSources, AShotThatIsGoneLeavesNoPosition)
{
    std::vector<FB_struct> fbs = {MatchedTo(sources, 1), MatchedTo(sources, 2)};
    sources.erase(sources.begin() + 1);
    EXPECT_EQ(ResolveObservationSources(fbs, ObservationSourceIndex(sources)), 1);
    EXPECT_EQ(fbs[0].s_idx, -1);
    EXPECT_EQ(IdOf(sources, fbs[1].s_idx), 3);
}

TEST_F(ObservationSources, ObservationsWithoutASourceAreLeftAlone)
{
    FB_struct easting;
    easting.type = 'E';
    easting.s_idx = 3;
    FB_struct own;  // a pinger position of its own, never matched
    own.type = 'L';
    own.has_position = true;
    std::vector<FB_struct> fbs = {easting, own};
    EXPECT_EQ(ResolveObservationSources(fbs, ObservationSourceIndex(sources)), 0);
    EXPECT_EQ(fbs[0].s_idx, 3);
    EXPECT_EQ(fbs[1].s_idx, -1);
}

TEST_F(ObservationSources, RowsWithoutSourceTextsAreFoundByTime)
{
    FB_struct fb;
    fb.type = 'T';
    fb.s_idx = 0;
    fb.day = 101;
    fb.time = 60;
    std::vector<FB_struct> fbs = {fb};
    ResolveObservationSources(fbs, ObservationSourceIndex(sources));
    EXPECT_EQ(IdOf(sources, fbs[0].s_idx), 4);
}

// A shot without a time of day (its clock was out of range) takes no part in matching by
// time: a row without source texts and without a time finds no shot, not that one.
TEST_F(ObservationSources, AShotWithoutATimeOfDayIsNotFoundByTime)
{
    sources.push_back(Shot(7, 1003, 5, 1, 101, Utils::NoTimeOfDay));
    FB_struct fb;
    fb.type = 'T';
    fb.s_idx = 0;
    fb.day = 101;
    fb.time = Utils::NoTimeOfDay;
    std::vector<FB_struct> fbs = {fb};
    ResolveObservationSources(fbs, ObservationSourceIndex(sources));
    EXPECT_EQ(fbs[0].s_idx, -1);

    std::stable_sort(sources.begin(), sources.end(), SourceTimeLess);
    source_struct key;
    key.day = 101;
    key.time = Utils::NoTimeOfDay;
    EXPECT_EQ(FindSourceByTime(sources, key), -1);
    key.linenum = 1003;
    key.num = 5;
    std::stable_sort(sources.begin(), sources.end(), SourceTimeAndPointLess);
    EXPECT_EQ(FindSourceByTimeAndPoint(sources, key), -1);
    // By line and point it is found.
    std::stable_sort(sources.begin(), sources.end(), SourceLinePointLess);
    EXPECT_GE(FindSourceByLinePoint(sources, key), 0);
}

TEST_F(ObservationSources, AmongEqualKeysTheNamedShotIsKept)
{
    std::vector<source_struct> twins = {Shot(1, 1001, 10, 1, 100, 5), Shot(2, 1001, 10, 1, 100, 5)};
    std::vector<FB_struct> fbs = {MatchedTo(twins, 1)};
    ResolveObservationSources(fbs, ObservationSourceIndex(twins));
    EXPECT_EQ(fbs[0].s_idx, 1);
}

// A re-shot point over the year's end: the row a read stored past the year's end (its day
// moved on by the year's length), or a leap year's last day read in a year of 365 days as
// the next year's first, finds its shot by day and time, though the row names the other.
TEST(ObservationSourcesOverTheYearsEnd, ARowsDayOfTheYearFindsItsShot)
{
    const struct Case {
        int year;
        int shotDay, rowDay;
    } cases[] = {{2023, 1, 366}, {2024, 1, 367}, {2023, 2, 367}, {2023, 366, 1}, {2024, 366, 366}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + " " + std::to_string(c.rowDay));
        const std::vector<source_struct> shots = {Shot(1, 1001, 10, 1, 300, 3600), Shot(2, 1001, 10, 1, c.shotDay, 3600)};
        FB_struct fb = MatchedTo(shots, 0);
        fb.day = c.rowDay;
        for (const bool byTime : {false, true}) {
            if (byTime) {
                fb.s_line_name.clear();
                fb.s_id_name.clear();
                fb.s_index_name.clear();
            }
            std::vector<FB_struct> fbs = {fb};
            ResolveObservationSources(fbs, ObservationSourceIndex(shots, c.year));
            EXPECT_EQ(IdOf(shots, fbs[0].s_idx), 2) << byTime;
        }
    }
}

TEST(ObservationSourceRemap, PositionsFollowThePermutation)
{
    receiver_struct r;
    for (int s : {0, 2, -1, 5}) {
        FB_struct fb;
        fb.s_idx = s;
        r.fbs.push_back(fb);
    }
    std::vector<receiver_struct> receivers{r};
    RemapObservationSources(receivers, {2, 0, 1});
    EXPECT_EQ(receivers[0].fbs[0].s_idx, 2);
    EXPECT_EQ(receivers[0].fbs[1].s_idx, 1);
    EXPECT_EQ(receivers[0].fbs[2].s_idx, -1);
    EXPECT_EQ(receivers[0].fbs[3].s_idx, -1);
}

}  // namespace
