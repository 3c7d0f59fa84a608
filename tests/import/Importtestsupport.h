#pragma once
// A fake main window for the import passes and the records of small input files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "database/Dbmanager.h"
#include "database/Tessordb.h"
#include "import/Importcontext.h"
#include "import/Inputfiles.h"
#include "model/Settings.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace ImportTest {

// The files under folder as written an hour ago: read now, they are read in a later second
// than their time, so a comparison after the read finds them unchanged.
inline void AgeFiles(const std::filesystem::path& folder)
{
    const auto anHourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const std::filesystem::directory_entry& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            std::filesystem::last_write_time(e.path(), anHourAgo);
}

class FakeHost : public ImportHost {
public:
    std::string GetStatusText() override { return status; }
    void SetStatusText(const std::string& text) override
    {
        status = text;
        statusHistory.push_back(text);
    }
    std::int32_t AskSpsFormatRevision(const std::string& path) override
    {
        asked.push_back(path);
        return revisionAnswer;
    }
    bool ReportProgress(std::int64_t done, std::int64_t total) override
    {
        ++progressCalls;
        progress.push_back({status, done, total});
        return !cancel;
    }
    bool IsClosing() override
    {
        if (closingCheck)
            closingCheck();
        return closing;
    }
    void ClearTransponderList() override { ++clears; }
    void RefreshTransponderList() override { ++refreshes; }
    void SetImportBusy(bool busy) override { busyHistory.push_back(busy); }
    void ShowLogWindow(const std::string& caption, const std::vector<std::string>& lines) override
    {
        if (caption == "Warnings")
            shownWarnings.push_back(lines);
        else
            logWindows.emplace_back(caption, lines);
    }
    void TranspondersLoaded() override { ++loadedCalls; }

    std::string status = "Ready";
    std::vector<std::string> statusHistory;
    std::vector<std::string> asked;
    std::int32_t revisionAnswer = 2;
    bool cancel = false;
    bool closing = false;
    // Called as each check begins: a test closes the window (or ends the process) from here.
    std::function<void()> closingCheck;
    int progressCalls = 0;
    // Each report with the status text shown meanwhile.
    struct Progress {
        std::string status;
        std::int64_t done = 0;
        std::int64_t total = 0;
    };
    std::vector<Progress> progress;
    int clears = 0;
    int refreshes = 0;
    std::vector<bool> busyHistory;
    std::vector<std::vector<std::string>> shownWarnings;
    std::vector<std::pair<std::string, std::vector<std::string>>> logWindows;
    int loadedCalls = 0;
};

// An 80-column record built field by field (1-based columns).
class Record {
public:
    explicit Record(char letter, std::size_t length = 80) : text_(length, ' ') { text_[0] = letter; }
    Record& At(int column, const std::string& field)
    {
        const std::size_t at = static_cast<std::size_t>(column - 1);
        if (text_.size() < at + field.size())
            text_.resize(at + field.size(), ' ');
        text_.replace(at, field.size(), field);
        return *this;
    }
    Record& Right(int column, int width, const std::string& field)
    {
        return At(column, std::string(static_cast<std::size_t>(width) - field.size(), ' ') + field);
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// Revision 2.1 source record: line, point, index, day and hhmmss.
inline Record SpsSource21(const std::string& line, const std::string& point, char index, const std::string& day,
                          const std::string& hhmmss)
{
    Record r('S');
    r.Right(2, 10, line).Right(12, 10, point).At(24, std::string(1, index)).At(25, "E1");
    r.Right(41, 6, "25.5").Right(47, 9, "500000.1").Right(56, 10, "6000000.2");
    r.At(72, day).At(75, hhmmss);
    return r;
}

// Revision 1.0 source record (no shape the detection recognises).
inline Record SpsSource10(const std::string& line, const std::string& point, char index, const std::string& day,
                          const std::string& hhmmss)
{
    Record r('S');
    r.At(2, line).Right(18, 8, point).At(26, std::string(1, index));
    r.Right(43, 4, "12.5").Right(47, 9, "500000.1").Right(56, 10, "6000000.2");
    r.At(72, day).At(75, hhmmss);
    return r;
}

// Revision 2.1 receiver record with a point code.
inline Record SpsReceiver21(const std::string& line, const std::string& point, char index, const std::string& code)
{
    Record r('R');
    r.Right(2, 10, line).Right(12, 10, point).At(24, std::string(1, index)).At(25, code);
    r.Right(41, 6, "25.5").Right(47, 9, "684590.2").Right(56, 10, "3837867.6").Right(66, 6, "41.0");
    r.At(72, "253").At(75, "145210");
    return r;
}

// Revision 1.0 receiver record: line name left-adjusted in columns 2 to 17, point 18 to 25,
// index 26.
inline Record SpsReceiver10(const std::string& line, const std::string& point, char index)
{
    Record r('R');
    r.At(2, line).Right(18, 8, point).At(26, std::string(1, index)).At(27, "G1");
    r.Right(47, 9, "684590.2").Right(56, 10, "3837867.6");
    r.At(72, "253").At(75, "145210");
    return r;
}

// P1/90 source record of vessel 1, source 1.
inline Record P190Source(const std::string& point, const std::string& day, const std::string& hhmmss)
{
    Record r('S');
    r.At(2, "MGL1407MCS15").At(17, "11 ").Right(20, 6, point);
    r.Right(47, 9, "636711.9").Right(56, 9, "3600409.1").Right(65, 6, "5083.6");
    r.At(71, day).At(74, hhmmss);
    return r;
}

inline std::string Lines(const std::vector<Record>& records, const std::string& header = "")
{
    std::string text = header;
    for (const Record& r : records)
        text += r.Text() + "\r\n";
    return text;
}

inline const std::string Sps21Header = "H00 SPS format version number    SPS 2.1\r\n";

// Every row of every table of the project database as text, table by table in id order:
// what an operation that must keep the database as it was compares before and after.
inline std::vector<std::string> StoredRows(const tessor_parms_struct& parms)
{
    std::vector<std::string> rows;
    DBManager manager(parms);
    EXPECT_TRUE(manager.IsOpen());
    if (!manager.IsOpen())
        return rows;
    for (const std::string& table : DB::TessorDB::RecordTableNames()) {
        auto result = manager.GetDatabase()->GetConnection()->Query("select * from " + table + " order by id");
        if (!result)
            continue;
        do {
            std::string row = table;
            for (int column = 0; column < result->ColumnCount(); ++column)
                row += "|" + result->GetText(column);
            rows.push_back(row);
        } while (result->Next());
    }
    return rows;
}

// A project folder with the three page folders, a fresh database and its own settings file.
class ProjectFixture : public ::testing::Test {
protected:
    ProjectFixture() : context(parms, state, host)
    {
        parms.Db_Folder = (dir / "db").string();
        parms.Project_Name = "survey";
        for (const char* folder : {"src", "rcv", "data"})
            std::filesystem::create_directories(dir / folder);
        context.Pages.SFolder = (dir / "src").string();
        context.Pages.RFolder = (dir / "rcv").string();
        context.Pages.XFolder = (dir / "data").string();
        context.Settings = &settings;
    }

    // What the commands run before reading: the check, then the sync.
    void Compare()
    {
        warnings.clear();
        InputFilesChanged(context);
        ASSERT_TRUE(SyncInputFiles(context));
    }

    // What the import driver commits once a step read its files: they count as read.
    void RecordRead(std::int32_t type)
    {
        std::vector<file_attributes_struct> read;
        for (const file_attributes_struct& f : state.UsedFileList)
            if (f.type == type) {
                read.push_back(f);
                read.back().status = FileStatusUnchanged;
            }
        DBManager manager(parms);
        ASSERT_TRUE(RecordFilesRead(manager, read));
    }

    TestSupport::TempDir dir;
    TestSupport::ScopedRecordingMessageService messages;
    tessor_parms_struct parms;
    ImportState state;
    FakeHost host;
    ImportContext context;
    App::Settings settings{(dir / "tessor.ini").string()};
    std::vector<std::string> warnings;
};

}  // namespace ImportTest
