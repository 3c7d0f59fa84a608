// A data import read again after a change gives what a fresh import of the same files gives:
// a year of another length, and a receiver whose observations changed after a run with
// movement detection.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

#include "database/Dbmanager.h"
#include "framework/utils/Stringutils.h"
#include "import/Importdriver.h"
#include "import/Importtestsupport.h"
#include "import/Projectdatabase.h"

namespace {

using namespace ImportTest;

// The shots: their days and times (hhmmss).
using Shots = std::vector<std::pair<int, std::string>>;

// A pick of a shot at receiver 1001/point; the shot gives it its day and time.
std::string Pick(const Shots& shots, int shot, int point, double value)
{
    const auto& [day, hhmmss] = shots.at(static_cast<std::size_t>(shot - 1));
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "5001,%d,%d,%s:%s:%s,1001,%d,1,T,%.2f,1010.0,5005.0\r\n", shot, day,
                  hhmmss.substr(0, 2).c_str(), hhmmss.substr(2, 2).c_str(), hhmmss.substr(4, 2).c_str(), point, value);
    return buffer;
}

class ObservationImport : public ProjectFixture {
protected:
    ObservationImport()
    {
        fbformat_struct format;
        format.Fieldtype = 1;
        format.Delimiter = ",";
        format.Format = "SsdhRrnTxIJ";
        parms.Fb_Formats.push_back(format);
        parms.has_receiver_positions = true;
        context.Pages.SDstList = {"shots.s"};
        // Shots found by line and point: the picks fall on any day.
        context.Pages.SourceMatchingTime = false;
        context.Pages.SourceMatchingID = true;
    }

    void WriteShots(const Shots& shots)
    {
        std::vector<Record> records;
        for (std::size_t i = 0; i < shots.size(); ++i) {
            char day[8];
            std::snprintf(day, sizeof day, "%3d", shots[i].first);
            records.push_back(SpsSource21("5001", std::to_string(i + 1), '1', day, shots[i].second));
        }
        TestSupport::WriteFile(dir / "src" / "shots.s", Lines(records, Sps21Header));
        ImportTest::AgeFiles(dir / "src");
    }

    void Write(const std::string& name, const std::string& text)
    {
        // A later modification time whatever the clock's resolution, still before the read.
        const auto path = dir / "data" / name;
        const auto before = std::filesystem::exists(path)
                                ? std::filesystem::last_write_time(path)
                                : std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        TestSupport::WriteFile(path, text);
        std::filesystem::last_write_time(path, before + std::chrono::seconds(5));
    }

    bool Import()
    {
        Compare();
        return LoadInputFiles(context, true, false, {});
    }

    // The lists as opening the project reads them.
    void Reopen()
    {
        state = ImportState();
        ASSERT_TRUE(ReadDatabase(context));
    }

    // A fresh project of the same files: its database made anew.
    void Fresh()
    {
        std::filesystem::remove_all(dir / "db");
        state = ImportState();
    }

    // What a run stores of each receiver to be solved: its observations as its read sorts
    // them, its result, and a day, a time and a split's start taken from its rows (its last
    // row, its third), as a run and a split take them from rows.
    void Run(const std::function<void(receiver_struct&)>& more = {})
    {
        DBManager manager(parms);
        std::vector<receiver_struct> receivers;
        ASSERT_TRUE(manager.ReadReceivers(receivers, false, false));
        for (receiver_struct& r : receivers) {
            if (!r.compute.solve)
                continue;
            ASSERT_TRUE(manager.ReadRunObservations(r));
            ASSERT_GE(r.fbs.size(), 5u);
            r.status = ReceiverStatus::Solved;
            r.compute.solve = false;
            r.day = r.fbs.back().day;
            r.time = r.fbs.back().time;
            r.split_day = r.fbs[4].day;
            r.split_time = r.fbs[4].time;
            if (more)
                more(r);
            ASSERT_TRUE(manager.WriteReceiverResults(r)) << Utils::JoinLines(manager.Errors);
            // The run works on the list the window holds.
            for (receiver_struct& listed : state.Transponders)
                if (listed.linenum == r.linenum && listed.num == r.num && listed.sps_index == r.sps_index) {
                    listed = r;
                    listed.fbs.clear();
                }
        }
        ASSERT_TRUE(manager.MarkSpsOutputWritten());
    }

    // What the comparison looks at: each receiver's own days and movement detection, and its
    // observations' days, by value.
    std::vector<std::string> Stored()
    {
        std::vector<std::string> rows;
        DBManager manager(parms);
        auto* connection = manager.GetDatabase()->GetConnection();
        for (const char* sql :
             {"select 'receiver', num, day, time, split_day, split_time, rmd_status, rmd_count from receiver",
              "select 'fb', r.num, f.type, f.day, f.time, f.observed from fb f join receiver r on r.id = f.receiver_id",
              "select 'rmd', r.num, (select count(*) from rmd_results m where m.receiver_id = r.id), (select count(*) "
              "from rmd_data m where m.receiver_id = r.id), (select count(*) from rmd_fb_idx m where m.receiver_id = "
              "r.id) from receiver r"})
            if (auto q = connection->Query(sql))
                do {
                    std::string row;
                    for (int column = 0; column < q->ColumnCount(); ++column)
                        row += q->GetText(column) + " ";
                    rows.push_back(row);
                } while (q->Next());
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The same of the list the window holds.
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> rows;
        for (const receiver_struct& r : state.Transponders)
            rows.push_back(std::to_string(r.num) + " " + std::to_string(r.day) + " " + std::to_string(r.split_day) +
                           " " + std::to_string(static_cast<int>(r.rmd_status)) + " " + std::to_string(r.rmd_count) +
                           " " + std::to_string(r.rmd.data.size() + r.rmd.fb_idx.size()));
        return rows;
    }

    bool OutputOutdated()
    {
        bool outdated = false;
        EXPECT_TRUE(DBManager(parms).ReadSpsOutputOutdated(outdated));
        return outdated;
    }
};

// A survey across the year end (days 364 and 365, then 1 and 2), run with one year, then
// with a year of another length, resumed with the list held or the project opened again:
// the rows and the receivers' own days are those a fresh run of the new year gives, and the
// list solves again what the database does. Out of a leap year its last day (366) reads as
// the next year's first, which reorders the rows: the receiver is solved again; and back in
// the leap year, the file tells its day 366 from the next year's first again, also where a
// run that dated the rows stopped before it read the file.
struct YearCase {
    const char* name;
    int first;
    int second;
    bool reopen;
    int lastDay = 365;  // of the shots before the year end
    int back = 0;       // a third year, changed to after the second's run; 0: none
    bool stopped = false;  // a run dated the rows for the third and stopped before its read
};

void PrintTo(const YearCase& c, std::ostream* os) { *os << c.name; }

class YearChange : public ObservationImport, public ::testing::WithParamInterface<YearCase> {};

TEST_P(YearChange, GivesTheStoredDaysThoseAFreshRunOfTheNewYearGives)
{
    const YearCase& c = GetParam();
    // 101 ends after the year end; 102 lies in the new year only.
    const Shots shots = {{c.lastDay - 1, "230000"}, {c.lastDay, "220000"}, {1, "010000"}, {2, "020000"}, {1, "030000"},
                         {1, "040000"},   {2, "050000"}};
    WriteShots(shots);
    Write("a.txt", Pick(shots, 1, 101, 100.5) + Pick(shots, 2, 101, 101.5) + Pick(shots, 3, 101, 102.5) +
                       Pick(shots, 4, 101, 103.5) + Pick(shots, 5, 102, 200.5) + Pick(shots, 6, 102, 201.5) +
                       Pick(shots, 7, 102, 202.5));
    context.Pages.XDstList = {{"a.txt", 1}};
    parms.Start_Year = c.first;
    ASSERT_TRUE(Import());
    Run();
    ASSERT_FALSE(OutputOutdated());

    for (const int year : {c.second, c.back}) {
        if (year == 0)
            continue;
        SCOPED_TRACE(year);
        parms.Start_Year = year;
        if (c.stopped && year == c.back) {
            DBManager stopped(parms);
            std::int32_t from = 0;
            std::vector<ReceiverDays> changed;
            ASSERT_TRUE(stopped.DateObservations(from, changed));
            Reopen();
        }
        if (c.reopen)
            Reopen();
        ASSERT_TRUE(Import());
        {
            std::vector<receiver_struct> stored;
            ASSERT_TRUE(DBManager(parms).ReadReceivers(stored, false, false));
            for (const receiver_struct& r : stored)
                for (const receiver_struct& listed : state.Transponders)
                    if (listed.num == r.num)
                        EXPECT_EQ(listed.compute.solve, r.compute.solve) << r.num;
        }
        // 101's day, written in SPS files, is the second of the new year's.
        EXPECT_TRUE(OutputOutdated());
        Run();
    }
    const std::vector<std::string> resumed = Stored();
    const std::vector<std::string> listed = Listed();

    Fresh();
    ASSERT_TRUE(Import());
    Run();
    EXPECT_EQ(resumed, Stored());
    EXPECT_EQ(listed, Listed());
    const int newYearLength = parms.Start_Year % 4 == 0 ? 366 : 365;
    for (const std::string& row : {"fb 101.0 T " + std::to_string(2 + newYearLength) + " 7200.0 103.5 ",
                                   std::string("fb 102.0 T 2 18000.0 202.5 ")})
        EXPECT_NE(std::find(resumed.begin(), resumed.end(), row), resumed.end()) << row;
}

INSTANTIATE_TEST_SUITE_P(Years, YearChange,
                         ::testing::Values(YearCase{"IntoALeapYear", 2023, 2024, false},
                                           YearCase{"OutOfALeapYear", 2024, 2023, false},
                                           YearCase{"IntoALeapYearOpenedAgain", 2023, 2024, true},
                                           YearCase{"OutOfALeapYearOpenedAgain", 2024, 2023, true},
                                           YearCase{"OutOfALeapYearFromItsLastDay", 2024, 2023, false, 366},
                                           YearCase{"OutOfALeapYearFromItsLastDayOpenedAgain", 2024, 2023, true,
                                                    366},
                                           YearCase{"OutOfALeapYearFromItsLastDayAndBack", 2024, 2023, false, 366,
                                                    2024},
                                           YearCase{"OutOfALeapYearFromItsLastDayAndBackOpenedAgain", 2024, 2023,
                                                    true, 366, 2024},
                                           YearCase{"OutOfALeapYearFromItsLastDayAndBackAfterARunStopped", 2024, 2023,
                                                    true, 366, 2024, true}),
                         [](const ::testing::TestParamInfo<YearCase>& info) { return info.param.name; });

// The first data file: six picks of 101 and of 102; 101's values moved on by shift, and one
// more pick of 101 where asked.
const Shots DayShots = {{100, "010000"}, {100, "011000"}, {100, "012000"}, {100, "013000"}, {100, "014000"},
                        {100, "015000"}};

std::string FileA(double shift, bool more)
{
    std::string a;
    for (int k = 1; k <= 6; ++k)
        a += Pick(DayShots, k, 101, 100.5 + shift + k) + Pick(DayShots, k, 102, 200.5 + k);
    return more ? a + Pick(DayShots, 1, 101, 150.5) : a;
}

// A run with movement detection leaves a status on every receiver and a movement on 101; then
// 101's observations change and a run without it solves 101 again: 101 holds no movement
// detection, as after a fresh run; 102, not changed, keeps what its run left.
struct RmdCase {
    const char* name;
    double shift;         // of 101's values in the first file
    bool more;            // a pick of 101 added to it
    bool secondTakenOff;  // the second file, with 101's other picks, taken off the page
    bool reopen;
};

void PrintTo(const RmdCase& c, std::ostream* os) { *os << c.name; }

class RmdOfChangedObservations : public ObservationImport, public ::testing::WithParamInterface<RmdCase> {};

TEST_P(RmdOfChangedObservations, AReceiverWhoseObservationsChangedHoldsNoMovementDetectionOfThemAsAfterAFreshRun)
{
    const RmdCase& c = GetParam();
    WriteShots(DayShots);
    std::string b;
    for (int k = 1; k <= 6; ++k)
        b += Pick(DayShots, k, 101, 300.5 + k);
    Write("a.txt", FileA(0.0, false));
    Write("b.txt", b);
    context.Pages.XDstList = {{"a.txt", 1}, {"b.txt", 1}};
    parms.Start_Year = 2020;
    ASSERT_TRUE(Import());
    Run([](receiver_struct& r) {
        r.rmd_status = RmdStatus::Winsize;
        r.rmd.status = RmdStatus::Winsize;
        if (r.num != 101)
            return;
        r.rmd_count = 1;
        r.rmd.data.resize(2);
        r.rmd.fb_idx.resize(1);
    });
    const std::vector<std::string> run = Stored();
    ASSERT_NE(std::find(run.begin(), run.end(), "rmd 101.0 1 2 1 "), run.end());

    if (c.shift != 0.0 || c.more)
        Write("a.txt", FileA(c.shift, c.more));
    if (c.secondTakenOff)
        context.Pages.XDstList = {{"a.txt", 1}};
    if (c.reopen)
        Reopen();
    ASSERT_TRUE(Import());
    // As the import leaves them, for the windows until a run: none of 101's movement detection.
    const std::vector<std::string> imported = Stored();
    EXPECT_NE(std::find(imported.begin(), imported.end(), "rmd 101.0 0 0 0 "), imported.end());
    ASSERT_EQ(Listed().size(), 2u);
    EXPECT_EQ(Listed()[0].substr(Listed()[0].find(' ')), " 100 100 -1 0 0");
    EXPECT_EQ(Listed()[1], "102.000000 100 100 3 0 0");
    Run();
    const std::vector<std::string> resumed = Stored();
    const std::vector<std::string> listed = Listed();
    EXPECT_NE(std::find(resumed.begin(), resumed.end(), "rmd 101.0 0 0 0 "), resumed.end());

    Fresh();
    ASSERT_TRUE(Import());
    Run();
    const auto of101 = [](const std::vector<std::string>& rows) {
        std::vector<std::string> kept;
        for (const std::string& row : rows)
            if (row.find(" 101.0 ") != std::string::npos)
                kept.push_back(row);
        return kept;
    };
    EXPECT_EQ(of101(resumed), of101(Stored()));
    EXPECT_EQ(listed[0], Listed()[0]);
}

INSTANTIATE_TEST_SUITE_P(Changes, RmdOfChangedObservations,
                         ::testing::Values(RmdCase{"PicksChanged", 0.25, false, false, false},
                                           RmdCase{"PickAddedOpenedAgain", 0.0, true, false, true},
                                           RmdCase{"AFileTakenOff", 0.0, false, true, false},
                                           RmdCase{"AFileTakenOffOpenedAgain", 0.0, false, true, true}),
                         [](const ::testing::TestParamInfo<RmdCase>& info) { return info.param.name; });

}  // namespace
