#include "import/Inputfiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <sqlite3.h>

#include "database/Dbmanager.h"
#include "database/Rereadrows.h"
#include "framework/utils/Datetimeutils.h"
#include "import/Importtestsupport.h"
#include "import/reread/Keptmarks.h"
#include "import/reread/Keptsplits.h"
#include "model/Recordsearch.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace {

using ImportTest::FakeHost;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

int CurrentYear()
{
    int y = 0, m = 0, d = 0;
    Utils::DecodeDate(Utils::NowDateTime(), y, m, d);
    return y;
}

TEST(StartYear, TypingAppliesOnlyAFullYearAndTheRangeIsChecked)
{
    TestSupport::ScopedRecordingMessageService messages;
    tessor_parms_struct parms;
    parms.Start_Year = 2000;
    for (const char* partial : {"2", "20", "202", ""})
        EXPECT_FALSE(StartYearChange(partial, parms)) << partial;
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_TRUE(StartYearChange("2024", parms));
    EXPECT_EQ(parms.Start_Year, 2024);

    const int now = CurrentYear();
    struct Case {
        int year;
        bool accepted;
    };
    for (const Case c : {Case{1929, false}, Case{1930, true}, Case{now, true}, Case{now + 1, false}}) {
        parms.Start_Year = 2000;
        EXPECT_EQ(ApplyStartYear(c.year, parms), c.accepted) << c.year;
        EXPECT_EQ(parms.Start_Year, c.accepted ? c.year : 2000);
    }
    const std::string expected = "Enter a value from 1930 to " + std::to_string(now);
    ASSERT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(messages.Messages()[0].text, expected);
    EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Information);
}

// A project folder with its pages' files and a fresh database.
class InputFilesTest : public ImportTest::ProjectFixture {
protected:
    InputFilesTest()
    {
        for (const char* name : {"a.s", "b.s"})
            WriteFile(dir / "src" / name, "S source file\r\n");
        WriteFile(dir / "rcv" / "r1.r", "R receiver file\r\n");
        for (const char* name : {"d1.txt", "d2.txt", "d3.txt"})
            WriteFile(dir / "data" / name, "data file\r\n");
        context.Pages.SDstList = {"b.s", "a.s"};
        context.Pages.RDstList = {"r1.r"};
        context.Pages.XDstList = {{"d1.txt", 1}, {"d2.txt", 0}};
        // Written well before the project reads them: a file of the second of its read
        // counts as changed once more.
        ImportTest::AgeFiles(dir.Path());
    }

    static void SetFileTime(const fs::path& path, std::int64_t utcNanoseconds)
    {
        const timespec time{static_cast<time_t>(utcNanoseconds / 1000000000), static_cast<long>(utcNanoseconds % 1000000000)};
        const timespec times[2] = {time, time};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }

    // The file's bytes replaced by as many others, its time then set.
    static void RewriteSameSize(const fs::path& path, std::int64_t utcNanoseconds)
    {
        std::string bytes = TestSupport::ReadFile(path);
        ASSERT_FALSE(bytes.empty());
        bytes[0] = bytes[0] == 'x' ? 'y' : 'x';
        WriteFile(path, bytes);
        SetFileTime(path, utcNanoseconds);
    }

    const file_attributes_struct& Used(const std::string& name) const
    {
        for (const file_attributes_struct& f : state.UsedFileList)
            if (fs::path(f.path).filename() == name)
                return f;
        throw std::runtime_error("no used file " + name);
    }

    // What an import that read every used file commits at its end; with digests, each
    // file's row keeps the digest of the bytes its reader parsed.
    void RecordAllRead(bool digests = false)
    {
        DBManager manager(parms);
        std::vector<file_attributes_struct> files = state.UsedFileList;
        for (file_attributes_struct& f : files) {
            f.status = FileStatusUnchanged;
            f.content_digest = digests ? FileContentDigest(f.path) : 0;
        }
        ASSERT_TRUE(RecordFilesRead(manager, files));
    }

    file_attributes_struct Stored(const std::string& name)
    {
        for (const file_attributes_struct& f : StoredFiles())
            if (fs::path(f.path).filename() == name)
                return f;
        throw std::runtime_error("no stored file " + name);
    }

    std::vector<file_attributes_struct> StoredFiles()
    {
        DBManager manager(parms);
        std::vector<file_attributes_struct> files;
        manager.ReadFileAttributes(files);
        return files;
    }

};

TEST_F(InputFilesTest, FirstCheckRecordsEveryFileAsNew)
{
    EXPECT_TRUE(InputFilesChanged(context));
    EXPECT_TRUE(state.DbFileList.empty());
    ASSERT_EQ(state.UsedFileList.size(), 5u);
    // Sorted by type, then path.
    std::vector<std::string> names;
    for (const auto& f : state.UsedFileList)
        names.push_back(fs::path(f.path).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"a.s", "b.s", "r1.r", "d1.txt", "d2.txt"}));
    for (const auto& f : state.UsedFileList)
        EXPECT_EQ(f.status, FileStatusNew) << f.path;
    EXPECT_EQ(Used("d1.txt").fb_format_idx, 0);
    EXPECT_EQ(Used("d2.txt").fb_format_idx, -1);
    EXPECT_EQ(Used("r1.r").type, ReceiverFileType);
    EXPECT_EQ(Used("a.s").path, (dir / "src" / "a.s").string());

    ASSERT_TRUE(SyncInputFiles(context));
    std::set<std::int32_t> ids;
    for (const auto& f : state.UsedFileList) {
        EXPECT_EQ(f.status, FileStatusNew);
        EXPECT_GT(f.id, 0);
        ids.insert(f.id);
    }
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(StoredFiles().size(), 5u);
    EXPECT_EQ(state.DbFileList.size(), 5u);
    EXPECT_GE(host.refreshes, 1);
}

TEST_F(InputFilesTest, ComparingRecordsNoFileAsRead)
{
    // A program that ends after the comparison, before any import committed.
    Compare();
    Compare();
    for (const auto& f : state.UsedFileList)
        EXPECT_EQ(f.status, FileStatusNew) << f.path;
    for (const auto& f : StoredFiles()) {
        EXPECT_EQ(f.size, -1) << f.path;
        EXPECT_EQ(f.status, FileStatusNew) << f.path;
    }
    // Read once, then changed and compared again without an import: still changed.
    RecordAllRead();
    const fs::path d1 = dir / "data" / "d1.txt";
    WriteFile(d1, "data file, longer\r\n");
    Compare();
    Compare();
    EXPECT_EQ(Used("d1.txt").status, FileStatusChanged);
    EXPECT_EQ(Used("d2.txt").status, FileStatusUnchanged);
}

TEST_F(InputFilesTest, TouchedAddedAndRemovedFiles)
{
    Compare();
    RecordAllRead();
    const std::int32_t d2Id = Used("d2.txt").id;

    // Nothing changed: every file unchanged.
    Compare();
    for (const auto& f : state.UsedFileList)
        EXPECT_EQ(f.status, FileStatusUnchanged) << f.path;

    // Same size, another time; a new file on the data page; one file gone from it.
    const fs::path d1 = dir / "data" / "d1.txt";
    fs::last_write_time(d1, fs::last_write_time(d1) + std::chrono::seconds(10));
    context.Pages.XDstList = {{"d1.txt", 1}, {"d3.txt", 1}};
    EXPECT_TRUE(InputFilesChanged(context));
    ASSERT_TRUE(SyncInputFiles(context));
    EXPECT_EQ(Used("d1.txt").status, FileStatusChanged);
    EXPECT_EQ(Used("d3.txt").status, FileStatusNew);
    EXPECT_EQ(Used("a.s").status, FileStatusUnchanged);
    EXPECT_GT(Used("d3.txt").id, 0);
    for (const auto& f : StoredFiles())
        EXPECT_NE(f.id, d2Id);
    for (const auto& f : state.DbFileList)
        EXPECT_NE(f.id, d2Id);
    EXPECT_EQ(StoredFiles().size(), 5u);
}

// A stored file list that cannot be read stops the comparison where it is, before the
// steps that need the list (data files of a source file taken off read again, the data of
// files taken off removed), and the synchronisation says so with the database's reason;
// nothing stored changes, and once the list reads again the comparison goes on as ever.
TEST_F(InputFilesTest, AStoredFileListThatCannotBeReadStopsTheComparisonAndSaysSo)
{
    Compare();
    RecordAllRead();
    const std::vector<file_attributes_struct> before = StoredFiles();
    context.Pages.SDstList = {"b.s"};
    context.Pages.XDstList = {{"d1.txt", 1}};
    // The list's rows moved aside under a view of them that fails when read.
    const auto execute = [&](const std::string& sql) {
        DBManager manager(parms);
        ASSERT_TRUE(manager.GetDatabase()->ExecuteScript(sql));
    };
    execute("alter table file rename to kept; create view file as select * from kept where "
            "abs(-9223372036854775808) > 0");
    InputFilesChanged(context);
    std::vector<std::string> problems;
    EXPECT_FALSE(SyncInputFiles(context, &problems));
    execute("drop view file; alter table kept rename to file");
    ASSERT_GE(problems.size(), 3u);
    EXPECT_EQ(problems.front(), "The input files could not be compared with the project database " +
                                    DBManager::DatabasePath(parms) + ": its list of the files read could not be read.");
    EXPECT_NE(problems[1].find("Error reading file attributes"), std::string::npos) << problems[1];
    EXPECT_NE(problems[1].find("integer overflow"), std::string::npos) << problems[1];
    EXPECT_EQ(problems.back(), UnreadFileListText);
    const std::vector<file_attributes_struct> after = StoredFiles();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].path, before[i].path);
        EXPECT_EQ(after[i].status, before[i].status) << after[i].path;
    }

    // The steps the list allows: the data file read again for the source file taken off.
    Compare();
    EXPECT_EQ(StoredFiles().size(), 3u);
    EXPECT_EQ(Used("b.s").status, FileStatusUnchanged);
    EXPECT_EQ(Used("d1.txt").status, FileStatusChanged);
}

TEST_F(InputFilesTest, FileTimesAreKeptInUtcToTheNanosecond)
{
    const fs::path a = dir / "src" / "a.s";
    fs::last_write_time(a, fs::last_write_time(a) - std::chrono::seconds(5) + std::chrono::milliseconds(750));
    const std::int64_t before = NowUtcNanoseconds();
    const file_attributes_struct f = UsedFileAttributes((dir / "src").string(), "a.s", 0);
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_EQ(f.mtime_ns, std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec);
    EXPECT_GE(f.read_ns, before);
    // The whole-second local time older programs compare stays beside it.
    EXPECT_EQ(f.date_time, Utils::UnixTimeToLocalDateTime(st.st_mtim.tv_sec));
    EXPECT_EQ(f.size, 15);
    EXPECT_EQ(f.file_format, -1);
    EXPECT_EQ(f.status, 0);
    EXPECT_TRUE(FileUnchangedSinceRead(UsedFileAttributes((dir / "src").string(), "a.s", 2), f));
    // A millisecond later is another time.
    file_attributes_struct later = f;
    later.mtime_ns += 1000000;
    EXPECT_FALSE(FileUnchangedSinceRead(later, f));
}

// A write in the second a file was read in can leave its size and time as they were: the
// next comparison reads it again, and once read in a later second it is unchanged.
TEST_F(InputFilesTest, AFileOfTheSecondOfItsReadIsReadAgain)
{
    constexpr std::int64_t second = 1000000000;
    const fs::path d1 = dir / "data" / "d1.txt";
    // The file dated now and read at once: taken when its time and its read fall in one
    // second (a loaded machine may carry the read into the next one: then again).
    std::int64_t time = 0;
    for (int attempt = 0; attempt < 50; ++attempt) {
        timespec clock{};
        ::clock_gettime(CLOCK_REALTIME, &clock);
        time = std::int64_t{clock.tv_sec} * second + clock.tv_nsec;
        SetFileTime(d1, time);
        Compare();
        if (Used("d1.txt").read_ns / second == time / second)
            break;
    }
    ASSERT_EQ(Used("d1.txt").mtime_ns, time);
    ASSERT_EQ(Used("d1.txt").read_ns / second, time / second);
    RecordAllRead();
    // Another write in that second, its size and time as they were.
    RewriteSameSize(d1, time);
    Compare();
    EXPECT_EQ(Used("d1.txt").status, FileStatusChanged);
    EXPECT_EQ(Used("d2.txt").status, FileStatusUnchanged);
    // Still changed, however often compared, until it is read.
    Compare();
    EXPECT_EQ(Used("d1.txt").status, FileStatusChanged);

    // Read in a later second than its time: unchanged from then on.
    SetFileTime(d1, time - 5 * second);
    Compare();
    RecordAllRead();
    Compare();
    EXPECT_EQ(Used("d1.txt").status, FileStatusUnchanged);
}

// A file whose time says it may have changed is compared by the digest of the bytes it was
// read from: one read of its bytes instead of a parse. What the time cannot tell (its size,
// the settings it is read with, other bytes) still makes it changed.
TEST_F(InputFilesTest, AFileWhoseTimeMovedIsComparedByTheBytesItWasReadFrom)
{
    using Change = std::function<void(InputFilesTest&, const fs::path&)>;
    struct Case {
        const char* name;
        Change change;
        std::int32_t status;
        bool digests = true;      // the rows were stored with digests
        bool aheadOfClock = false;  // the file was read while dated ahead of the clock
    };
    const std::int64_t s = 1000000000;
    const auto mtime = [](const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    };
    const std::vector<Case> cases = {
        {"touched", [&](auto&, const fs::path& p) { SetFileTime(p, mtime(p) + 10 * s); }, FileStatusUnchanged},
        {"dated ahead of the clock", [&](auto&, const fs::path& p) { SetFileTime(p, NowUtcNanoseconds() + 86400 * s); },
         FileStatusUnchanged},
        {"read ahead of the clock, compared again", [](auto&, const fs::path&) {}, FileStatusUnchanged, true, true},
        {"read ahead of the clock, rewritten keeping size and time",
         [&](auto&, const fs::path& p) { RewriteSameSize(p, mtime(p)); }, FileStatusChanged, true, true},
        {"touched and rewritten keeping its size", [&](auto&, const fs::path& p) { RewriteSameSize(p, mtime(p) + 10 * s); },
         FileStatusChanged},
        {"touched, its format changed", [&](auto&, const fs::path& p) {
             SetFileTime(p, mtime(p) + 10 * s);
             parms.Fb_Formats[0].SkipLines = 2;
         },
         FileStatusChanged},
        {"touched, read without a digest", [&](auto&, const fs::path& p) { SetFileTime(p, mtime(p) + 10 * s); },
         FileStatusChanged, false},
    };
    const fs::path d1 = dir / "data" / "d1.txt";
    fbformat_struct format;
    format.Format = "dhSsRrnTx";
    format.Fieldtype = 1;
    format.Delimiter = ",";
    parms.Fb_Formats = {format};
    const tessor_parms_struct before = parms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parms = before;
        SetFileTime(d1, c.aheadOfClock ? NowUtcNanoseconds() + 86400 * s : NowUtcNanoseconds() - 3600 * s);
        Compare();
        RecordAllRead(c.digests);
        c.change(*this, d1);
        for (int comparison = 0; comparison < 2; ++comparison) {
            Compare();
            EXPECT_EQ(Used("d1.txt").status, c.status) << comparison;
            EXPECT_EQ(Used("d2.txt").status, FileStatusUnchanged);
        }
        const file_attributes_struct row = Stored("d1.txt");
        if (c.status == FileStatusUnchanged) {
            // Its row takes the time it has now and keeps what its read recorded.
            EXPECT_EQ(row.mtime_ns, mtime(d1));
            EXPECT_EQ(row.content_digest, FileContentDigest(d1.string()));
            EXPECT_EQ(row.status, FileStatusUnchanged);
        }
    }
}

// The rule on stored rows: the file's second at or after the read's is racy.
TEST(RacilyRead, AFileWhoseSecondIsNotBeforeItsReadsIsRacy)
{
    file_attributes_struct row;
    row.mtime_ns = std::int64_t{1700000000} * 1000000000 + 999999999;
    for (const auto& [readNs, racy] : std::vector<std::pair<std::int64_t, bool>>{
             {std::int64_t{1700000000} * 1000000000, true},
             {std::int64_t{1700000000} * 1000000000 + 999999999, true},
             {std::int64_t{1700000001} * 1000000000, false},
             {-1, true}}) {
        row.read_ns = readNs;
        EXPECT_EQ(IsRacilyRead(row), racy) << readNs;
    }
}

// Two writes of the same size whose times differ by less than a second, or by the hour
// the clocks go back in autumn, are two times.
TEST_F(InputFilesTest, TimesThatDifferWithinASecondOrAcrossTheClocksGoingBackAreChanges)
{
    struct Case {
        const char* name;
        const char* zone;
        std::int64_t first;  // UTC nanoseconds
        std::int64_t second;
    };
    const std::int64_t s = 1000000000;
    // 27 October 2024: 01:30 BST is 00:30 UTC, 01:30 GMT an hour later.
    const std::int64_t autumn = std::int64_t{1729989000} * s;
    const std::vector<Case> cases = {
        {"a quarter of a second apart", "UTC", std::int64_t{1700000000} * s + s / 4, std::int64_t{1700000000} * s + 3 * s / 4},
        {"an hour apart as the clocks go back", "Europe/London", autumn, autumn + 3600 * s},
    };
    const char* zoneBefore = std::getenv("TZ");
    const std::string savedZone = zoneBefore ? zoneBefore : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        const fs::path d1 = dir / "data" / "d1.txt";
        SetFileTime(d1, c.first);
        Compare();
        RecordAllRead();
        Compare();
        EXPECT_EQ(Used("d1.txt").status, FileStatusUnchanged);
        RewriteSameSize(d1, c.second);
        Compare();
        EXPECT_EQ(Used("d1.txt").status, FileStatusChanged);
        EXPECT_EQ(Used("d2.txt").status, FileStatusUnchanged);
    }
    if (zoneBefore)
        ::setenv("TZ", savedZone.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// A change of the settings that decide how a file is read makes the files read with them
// changed; a setting the readers do not take then changes nothing.
TEST_F(InputFilesTest, SettingsThatDecideHowFilesAreReadAreChangesOfThoseFiles)
{
    using Edit = std::function<void(import_pages_struct&, tessor_parms_struct&)>;
    struct Case {
        const char* name;
        Edit base;    // the settings the files were read with
        Edit change;  // then set
        std::set<std::string> changed;
    };
    const std::set<std::string> sources = {"a.s", "b.s"};
    const std::set<std::string> all = {"a.s", "b.s", "r1.r", "d1.txt", "d2.txt"};
    const Edit none = [](import_pages_struct&, tessor_parms_struct&) {};
    const std::vector<Case> cases = {
        {"P1/90 sources", none, [](auto& g, auto&) { g.SFormatSPS = false; }, sources},
        {"source line parsed", none,
         [](auto& g, auto&) {
             g.SLineParse = true;
             g.SLineCol = 3;
             g.SLineLen = 4;
         },
         sources},
        {"source line columns", [](auto& g, auto&) { g.SLineParse = true; g.SLineCol = 2; g.SLineLen = 10; },
         [](auto& g, auto&) { g.SLineLen = 6; }, sources},
        {"source line columns while not parsed", none, [](auto& g, auto&) { g.SLineCol = 7; }, {}},
        {"P1/90 identifier", [](auto& g, auto&) { g.SFormatSPS = false; }, [](auto&, auto& p) { p.P1_Id[2] = '1'; },
         sources},
        {"P1/90 identifier of SPS sources", none, [](auto&, auto& p) { p.P1_Id[2] = '1'; }, {}},
        {"receiver line parsed", none,
         [](auto& g, auto&) {
             g.RLineParse = true;
             g.RLineCol = 2;
             g.RLineLen = 4;
         },
         {"r1.r"}},
        {"source matching by ID only", none,
         [](auto& g, auto&) {
             g.SourceMatchingTime = false;
             g.SourceMatchingID = true;
         },
         {"a.s", "b.s", "d1.txt", "d2.txt"}},
        {"transponder matching", none, [](auto& g, auto&) { g.TransponderMatchingOption = 1; }, {"d1.txt", "d2.txt"}},
        {"data format fields", none, [](auto&, auto& p) { p.Fb_Formats[0].Format = "dhSsRrnTxx"; }, {"d1.txt"}},
        {"data format lines skipped", none, [](auto&, auto& p) { p.Fb_Formats[0].SkipLines = 2; }, {"d1.txt"}},
        {"data format delimiter", none, [](auto&, auto& p) { p.Fb_Formats[0].Delimiter = ";"; }, {"d1.txt"}},
        {"another data format for a file", none,
         [](auto& g, auto&) { g.XDstList = {{"d1.txt", 2}, {"d2.txt", 0}}; }, {"d1.txt"}},
        {"a data format's auxiliary name", none, [](auto&, auto& p) { p.Fb_Formats[0].Aux1_Name = "Battery"; }, {}},
        {"a format no file uses", none, [](auto&, auto& p) { p.Fb_Formats[1] = p.Fb_Formats[0]; }, {}},
    };
    const import_pages_struct pages = context.Pages;
    fbformat_struct format;
    format.Format = "dhSsRrnTx";
    format.Fieldtype = 1;
    format.Delimiter = ",";
    fbformat_struct other = format;
    other.Format = "dhSsRrnxT";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context.Pages = pages;
        parms.P1_Id = {};
        parms.Fb_Formats = {format, other};
        c.base(context.Pages, parms);
        Compare();
        RecordAllRead();
        Compare();
        for (const file_attributes_struct& f : state.UsedFileList)
            ASSERT_EQ(f.status, FileStatusUnchanged) << f.path;
        c.change(context.Pages, parms);
        Compare();
        std::set<std::string> changed;
        for (const std::string& name : all)
            if (Used(name).status != FileStatusUnchanged)
                changed.insert(name);
        EXPECT_EQ(changed, c.changed);
    }
}

// A database an earlier program wrote keeps its rows, and its files unchanged since are not
// read again; they learn their times and settings, so that a later change is seen.
TEST_F(InputFilesTest, ADatabaseOfTheEarlierLayoutKeepsItsRowsAndReadsNoUnchangedFileAgain)
{
    Compare();
    RecordAllRead();
    const std::vector<file_attributes_struct> before = StoredFiles();
    ASSERT_EQ(before.size(), 5u);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(DBManager::DatabasePath(parms).c_str(), &db), SQLITE_OK);
        for (const char* column : {"mtime_ns", "read_ns", "read_settings", "skipped", "read_errors", "content_digest"})
            EXPECT_EQ(sqlite3_exec(db, (std::string("alter table file drop column ") + column).c_str(), nullptr,
                                   nullptr, nullptr),
                      SQLITE_OK)
                << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    Compare();
    for (const file_attributes_struct& f : state.UsedFileList)
        EXPECT_EQ(f.status, FileStatusUnchanged) << f.path;
    const std::vector<file_attributes_struct> after = StoredFiles();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].id, before[i].id);
        EXPECT_EQ(after[i].path, before[i].path);
        EXPECT_EQ(after[i].size, before[i].size);
        EXPECT_EQ(after[i].status, FileStatusUnchanged);
        EXPECT_EQ(after[i].mtime_ns, before[i].mtime_ns) << after[i].path;
        EXPECT_FALSE(after[i].read_settings.empty()) << after[i].path;
    }
    context.Pages.RLineParse = true;
    context.Pages.RLineCol = 2;
    context.Pages.RLineLen = 4;
    Compare();
    EXPECT_EQ(Used("r1.r").status, FileStatusChanged);
    EXPECT_EQ(Used("a.s").status, FileStatusUnchanged);
}

TEST_F(InputFilesTest, SamePathOnTwoPagesSharesOneRow)
{
    context.Pages.RFolder = context.Pages.SFolder;
    context.Pages.RDstList = {"a.s"};
    Compare();
    std::vector<const file_attributes_struct*> both;
    for (const auto& f : state.UsedFileList)
        if (fs::path(f.path).filename() == "a.s")
            both.push_back(&f);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0]->id, both[1]->id);
    RecordAllRead();
    Compare();
    EXPECT_EQ(both[0]->status, FileStatusUnchanged);
    EXPECT_EQ(both[1]->status, FileStatusUnchanged);
}

TEST_F(InputFilesTest, NoFilesInUse)
{
    context.Pages = {};
    EXPECT_FALSE(InputFilesChanged(context));
    // A database that still lists files has changed.
    context.Pages.SFolder = (dir / "src").string();
    context.Pages.SDstList = {"a.s"};
    Compare();
    context.Pages = {};
    EXPECT_TRUE(InputFilesChanged(context));
    ASSERT_TRUE(SyncInputFiles(context));
    EXPECT_TRUE(StoredFiles().empty());
    EXPECT_FALSE(InputFilesChanged(context));
}

// Files of the pages that are gone stay recorded by the comparison, and are named by page.
TEST_F(InputFilesTest, MissingFilesAreNamedAndKeepTheirRows)
{
    Compare();
    fs::remove(dir / "src" / "a.s");
    fs::remove_all(dir / "data");
    fs::create_directories(dir / "rcv" / "r1.r.d");
    context.Pages.RDstList = {"r1.r", "r1.r.d"};
    Compare();
    const std::string root = dir.Path().string();
    std::set<std::string> stored;
    for (const file_attributes_struct& f : StoredFiles())
        stored.insert(f.path);
    for (const char* gone : {"/src/a.s", "/data/d1.txt", "/data/d2.txt"})
        EXPECT_TRUE(stored.count(root + gone)) << gone;
    EXPECT_EQ(MissingInputFiles(state.UsedFileList),
              (std::vector<std::string>{"Source file " + root + "/src/a.s not found",
                                        "Receiver file " + root + "/rcv/r1.r.d is a folder",
                                        "Data file " + root + "/data/d1.txt not found",
                                        "Data file " + root + "/data/d2.txt not found"}));
}

TEST(MissingInputFiles, TheBoxNamesTheFirstTenAndCountsTheRest)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= 12; ++i)
        lines.push_back("Data file /gone/d" + std::to_string(i) + ".txt not found");
    EXPECT_EQ(MissingInputFilesMessage({lines.front()}), lines.front() + "\n\nNo input file was read.");
    const std::string text = MissingInputFilesMessage(lines);
    EXPECT_EQ(text.rfind(lines.front() + "\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n" + lines[9] + "\n2 more input files not found (12 in all)\n\nNo input file was read."),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find(lines[10]), std::string::npos) << text;
}

TEST_F(InputFilesTest, DatabaseThatCannotBeOpened)
{
    WriteFile(dir / "plain", "x");
    parms.Db_Folder = (dir / "plain" / "db").string();
    EXPECT_TRUE(InputFilesChanged(context));
    EXPECT_TRUE(state.UsedFileList.empty());
    state.Transponders.resize(2);
    EXPECT_FALSE(SyncInputFiles(context));
    EXPECT_EQ(state.Transponders.size(), 2u);
}

// Observations of two data files on shared receivers.
class PurgeTest : public InputFilesTest {
protected:
    static FB_struct Fb(std::int32_t fileId, char type = 'T')
    {
        FB_struct fb;
        fb.file_id = fileId;
        fb.type = type;
        return fb;
    }
    static receiver_struct Receiver(double point, std::int32_t fileId, const std::vector<std::int32_t>& fbFiles)
    {
        receiver_struct r;
        r.linenum = 100;
        r.num = point;
        r.sps_index = 1;
        r.file_id = fileId;
        for (std::int32_t f : fbFiles)
            r.fbs.push_back(Fb(f));
        return r;
    }

    void SetUp() override
    {
        Compare();
        d1 = Used("d1.txt").id;
        d2 = Used("d2.txt").id;
        a = Used("a.s").id;
        DBManager manager(parms);
        std::vector<receiver_struct> receivers{Receiver(1, d1, {d1, d2, d1}), Receiver(2, d1, {d1, d1}),
                                               Receiver(3, d2, {d1, d2})};
        for (auto& r : receivers) {
            GiveReceiverToFile(r, Used(r.file_id == d1 ? "d1.txt" : "d2.txt"));
            ASSERT_TRUE(manager.WriteReceiverFull(r));
        }
        std::vector<source_struct> sources(3);
        sources[0].file_id = a;
        sources[1].file_id = a;
        sources[2].file_id = Used("b.s").id;
        ASSERT_TRUE(manager.WriteSources(sources));
        state.Sources = sources;
        state.Transponders = receivers;
    }

    std::vector<receiver_struct> StoredReceivers()
    {
        DBManager manager(parms);
        std::vector<receiver_struct> receivers;
        manager.ReadReceivers(receivers, false, false);
        for (auto& r : receivers)
            manager.ReadFBs(r);
        SortReceivers(receivers);
        return receivers;
    }

    // A solved index of point, from splitDay on (-1: not a split's), stored with rows of
    // these types; answered without its rows, as a read list holds it.
    receiver_struct StoredIndex(DBManager& manager, double point, std::int32_t index, std::int32_t splitDay,
                                std::int32_t fileId, const std::vector<char>& types)
    {
        receiver_struct r = Receiver(point, fileId, {});
        r.sps_index = index;
        r.split_day = splitDay;
        r.solved = true;
        for (const char type : types)
            r.fbs.push_back(Fb(fileId, type));
        EXPECT_TRUE(manager.WriteReceiverFull(r));
        r.fbs.clear();
        return r;
    }

    std::int32_t d1 = 0, d2 = 0, a = 0;
};

TEST_F(PurgeTest, RemovedDataFileKeepsReceiversOtherFilesNeed)
{
    context.Pages.XDstList = {{"d2.txt", 1}};
    InputFilesChanged(context);
    ASSERT_TRUE(SyncInputFiles(context));

    const auto stored = StoredReceivers();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].num, 1);
    EXPECT_EQ(stored[0].file_id, d2);
    EXPECT_EQ(stored[0].filename, "d2.txt");  // as a read of d2.txt alone names it
    ASSERT_EQ(stored[0].fbs.size(), 1u);
    EXPECT_EQ(stored[0].fbs[0].file_id, d2);
    EXPECT_EQ(stored[1].num, 3);
    EXPECT_EQ(stored[1].file_id, d2);
    ASSERT_EQ(stored[1].fbs.size(), 1u);

    // The transponder list is read again from the database.
    ASSERT_EQ(state.Transponders.size(), 2u);
    EXPECT_EQ(state.Transponders[0].num, 1);
    EXPECT_EQ(state.Transponders[0].file_id, d2);
    EXPECT_EQ(state.Transponders[1].num, 3);
}

// A receiver whose rows changed belongs to the first file in read order that gives it
// rows, by id and name, in the database and in the list, as a fresh read makes it.
TEST_F(PurgeTest, AReconciledReceiverTakesTheFirstFileThatGivesItRows)
{
    std::vector<receiver_struct> transponders = StoredReceivers();
    ASSERT_EQ(transponders[2].num, 3);
    ASSERT_EQ(transponders[2].filename, "d2.txt");
    DBManager manager(parms);
    ASSERT_TRUE(ReconcileReceivers(manager, transponders, {transponders[2].id}));
    EXPECT_EQ(transponders[2].file_id, d1);
    EXPECT_EQ(transponders[2].filename, "d1.txt");
    const receiver_struct stored = StoredReceivers()[2];
    EXPECT_EQ(stored.file_id, d1);
    EXPECT_EQ(stored.filename, "d1.txt");
}

// Which file gives a receiver follows the files' read order: when the file rows cannot
// be read, the hand-over and the reconcile fail, saying why, and change nothing.
TEST_F(PurgeTest, AFileListThatCannotBeReadStopsTheHandOverAndTheReconcile)
{
    const std::vector<receiver_struct> before = StoredReceivers();
    DBManager manager(parms);
    manager.GetDatabase()->GetConnection()->Execute("alter table file rename to unreadable");
    bool ok = true;
    EXPECT_TRUE(HandOverSharedReceivers(manager, d1, ok).empty());
    EXPECT_FALSE(ok);
    std::vector<receiver_struct> transponders = before;
    EXPECT_FALSE(ReconcileReceivers(manager, transponders, {before[0].id, before[2].id}));
    ASSERT_FALSE(manager.Errors.empty());
    EXPECT_NE(manager.Errors.front().find("Error reading file attributes"), std::string::npos) << manager.Errors.front();
    manager.GetDatabase()->GetConnection()->Execute("alter table unreadable rename to file");
    const std::vector<receiver_struct> after = StoredReceivers();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].file_id, before[i].file_id) << i;
        EXPECT_EQ(after[i].fbs.size(), before[i].fbs.size()) << i;
    }
    EXPECT_EQ(transponders.size(), before.size());
}

// A receiver left without observations goes, as a read of the files would not make it; the
// split that made an index is kept with its point, index and start until its rows come back.
TEST_F(PurgeTest, AnIndexLeftWithoutObservationsGoesAndItsSplitIsKept)
{
    DBManager manager(parms);
    const auto emptied = [&](double point, std::int32_t index, std::int32_t splitDay, double splitTime) {
        receiver_struct r = Receiver(point, d1, {d1});
        r.sps_index = index;
        r.split_day = splitDay;
        r.split_time = splitTime;
        EXPECT_TRUE(manager.WriteReceiverFull(r));
        manager.GetDatabase()->GetConnection()->Execute("delete from fb where receiver_id = " + std::to_string(r.id));
        return r;
    };
    std::vector<receiver_struct> transponders = StoredReceivers();
    transponders.push_back(emptied(1, 2, 101, 30.5));
    transponders.push_back(emptied(4, 1, -1, 0.0));  // no split made it
    ASSERT_TRUE(ReconcileReceivers(manager, transponders, {}));
    EXPECT_EQ(StoredReceivers().size(), 3u);
    EXPECT_EQ(transponders.size(), 3u);
    std::map<Reread::Point, std::vector<Reread::KeptSplit>> kept;
    ASSERT_TRUE(Reread::ReadKeptSplits(manager, kept));
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(kept.at({100, 1}).size(), 1u);
    EXPECT_EQ(kept.at({100, 1})[0].index, 2);
    EXPECT_EQ(kept.at({100, 1})[0].start, (Reread::TimeKey{101, 30.5}));

    // The person split the point again at another time and that index went too: the later
    // split is kept in its place.
    transponders.push_back(emptied(1, 2, 102, 0.0));
    ASSERT_TRUE(ReconcileReceivers(manager, transponders, {}));
    ASSERT_TRUE(Reread::ReadKeptSplits(manager, kept));
    ASSERT_EQ(kept.at({100, 1}).size(), 1u);
    EXPECT_EQ(kept.at({100, 1})[0].start, (Reread::TimeKey{102, 0.0}));
    ASSERT_TRUE(Reread::DropKeptSplits(manager, std::vector<std::int64_t>{kept.at({100, 1})[0].id}));
    ASSERT_TRUE(Reread::ReadKeptSplits(manager, kept));
    EXPECT_TRUE(kept.empty());
}

// The point's position observations go with the index that held them only while another
// index of the point has its own: otherwise the first index that stays takes them.
TEST_F(PurgeTest, AnIndexThatGoesLeavesThePointsPositionObservationsToTheIndexThatStays)
{
    DBManager manager(parms);
    std::vector<receiver_struct> transponders = StoredReceivers();
    for (receiver_struct& r : transponders)
        r.fbs.clear();
    transponders.push_back(StoredIndex(manager, 5, 1, -1, d1, {'E', 'N'}));       // its rows gone
    transponders.push_back(StoredIndex(manager, 5, 2, -1, d2, {'T', 'T'}));       // the split's index
    transponders.push_back(StoredIndex(manager, 6, 1, -1, d1, {'E', 'N'}));       // its rows gone
    transponders.push_back(StoredIndex(manager, 6, 2, -1, d2, {'E', 'N', 'T'}));  // has its own
    ASSERT_TRUE(ReconcileReceivers(manager, transponders, {})) << manager.Errors.front();
    const std::vector<receiver_struct> after = StoredReceivers();
    ASSERT_EQ(after.size(), 5u);
    const receiver_struct& heir = after[3];
    ASSERT_EQ(heir.num, 5);
    ASSERT_EQ(heir.fbs.size(), 4u);
    std::string types;
    for (const FB_struct& fb : heir.fbs) {
        types += fb.type;
        EXPECT_EQ(fb.file_id, d2);
        if (IsPositionObservation(fb))
            EXPECT_EQ(fb.Tindex, 2);
    }
    EXPECT_EQ(types, "ENTT");
    EXPECT_FALSE(heir.solved);
    EXPECT_TRUE(heir.compute.solve);
    ASSERT_EQ(after[4].num, 6);
    EXPECT_EQ(after[4].fbs.size(), 3u);
    EXPECT_TRUE(after[4].solved);
}

// A file taken off the page takes the receivers only it gives: the first index of a point
// that goes with it leaves the point's position observations to the index that stays, by
// either way a taken-off file's rows go (the comparison of files, the start of an import).
class PurgeWayTest : public PurgeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PurgeWayTest, AFileTakenOffLeavesThePointsPositionObservationsToTheIndexThatStays)
{
    {
        DBManager manager(parms);
        StoredIndex(manager, 5, 1, -1, d1, {'E', 'N', 'T'});  // only d1 gives it
        StoredIndex(manager, 5, 2, 40, d2, {'T', 'T'});       // the split's index
    }
    context.Pages.XDstList = {{"d2.txt", 1}};
    InputFilesChanged(context);
    std::vector<file_attributes_struct> files;
    ASSERT_TRUE(GetParam() ? CollectUsedFiles(context, files) : SyncInputFiles(context));
    const std::vector<receiver_struct> after = StoredReceivers();
    const auto atPoint = [](const receiver_struct& r) { return r.num == 5; };
    ASSERT_EQ(std::count_if(after.begin(), after.end(), atPoint), 1);
    const receiver_struct& heir = *std::find_if(after.begin(), after.end(), atPoint);
    EXPECT_EQ(heir.sps_index, 2);
    std::string types;
    for (const FB_struct& fb : heir.fbs) {
        types += fb.type;
        EXPECT_EQ(fb.file_id, d2);
        if (IsPositionObservation(fb))
            EXPECT_EQ(fb.Tindex, 2);
    }
    EXPECT_EQ(types, "ENTT");
    EXPECT_TRUE(heir.compute.solve);
}

INSTANTIATE_TEST_SUITE_P(Ways, PurgeWayTest, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("AtTheStartOfAnImport") : std::string("ByTheComparisonOfFiles");
});

// The split's index that took them gives them back when the point's first index returns with
// rows (and position observations made anew): the first index holds those the point had.
TEST_F(PurgeTest, AFirstIndexBackTakesThePointsPositionObservationsFromTheSplitsIndex)
{
    DBManager manager(parms);
    std::vector<receiver_struct> transponders = StoredReceivers();
    for (receiver_struct& r : transponders)
        r.fbs.clear();
    transponders.push_back(StoredIndex(manager, 5, 1, -1, d1, {'E', 'N', 'T'}));  // back, positioned anew
    transponders.push_back(StoredIndex(manager, 5, 2, 40, d2, {'E', 'N', 'T'}));  // the split's, holding the point's
    transponders.push_back(StoredIndex(manager, 6, 2, 40, d2, {'E', 'N', 'T'}));  // the point's only index
    transponders.push_back(StoredIndex(manager, 6, 3, 50, d2, {'T'}));
    std::vector<std::int32_t> held;
    const std::vector<receiver_struct> before = StoredReceivers();
    for (const FB_struct& fb : before[4].fbs)
        if (IsPositionObservation(fb))
            held.push_back(fb.id);
    ASSERT_EQ(held.size(), 2u);
    // The split's index was solved with them as a constraint.
    manager.GetDatabase()->GetConnection()->Execute(
        "update fb set status = 4, SD = 1, wasused = 1, resid = 0.5 where type in ('E', 'N') and receiver_id = " +
        std::to_string(before[4].id));
    ASSERT_TRUE(ReconcileReceivers(manager, transponders, {})) << manager.Errors.front();
    const std::vector<receiver_struct> after = StoredReceivers();
    ASSERT_EQ(after.size(), 7u);
    const receiver_struct& first = after[3];
    ASSERT_EQ(first.sps_index, 1);
    std::vector<std::int32_t> ids;
    for (const FB_struct& fb : first.fbs)
        if (IsPositionObservation(fb)) {
            ids.push_back(fb.id);
            EXPECT_EQ(fb.file_id, d1);
            EXPECT_EQ(fb.Tindex, 1);
            // As read: the split's solve is not the first index's.
            EXPECT_EQ(fb.status, ObservationStatus::NotUsed);
            EXPECT_EQ(fb.SD, 0.0);
            EXPECT_EQ(fb.wasused, 0);
            EXPECT_EQ(fb.resid, 0.0);
        }
    EXPECT_EQ(ids, held);
    EXPECT_EQ(first.fbs.size(), 3u);
    EXPECT_TRUE(first.compute.solve);
    ASSERT_EQ(after[4].sps_index, 2);
    EXPECT_EQ(after[4].fbs.size(), 1u);
    EXPECT_FALSE(after[4].solved);
    // Where every index is a split's, the lowest keeps them.
    ASSERT_EQ(after[5].num, 6);
    EXPECT_EQ(after[5].fbs.size(), 3u);
    EXPECT_TRUE(after[5].solved);
    EXPECT_EQ(after[6].fbs.size(), 1u);
    EXPECT_TRUE(after[6].solved);
}

TEST_F(PurgeTest, PurgeFileDataInTheDatabaseAndInMemory)
{
    file_attributes_struct data;
    data.id = d1;
    {
        DBManager manager(parms);
        // The person's reject of a row of the file waits for its record.
        DB::SQLite& connection = *manager.GetDatabase()->GetConnection();
        connection.Execute("update fb set status = 2 where id = (select min(id) from fb where file_id = " +
                           std::to_string(d1) + ")");
        PurgeFileData(context, data, manager);
        EXPECT_FALSE(manager.HasErrors());
        EXPECT_EQ(connection.ExecuteScalar("select count(*) from kept_mark where status = 2"), 1);
    }
    ASSERT_EQ(state.Transponders.size(), 2u);
    EXPECT_EQ(state.Transponders[0].file_id, d2);
    EXPECT_EQ(state.Transponders[0].filename, "d2.txt");
    EXPECT_EQ(StoredReceivers()[0].filename, "d2.txt");
    EXPECT_EQ(state.Transponders[0].fbs.size(), 1u);
    EXPECT_EQ(state.Transponders[1].num, 3);
    EXPECT_EQ(state.Transponders[1].fbs.size(), 1u);
    EXPECT_EQ(StoredReceivers().size(), 2u);
    EXPECT_GE(host.refreshes, 1);

    file_attributes_struct source;
    source.id = a;
    {
        DBManager manager(parms);
        PurgeFileData(context, source, manager);
        std::vector<source_struct> stored;
        manager.ReadSources(stored);
        EXPECT_EQ(stored.size(), 1u);
    }
    ASSERT_EQ(state.Sources.size(), 1u);
    EXPECT_NE(state.Sources[0].file_id, a);
    for (const auto& f : StoredFiles()) {
        EXPECT_NE(f.id, a);
        EXPECT_NE(f.id, d1);
    }
}

// A receiver whose count of observations read follows its rows (no preplot point gave it
// one) counts those the multi-observation files left it, stored and listed; one a preplot
// point gave its count keeps it.
TEST_F(PurgeTest, TheRowsLeftGiveTheCountOfObservationsRead)
{
    // d1.txt is read as multi-observation records; d2.txt has no format.
    fbformat_struct multi;
    multi.Fileformat = 1;
    parms.Fb_Formats = {multi};
    {
        DBManager manager(parms);
        // Counts out of date, but 3's, which a preplot point gave it.
        for (receiver_struct& r : state.Transponders) {
            r.compute.num_obs = r.num == 3 ? 0 : 7;
            ASSERT_TRUE(manager.WriteReceiver(r, false, false));
        }
        file_attributes_struct data;
        data.id = d2;
        ASSERT_TRUE(PurgeFileData(context, data, manager)) << manager.Errors.front();
    }
    std::vector<std::string> counts;
    for (const receiver_struct& r : StoredReceivers())
        counts.push_back("stored " + std::to_string(static_cast<int>(r.num)) + ":" + std::to_string(r.compute.num_obs));
    for (const receiver_struct& r : state.Transponders)
        counts.push_back("listed " + std::to_string(static_cast<int>(r.num)) + ":" + std::to_string(r.compute.num_obs));
    EXPECT_EQ(counts, (std::vector<std::string>{"stored 1:2", "stored 2:2", "stored 3:0", "listed 1:2", "listed 2:2",
                                                "listed 3:0"}));
}

// A record held by two files, the person's reject on one copy. An earlier file of an import
// takes the other copy away, then the rejected row goes: the mark counts the copy the other
// file held before the import, so that copy coming back stays usable, as the person left it.
TEST_F(PurgeTest, AKeptMarkCountsTheCopiesHeldBeforeTheImport)
{
    DBManager manager(parms);
    DB::SQLite& connection = *manager.GetDatabase()->GetConnection();
    receiver_struct r = Receiver(7, d1, {d1, d2, d1});
    r.fbs.back().observed = 2.5;  // another record, not marked: none of its copies counts
    ASSERT_TRUE(manager.WriteReceiverFull(r));
    connection.Execute("update fb set status = 2 where file_id = " + std::to_string(d2) +
                       " and receiver_id = " + std::to_string(r.id));
    Reread::MarkedCopies before;
    ASSERT_TRUE(Reread::ReadMarkedCopies(manager, 365, {100, 7}, before));
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(before.begin()->second.size(), 1u);
    EXPECT_EQ(before.begin()->second.begin()->second, (Reread::MarkCopies{{d1, 1}, {d2, 1}}));

    ASSERT_TRUE(manager.ReadFBs(r));
    std::vector<FB_struct> going;
    for (const FB_struct& fb : r.fbs)
        if (fb.file_id == d2 && fb.observed != 2.5)
            going.push_back(fb);
    ASSERT_EQ(going.size(), 1u);
    connection.Execute("delete from fb where receiver_id = " + std::to_string(r.id));
    for (const bool counted : {true, false}) {
        SCOPED_TRACE(counted ? "the copies before the import" : "those left now");
        if (connection.HasTable("kept_mark"))
            connection.Execute("delete from kept_mark");
        ASSERT_TRUE(Reread::KeepMarks(manager, going, std::numeric_limits<std::int32_t>::max(), 365,
                                      counted ? &before : nullptr));
        const std::vector<KeptMarkRows::KeptMarkRow> kept = KeptMarkRows::ReadMarks(connection);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].file, d2);
        const Reread::MarkCopies expected = counted ? Reread::MarkCopies{{d1, 1}} : Reread::MarkCopies{};
        EXPECT_EQ(Reread::MarkCopiesOf(kept[0].copies), expected);
    }
}

TEST_F(PurgeTest, TravelTimeObservations)
{
    EXPECT_TRUE(HasTravelTimeObservations(context));
    for (auto& r : state.Transponders)
        for (auto& fb : r.fbs)
            fb.type = 'L';
    EXPECT_FALSE(HasTravelTimeObservations(context));
}

}  // namespace
