/*
 * Checks that observations still reach their own shots after the shot list has been re-sorted,
 * saved again and reopened. Each observation stores its shot in two ways: as a position (s_idx) in
 * the time-ordered list, and as the shot's line, point and index text plus its day and time. After
 * the line-and-point sort, the stored positions point at other shots. ReadFBs only finds the right
 * shots once SetSourceList has handed it the reopened list, so that call must come before the
 * second ReadFBs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "database/Dbmanager.h"
#include "framework/utils/Stringutils.h"
#include "model/Recordsearch.h"
#include "support/Testutils.h"

namespace {

source_struct Shot(double line, double point, int index, int day, double time)
{
    source_struct s;
    s.linenum = line;
    s.num = point;
    s.sps_index = index;
    s.day = day;
    s.time = time;
    s.E = 500000 + point;
    s.N = 6000000 + line;
    return s;
}

// These five fields tell every test shot apart: the two point-9 shots differ by index, and the two
// point-8 index-1 shots differ by day and time.
auto Identity(const source_struct& s) { return std::make_tuple(s.linenum, s.num, s.sps_index, s.day, s.time); }

// The shot an observation was matched with, as it records it.
auto ShotOf(const FB_struct& fb)
{
    // Each text field is parsed back with -1 passed as the fallback.
    return std::make_tuple(Utils::StrToFloatDot(fb.s_line_name.str(), -1), Utils::StrToFloatDot(fb.s_id_name.str(), -1),
                           Utils::StrToIntDefault(fb.s_index_name.str(), -1), fb.day, fb.time);
}

TEST(DBManagerSources, ObservationsPointAtTheirShotsAfterTheSourcesWereReSortedSavedAndReopened)
{
    TestSupport::TempDir dir;
    tessor_parms_struct parms;
    parms.Db_Folder = (dir / "db").string();
    parms.Project_Name = "survey";
    parms.Start_Year = 2023;

    // Time order, with a re-shot of the same point (another index, later) and a point
    // shot twice with the same index.
    std::vector<source_struct> sources = {Shot(1002, 7, 1, 100, 10), Shot(1001, 9, 1, 100, 20),
                                          Shot(1001, 8, 1, 100, 30), Shot(1001, 9, 2, 101, 5),
                                          Shot(1001, 8, 1, 101, 40)};
    receiver_struct receiver;
    receiver.linenum = 2001;
    receiver.num = 101;
    receiver.sps_index = 1;
    // s_idx = k is the shot's position in time order, and observed = 700 + k names the observation
    // in failure messages.
    for (int k = 0; k < static_cast<int>(sources.size()); ++k) {
        FB_struct fb;
        fb.type = 'T';
        fb.observed = 700 + k;
        fb.s_idx = k;
        fb.day = sources[k].day;
        fb.time = sources[k].time;
        SetSourceLineText(fb, sources[k].linenum);
        SetSourcePointText(fb, sources[k].num);
        SetSourceIndexText(fb, sources[k].sps_index);
        receiver.fbs.push_back(fb);
    }
    {
        DBManager m(parms);
        std::vector<file_attributes_struct> files(2);
        files[0].type = 0;
        files[0].path = "/in/shots.s01";
        files[1].type = 2;
        files[1].path = "/in/picks.txt";
        ASSERT_TRUE(m.WriteFileAttributes(files));
        // The ids are read only after WriteFileAttributes has filled them in.
        for (source_struct& s : sources) s.file_id = files[0].id;
        receiver.file_id = files[1].id;
        for (FB_struct& fb : receiver.fbs) fb.file_id = files[1].id;
        ASSERT_TRUE(m.WriteSources(sources));
        ASSERT_TRUE(m.WriteReceiverFull(receiver));
    }

    // Another matching mode sorts the sources by line and point, and they are saved so.
    std::stable_sort(sources.begin(), sources.end(), SourceLinePointLess);
    {
        DBManager m(parms);
        ASSERT_TRUE(m.WriteSources(sources));
    }

    DBManager m(parms);
    std::vector<source_struct> reopened;
    ASSERT_TRUE(m.ReadSources(reopened));
    ASSERT_EQ(reopened.size(), sources.size());
    std::vector<receiver_struct> receivers;
    ASSERT_TRUE(m.ReadReceivers(receivers, false, false));
    ASSERT_EQ(receivers.size(), 1u);

    // Without the source list the stored positions name other shots.
    ASSERT_TRUE(m.ReadFBs(receivers[0]));
    int wrong = 0;
    for (const FB_struct& fb : receivers[0].fbs)
        wrong += Identity(reopened[static_cast<std::size_t>(fb.s_idx)]) != ShotOf(fb);
    EXPECT_GT(wrong, 0);

    m.SetSourceList(&reopened);
    ASSERT_TRUE(m.ReadFBs(receivers[0]));
    ASSERT_EQ(receivers[0].fbs.size(), 5u);
    for (const FB_struct& fb : receivers[0].fbs) {
        // Checked before the value is used as an index into reopened.
        ASSERT_GE(fb.s_idx, 0);
        const source_struct& shot = reopened[static_cast<std::size_t>(fb.s_idx)];
        EXPECT_EQ(Identity(shot), ShotOf(fb)) << "observation " << fb.observed;
    }
}

}  // namespace
