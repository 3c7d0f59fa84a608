/*
 * Builds a test project database in a temporary folder and keeps the matching in-memory sources
 * and receivers beside it, for observation list tests. SetUp must run its steps in order:
 * parameters and the two observation formats first, then the sources, then a DBManager that writes
 * two file records and gets their ids. The receivers are built only after that, because they and
 * their observations carry those ids, and then they are written. Tests choose receivers with
 * Select and read back what the database holds with StoredStatuses, which leaves the in-memory
 * receivers as they are.
 */
#pragma once
// A small project database for the observation list: three sources, a receiver whose
// observations are in memory (format 0, no aux values), one whose observations are only
// stored (format 1, two aux values), and one that is not listed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/Dbmanager.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace ObsListTesting {

inline FB_struct MakeObservation(int fileId, char type, ObservationStatus status, double time)
{
    FB_struct fb;
    fb.file_id = fileId;
    fb.type = type;
    fb.status = status;
    fb.day = 201;
    fb.time = time;
    fb.observed = 1000.0 + time;
    fb.SD = 2.0;
    fb.r_line_name = "5000.00";
    fb.r_id_name = "1001.00";
    fb.Tindex = 1;
    return fb;
}

// s must be a valid index into sources, because the vector is indexed without a check. The name is
// built from the text that SetSourceLineText and SetSourcePointText have just stored, so it
// follows their formatting, for example S<line>/<point>.
inline void PointAtSource(FB_struct& fb, const std::vector<source_struct>& sources, int s)
{
    fb.s_idx = s;
    SetSourceLineText(fb, sources[static_cast<std::size_t>(s)].linenum);
    SetSourcePointText(fb, sources[static_cast<std::size_t>(s)].num);
    fb.name = "S" + fb.s_line_name.str() + "/" + fb.s_id_name.str();
}

class ObsListFixture : public ::testing::Test {
protected:
    // The database goes in dir/db and the output folder in dir/out, so each test starts from an
    // empty tree.
    TestSupport::TempDir dir;
    // Records the message boxes raised while the fixture is alive, instead of showing them.
    TestSupport::ScopedRecordingMessageService boxes;
    tessor_parms_struct parms;
    std::vector<source_struct> sources;
    std::vector<receiver_struct> receivers;
    // Both ids stay 0 until WriteFileAttributes fills them in SetUp.
    int fileId = 0;
    int rxFileId = 0;

    void SetUp() override
    {
        parms.Db_Folder = (dir / "db").string();
        parms.Project_Name = "survey";
        parms.Start_Year = 2023;
        parms.Output_Folder = (dir / "out").string();
        // The output folder is created before any DBManager is built on these parameters.
        std::filesystem::create_directories(parms.Output_Folder);
        // The default format becomes index 0, with no aux values. The second becomes index 1, with
        // aux columns Gain and Temp. Observations choose a format through format_idx.
        fbformat_struct plain;
        fbformat_struct withAux;
        withAux.Idx = 1;
        withAux.Has_Aux1 = true;
        withAux.Aux1_Name = "Gain";
        withAux.Has_Aux2 = true;
        withAux.Aux2_Name = "Temp";
        parms.Fb_Formats = {plain, withAux};

        // One source line is negative. The sources lie 10.25 m apart in easting and 5 m apart in
        // northing, at times 0, 100 and 200.
        const double lines[3] = {1020.0, -15.0, 1030.0};
        for (int s = 0; s < 3; ++s) {
            source_struct src;
            src.linenum = lines[s];
            src.num = 100.0 + s;
            src.E = 500000.0 + 10.25 * s;
            src.N = 6200000.0 + 5.0 * s;
            src.day = 201;
            src.time = 100.0 * s;
            sources.push_back(src);
        }

        DBManager m(parms);
        // ASSERT ends SetUp at once if the database could not be opened, so no later step runs on
        // a broken manager.
        ASSERT_FALSE(m.HasErrors());
        file_attributes_struct rx;
        rx.type = 1;
        rx.path = "/in/rx.sps";
        file_attributes_struct obs;
        obs.type = 2;
        obs.path = "/in/obs.txt";
        std::vector<file_attributes_struct> files = {rx, obs};
        // WriteFileAttributes writes ids back into the vector elements. The receiver file goes
        // first, so files[0] gives rxFileId and files[1] gives fileId.
        ASSERT_TRUE(m.WriteFileAttributes(files));
        rxFileId = files[0].id;
        fileId = files[1].id;

        // MakeReceiver reads rxFileId, so receivers can only be made after the file ids exist.
        receivers.push_back(MakeReceiver(1, "T1"));
        {
            auto& fbs = receivers[0].fbs;
            FB_struct a = MakeObservation(fileId, 'T', ObservationStatus::Good, 10.0);  // good pick, source 0
            PointAtSource(a, sources, 0);
            a.resid = 4.0;
            FB_struct b = MakeObservation(fileId, 'T', ObservationStatus::Good, 20.0);  // good pick, source 1
            PointAtSource(b, sources, 1);
            b.resid = -5.0;
            FB_struct c = MakeObservation(fileId, 'H', ObservationStatus::NotUsed, 30.0);  // range-gated, not used
            PointAtSource(c, sources, 2);
            c.range_gated = true;
            FB_struct d = MakeObservation(fileId, 'E', ObservationStatus::Good, 40.0);  // position observation
            d.has_position = true;
            d.E = 500123.44;
            d.N = 6200456.56;
            FB_struct e = MakeObservation(fileId, 'L', ObservationStatus::NotUsed, 50.0);  // not used
            PointAtSource(e, sources, 2);
            // This observation has a source line text but no PointAtSource call, and its s_idx of
            // 7 lies outside the three sources.
            FB_struct f = MakeObservation(fileId, 'B', ObservationStatus::AutoRej, 60.0);  // no own position, no source
            f.s_line_name = "A12";
            f.s_idx = 7;
            FB_struct g = MakeObservation(fileId, 'E', ObservationStatus::Good, 70.0);  // range-gated position
            g.has_position = true;
            g.range_gated = true;
            fbs = {a, b, c, d, e, f, g};
        }
        receivers.push_back(MakeReceiver(2, "T2"));
        {
            FB_struct a = MakeObservation(fileId, 'T', ObservationStatus::Good, 15.0);
            PointAtSource(a, sources, 2);
            // format_idx 1 ties the aux1/aux2 values to the Gain/Temp format.
            a.format_idx = 1;
            a.aux1 = 1.5;
            a.aux2 = -0.25;
            FB_struct b = MakeObservation(fileId, 'H', ObservationStatus::AutoWt, 25.0);
            PointAtSource(b, sources, 0);
            b.format_idx = 1;
            b.aux1 = 12;
            b.aux2 = 3e-5;
            receivers[1].fbs = {a, b};
        }
        receivers.push_back(MakeReceiver(3, "T3"));
        receivers[2].fbs = {MakeObservation(fileId, 'T', ObservationStatus::Good, 5.0)};
        receivers[2].fbs[0].format_idx = 0;
        // On failure, the first database error is printed, or nothing if there is none.
        ASSERT_TRUE(m.WriteReceivers(receivers, true, true)) << (m.Errors.empty() ? "" : m.Errors[0]);
        // Renumbering runs on every receiver after the write.
        for (receiver_struct& r : receivers)
            RenumberObservations(r);
        // The second receiver's observations are stored only.
        ClearReceiverObservations(receivers[1]);
    }

    // The point number is 1000 plus point, so point 2 gives receiver 5000/1002. rxFileId must
    // already be set, or the receiver refers to file 0.
    receiver_struct MakeReceiver(int point, const std::string& label)
    {
        receiver_struct r;
        r.file_id = rxFileId;
        r.linenum = 5000.0;
        r.num = 1000.0 + point;
        r.sps_index = 1;
        r.label = label;
        return r;
    }

    // Clears every selection first, so only the listed indexes stay selected. Each index must be
    // valid for receivers, because none is checked.
    void Select(std::initializer_list<int> listed)
    {
        for (receiver_struct& r : receivers)
            r.selected = false;
        for (int k : listed)
            receivers[static_cast<std::size_t>(k)].selected = true;
    }

    // The stored statuses of a receiver, in time order.
    std::vector<ObservationStatus> StoredStatuses(int k)
    {
        // The read goes into a copy, through a fresh manager, so the fixture's receiver keeps its
        // in-memory observations. For receiver 1 those are the cleared ones. EXPECT is used
        // instead of ASSERT because the function returns a value.
        receiver_struct copy = receivers[static_cast<std::size_t>(k)];
        DBManager m(parms);
        EXPECT_TRUE(m.ReadFBs(copy));
        std::vector<ObservationStatus> statuses;
        for (const FB_struct& fb : copy.fbs)
            statuses.push_back(fb.status);
        return statuses;
    }
};

}  // namespace ObsListTesting
