#pragma once
// A project database in a temporary folder with receivers written to it, as the main
// window holds them after reading the database (no observations in memory).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compute/Indexmanager.h"
#include "database/Dbmanager.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace TestSupport {

class IndexFixture : public ::testing::Test {
protected:
    TempDir dir;
    tessor_parms_struct parms;
    std::unique_ptr<DBManager> db;
    std::int32_t fileId = 0;
    ScopedRecordingMessageService messages;

    // The project these receivers belong to, as a window opens it.
    std::string ProjectFile() const { return (dir / "survey.fbp").string(); }

    void SetUp() override
    {
        parms.Db_Folder = (dir / "db").string();
        parms.Project_Name = "survey";
        parms.Start_Year = 2023;
        db = std::make_unique<DBManager>(parms);
        ASSERT_TRUE(db->IsOpen());
        file_attributes_struct file;
        file.type = 2;
        file.path = "/in/obs.txt";
        ASSERT_TRUE(db->WriteFileAttribute(file));
        fileId = file.id;
    }

    // `observed` carries the observation's original position, so that tests can follow
    // observations through splits and merges.
    FB_struct Obs(std::int32_t day, double time, char type = 'T', ObservationStatus status = ObservationStatus::Good,
                  bool rangeGated = false)
    {
        FB_struct fb;
        fb.file_id = fileId;
        fb.day = day;
        fb.time = time;
        fb.type = type;
        fb.status = status;
        fb.range_gated = rangeGated;
        return fb;
    }

    // n observations one minute apart from day 200 00:00.
    std::vector<FB_struct> Minutes(std::int32_t n)
    {
        std::vector<FB_struct> fbs;
        for (std::int32_t i = 0; i < n; ++i)
            fbs.push_back(Obs(200, 60.0 * i));
        return fbs;
    }

    receiver_struct Receiver(double line, double point, std::int32_t index, std::vector<FB_struct> fbs)
    {
        receiver_struct r;
        r.file_id = fileId;
        r.linenum = line;
        r.num = point;
        r.sps_index = index;
        r.label = "T" + std::to_string(static_cast<int>(point)) + "-" + std::to_string(index);
        r.status = ReceiverStatus::Solved;
        r.solved = true;
        r.compute.solve = false;
        r.compute.E = 500000 + point;
        for (std::size_t i = 0; i < fbs.size(); ++i)
            fbs[i].observed = static_cast<double>(i);
        r.fbs = std::move(fbs);
        return r;
    }

    // Writes them with their observations and movement rows, then drops the observations
    // from memory.
    void Store(std::vector<receiver_struct>& receivers)
    {
        ASSERT_TRUE(db->WriteReceivers(receivers, true, true)) << db->GetAllMessages().front();
        for (receiver_struct& r : receivers) {
            r.fbs.clear();
            r.rmd.data.clear();
            r.rmd.fb_idx.clear();
        }
    }

    bool Exists(double line, double point, std::int32_t index)
    {
        return db->GetDatabase()->Receiver->HasRows(DB::ReceiverFilter(line, point, index));
    }

    // What the database holds under the key; fails the test when there is no such row.
    receiver_struct Stored(double line, double point, std::int32_t index)
    {
        receiver_struct r;
        r.linenum = line;
        r.num = point;
        r.sps_index = index;
        EXPECT_TRUE(db->ReadReceiver(r, false, true) && ReadReceiverObservations(r, *db))
            << line << " " << point << " " << index;
        return r;
    }

    // The original positions of the observations stored under the key.
    std::vector<double> Observed(double line, double point, std::int32_t index)
    {
        std::vector<double> values;
        for (const FB_struct& fb : Stored(line, point, index).fbs)
            values.push_back(fb.observed);
        return values;
    }

    int Count(const std::string& table)
    {
        return db->GetDatabase()->GetConnection()->ExecuteScalar("select count(*) from " + table);
    }

    static std::vector<double> Range(int first, int last)
    {
        std::vector<double> values;
        for (int i = first; i <= last; ++i)
            values.push_back(i);
        return values;
    }
};

}  // namespace TestSupport
