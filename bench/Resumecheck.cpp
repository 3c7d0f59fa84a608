#include "Resumecheck.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

#include "Resumecheckstate.h"
#include "Surveygen.h"
#include "compute/Indexmanager.h"
#include "database/Dbmanager.h"
#include "framework/utils/Stringutils.h"
#include "import/Inputfiles.h"
#include "model/Recordsearch.h"
#include "model/Spsutils.h"
#include "model/Tessorprojectmanager.h"
#include "output/Spsoutput.h"
#include "runner/Runproject.h"

namespace ResumeCheck {
namespace {

namespace fs = std::filesystem;
using namespace SurveyGen;

enum class DataKind { SingleDelimited, SingleFixed, MultiDelimited, MultiFixed };
enum class SourceKind { Sps21, Sps10, P190 };

const char* DataKindName(DataKind k)
{
    switch (k) {
    case DataKind::SingleDelimited: return "single-observation delimited";
    case DataKind::SingleFixed: return "single-observation fixed-width";
    case DataKind::MultiDelimited: return "multi-observation delimited";
    case DataKind::MultiFixed: return "multi-observation fixed-width";
    }
    return "";
}

const char* SourceKindName(SourceKind k)
{
    switch (k) {
    case SourceKind::Sps21: return "SPS 2.1 sources";
    case SourceKind::Sps10: return "SPS 1.0 sources";
    case SourceKind::P190: return "P1/90 sources";
    }
    return "";
}

bool IsFixed(DataKind k) { return k == DataKind::SingleFixed || k == DataKind::MultiFixed; }
bool IsMulti(DataKind k) { return k == DataKind::MultiDelimited || k == DataKind::MultiFixed; }

int YearLength(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) ? 366 : 365; }

// splitmix64: the same numbers for a seed on every machine. The seed is mixed first: a
// seed's numbers are not those of the seed before, one step on.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(Mix(seed + 0x1234567ull)) {}
    std::uint64_t Next() { return Mix(state_ += 0x9E3779B97F4A7C15ull); }
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <typename T>
    std::size_t Any(const std::vector<T>& v)
    {
        return static_cast<std::size_t>(Below(static_cast<int>(v.size())));
    }

private:
    static std::uint64_t Mix(std::uint64_t z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t state_;
};

// A data record's fields as the generator writes them: day, time, source line, source point,
// receiver line, receiver point, index, type, value.
using Record = std::vector<std::string>;

Record SplitRecord(const std::string& line)
{
    Record fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    return fields;
}

// What names a record's observation where the person's marks follow it: every field but the
// receiver's index, which the person's index commands change.
std::string KeyOf(const Record& r) { return r[0] + "|" + r[1] + "|" + r[2] + "|" + r[3] + "|" + r[4] + "|" + r[5] + "|" + r[7] + "|" + r[8]; }

using Point = std::pair<double, double>;
Point PointOf(const Record& r) { return {std::stod(r[4]), std::stod(r[5])}; }

double Seconds(const std::string& clock)
{
    return std::stoi(clock.substr(0, 2)) * 3600.0 + std::stoi(clock.substr(3, 2)) * 60.0 + std::stoi(clock.substr(6, 2));
}

// A day and time in the survey's order across the year's end: the days of the new year
// (the survey starts after day 100, and ends a few days on) count on from 1000.
using Moment = std::pair<int, double>;
Moment MomentOf(const Record& r)
{
    const int day = std::stoi(r[0]);
    return {day < 100 ? day + 1000 : day, Seconds(r[1])};
}
// A stored day, moved past the year's end by the read; a point that holds only the new
// year's rows stores them from day 1, as early days they are the new year's too.
Moment StoredMoment(int day, double time, int yearLength)
{
    return {day > yearLength ? day - yearLength + 1000 : day < 100 ? day + 1000 : day, time};
}
int StoredDay(const Moment& m, int yearLength) { return m.first >= 1000 ? m.first - 1000 + yearLength : m.first; }

std::string Right(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The formats of the data kinds; fixed-width fields right-aligned, blanks between.
fbformat_struct DataFormat(DataKind k)
{
    fbformat_struct f = SurveyDataFormat();
    switch (k) {
    case DataKind::SingleDelimited: break;
    case DataKind::SingleFixed:
        f.Format = "ddd hhhhhhhh SSSSSS ssssss RRRRRR rrrrrr n T xxxxxxxxxxxx";
        f.Fieldtype = 0;
        break;
    case DataKind::MultiDelimited:
        f.Format = "dhSsRrnL";
        f.Fileformat = 1;
        break;
    case DataKind::MultiFixed:
        f.Format = "ddd hhhhhhhh SSSSSS ssssss RRRRRR rrrrrr n LLLLLLLLLLLL";
        f.Fieldtype = 0;
        f.Fileformat = 1;
        break;
    }
    return f;
}

std::string Render(const Record& f, DataKind k)
{
    std::string line;
    switch (k) {
    case DataKind::SingleDelimited:
    case DataKind::MultiDelimited:
        for (std::size_t i = 0; i < f.size(); ++i) {
            if (i == 7 && IsMulti(k))
                continue;
            line += (line.empty() && i == 0 ? "" : ",") + f[i];
        }
        return line;
    case DataKind::SingleFixed:
    case DataKind::MultiFixed:
        line = Right(f[0], 3) + " " + Right(f[1], 8) + " " + Right(f[2], 6) + " " + Right(f[3], 6) + " " +
               Right(f[4], 6) + " " + Right(f[5], 6) + " " + Right(f[6], 1) + " ";
        if (!IsMulti(k))
            line += Right(f[7], 1) + " ";
        return line + Right(f[8], 12);
    }
    return line;
}

std::string NumberText(double value)
{
    if (value == std::floor(value) && std::fabs(value) < 1e9)
        return Utils::FormatFixedDot(value, 0);
    return Utils::FormatFixedDot(value, 2);
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string Joined(const std::vector<std::string>& lines, bool crlf)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + (crlf ? "\r\n" : "\n");
    return text;
}

// The text cut inside its last record, as a copy that stopped leaves it; padded with NULs to
// the whole size when asked, as a copy that set the size first leaves it.
std::string CutInLastRecord(const std::string& text, bool nulPadded)
{
    std::string cut = text;
    while (!cut.empty() && (cut.back() == '\n' || cut.back() == '\r'))
        cut.pop_back();
    const std::size_t start = cut.rfind('\n') == std::string::npos ? 0 : cut.rfind('\n') + 1;
    cut.resize(start + (cut.size() - start) / 2);
    if (nulPadded)
        cut.resize(text.size(), '\0');
    return cut;
}

struct data_file_struct {
    fs::path path;
    std::vector<Record> records;
    bool crlf = true;
    bool listed = true;  // in the project's list of data files
    std::optional<std::string> broken;  // what a fault left on disk in place of the records
    // The record a fault in it makes the read skip (the rest of the file is read); none
    // when the fault is the file's (cut), which keeps what is stored.
    std::optional<std::size_t> brokenRecord;
    // The records the project's database holds of the file, as its last read took them.
    std::vector<Record> applied;
};

struct source_file_struct {
    fs::path path;
    std::vector<std::string> lines;  // the header, then one record a line
    bool crlf = true;
    std::optional<std::string> broken;
    int eastingColumn = 46;  // 0-based
    int timeColumn = 74;
    int recordLength = 80;
};

// A point of the receiver file as it now stands against the generated one.
struct preplot_point_struct {
    truth_receiver_struct truth;
    bool present = true;
    double dE = 0.0;
    double dN = 0.0;
    double dDepth = 0.0;
    std::string code = "HG";
};

// Records taken out of a file, with their places, to be put back by a later edit.
struct stashed_records_struct {
    std::size_t file = 0;
    std::vector<std::pair<std::size_t, Record>> records;
    std::string what;
};

// What the person did in the project: replayed on the fresh run in the same order.
struct person_edit_struct {
    enum class Kind { Reject, Split, Constrain } kind = Kind::Reject;
    double line = 0.0;
    double point = 0.0;
    // Reject: the record it was made on, and where the model has it now.
    std::size_t reject = 0;
    // Split: where the new index begins, and the index it made.
    Moment start;
    std::int32_t newIndex = 0;
    // Constrain: the point's indexes there were then; an index made later is not constrained.
    std::vector<std::int32_t> indexes;
};

// A person's reject as the project must keep it: on the row of its record in one file, or
// kept for the record's return while no file gives it.
struct reject_struct {
    Record record;
    std::string key;
    std::optional<std::size_t> file;
    // The row as stored when it was rejected: what the kept mark names.
    kept_mark_struct mark;
    // Once its record left its file: the copies each other file held then. Only a copy
    // come since takes the reject; those the person left usable stay so.
    std::map<std::size_t, int> copiesWhenKept;
};

// Notes which receivers each run solved, and in which mode.
class SolveRecorder final : public RunMeasure {
public:
    void Start(const run_start_struct& start, run_report_struct&) override
    {
        solved.clear();
        for (const receiver_struct& r : start.receivers)
            if (r.compute.solve)
                solved.push_back(ReceiverKey(r.linenum, r.num, r.sps_index));
    }
    std::string End(const run_end_struct&, run_report_struct&) override { return {}; }
    std::vector<std::string> solved;
};

// Whether a stored row is the record's: its point, type, time and value (the shot's names
// are the matched source's, which a P1/90 file gives otherwise than the record).
bool RowIsRecord(const receiver_struct& r, const FB_struct& fb, const Record& record)
{
    return r.linenum == std::stod(record[4]) && r.num == std::stod(record[5]) && fb.type == record[7][0] &&
           std::fabs(fb.time - Seconds(record[1])) < 0.5 && std::fabs(fb.observed - std::stod(record[8])) < 1e-6;
}

// The file names of a database's files, by id.
std::map<std::int32_t, std::string> FileNames(DBManager& db)
{
    std::vector<file_attributes_struct> files;
    std::map<std::int32_t, std::string> names;
    if (db.ReadFileAttributes(files))
        for (const file_attributes_struct& f : files) {
            std::string path = f.path;
            std::replace(path.begin(), path.end(), '\\', '/');
            names[f.id] = fs::path(path).filename().string();
        }
    return names;
}

// Observations of a point other than its position observations, by time, with the row of the
// receiver holding each.
std::vector<std::tuple<int, double, std::size_t>> PointTimes(const std::vector<receiver_struct>& receivers,
                                                             double line, double point, DBManager& db)
{
    std::vector<std::tuple<int, double, std::size_t>> times;
    for (std::size_t i = 0; i < receivers.size(); ++i)
        if (receivers[i].linenum == line && receivers[i].num == point) {
            receiver_struct r = receivers[i];
            if (!ReadReceiverObservations(r, db))
                continue;
            for (const FB_struct& fb : r.fbs)
                if (!IsPositionObservation(fb))
                    times.emplace_back(fb.day, fb.time, i);
        }
    std::sort(times.begin(), times.end());
    return times;
}

// The split of the point at a time: the receiver holding the first observation from then on
// is split before it; with emptyFirst, also where no observation comes before it.
bool SplitAt(const tessor_parms_struct& parms, double line, double point, int day, double time, bool emptyFirst)
{
    DBManager db(parms);
    std::vector<receiver_struct> receivers;
    if (db.HasErrors() || !db.ReadReceivers(receivers, false, true))
        return false;
    SortReceivers(receivers);
    // Compared as moments: the point's rows store the year's end as its own rows place it.
    const int yearLength = YearLength(parms.Start_Year);
    const Moment from = StoredMoment(day, time, yearLength);
    const auto times = PointTimes(receivers, line, point, db);
    const auto at = std::find_if(times.begin(), times.end(), [&](const auto& t) {
        return StoredMoment(std::get<0>(t), std::get<1>(t), yearLength) >= from;
    });
    if (at == times.end())
        return false;
    const std::size_t row = std::get<2>(*at);
    receiver_struct r = receivers[row];
    if (!ReadReceiverObservations(r, db))
        return false;
    // The pivot is a place in the list the split reads: the first observation from then on.
    const auto first = std::find_if(r.fbs.begin(), r.fbs.end(), [&](const FB_struct& fb) {
        return !IsPositionObservation(fb) && StoredMoment(fb.day, fb.time, yearLength) >= from;
    });
    const auto pivot = first - r.fbs.begin();
    if ((pivot == 0 && !emptyFirst) || first == r.fbs.end())
        return false;
    return SplitReceiverIndex(receivers, static_cast<std::int32_t>(row), static_cast<std::int32_t>(pivot), db);
}

// The index of the point that a split began, with where it begins.
std::optional<receiver_struct> SplitIndexOf(const tessor_parms_struct& parms, double line, double point)
{
    DBManager db(parms);
    std::vector<receiver_struct> receivers;
    if (db.HasErrors() || !db.ReadReceivers(receivers, false, false))
        return std::nullopt;
    for (const receiver_struct& r : receivers)
        if (r.linenum == line && r.num == point && r.split_day >= 0)
            return r;
    return std::nullopt;
}

// Constrains the point's receivers (those of the given indexes, or all); gives the indexes constrained.
std::vector<std::int32_t> ConstrainPoint(const tessor_parms_struct& parms, double line, double point,
                                         const std::vector<std::int32_t>* indexes = nullptr)
{
    std::vector<std::int32_t> constrained;
    DBManager db(parms);
    std::vector<receiver_struct> receivers;
    if (db.HasErrors() || !db.ReadReceivers(receivers, false, false))
        return constrained;
    for (receiver_struct& r : receivers)
        if (r.linenum == line && r.num == point &&
            (!indexes || std::find(indexes->begin(), indexes->end(), r.sps_index) != indexes->end())) {
            r.compute.constrained = true;
            r.compute.solve = true;
            db.WriteReceiver(r, false, false);
            constrained.push_back(r.sps_index);
        }
    return constrained;
}

class Check {
public:
    Check(std::uint64_t seed, const fs::path& folder, const check_options_struct& options)
        : random_(seed), folder_(folder), options_(options)
    {
        result_.seed = seed;
    }

    seed_result_struct Run();

private:
    void Generate();
    void ConvertSources(const Survey& survey);
    void ReadReceiverFile();
    run_report_struct RunProjectIn(const fs::path& work, bool resume, bool rmd);
    // A resume of the edited project, with what the model then expects of it.
    run_report_struct Resume(bool rmd);
    void EditProject(const std::function<void(tessor_parms_struct&)>& edit);

    fs::file_time_type NextTime() { return clockBase_ + std::chrono::seconds(10 * ++clockTicks_); }
    void Write(const fs::path& path, const std::string& bytes)
    {
        WriteBytes(path, bytes);
        fs::last_write_time(path, NextTime());
    }
    std::string Text(const data_file_struct& f) const
    {
        std::vector<std::string> lines;
        for (const Record& r : f.records)
            lines.push_back(Render(r, dataKind_));
        return Joined(lines, f.crlf);
    }
    void WriteIntended(data_file_struct& f)
    {
        f.broken.reset();
        f.brokenRecord.reset();
        Write(f.path, Text(f));
    }
    void WriteIntended(source_file_struct& f)
    {
        f.broken.reset();
        sourceFault_ = false;
        Write(f.path, Joined(f.lines, f.crlf));
    }
    void WriteBroken(data_file_struct& f, std::string bytes, std::optional<std::size_t> record = std::nullopt)
    {
        Write(f.path, bytes);
        f.broken = std::move(bytes);
        f.brokenRecord = record;
    }
    void WriteBroken(source_file_struct& f, std::string bytes, bool fault)
    {
        Write(f.path, bytes);
        f.broken = std::move(bytes);
        sourceFault_ = fault;
    }
    // A data record's text broken in the file, the others as intended.
    void BreakRecord(data_file_struct& f, std::size_t record, const std::function<void(std::string&)>& edit)
    {
        std::vector<std::string> lines;
        for (const Record& r : f.records)
            lines.push_back(Render(r, dataKind_));
        edit(lines[record]);
        WriteBroken(f, Joined(lines, f.crlf), record);
    }
    void BreakSourceRecord(const std::function<void(std::string&)>& edit, bool fault)
    {
        std::vector<std::string> lines = source_.lines;
        const std::size_t record = 1 + static_cast<std::size_t>(random_.Below(static_cast<int>(lines.size()) - 2));
        edit(lines[record]);
        WriteBroken(source_, Joined(lines, source_.crlf), fault);
    }
    void WriteReceiverFile();

    std::vector<std::size_t> ListedFiles() const
    {
        std::vector<std::size_t> listed;
        for (std::size_t k = 0; k < data_.size(); ++k)
            if (data_[k].listed && !data_[k].records.empty())
                listed.push_back(k);
        return listed;
    }
    data_file_struct& AnyDataFile()
    {
        const std::vector<std::size_t> listed = ListedFiles();
        return data_[listed[random_.Any(listed)]];
    }
    std::size_t IndexOf(const data_file_struct& f) const { return static_cast<std::size_t>(&f - data_.data()); }
    std::size_t AnyRecord(const data_file_struct& f) { return random_.Any(f.records); }
    // Whether a data file of n records still gives one past the header lines the reading
    // settings skip: one that gives none keeps what it stored, where a fresh run has none.
    bool GivesARecord(std::size_t n) const { return n > static_cast<std::size_t>(skipLines_); }

    // Whether a record put into a file would make two records of a key the person rejected
    // in it: which of two alike a later edit takes away is no one's to say.
    bool AddsRejectedTwin(std::size_t file, const Record& r) const;
    // The records a file's read gives the database; none where its read keeps what is stored.
    void UpdateApplied();
    std::vector<Record> TakenRecords(const data_file_struct& f) const;

    bool ApplyEdit();
    bool RecordEdit(int which);
    bool FaultEdit(int which);
    bool PointEdit(int which);
    bool FileEdit(int which);
    bool PersonRejects();
    bool PersonSplits();
    void PersonConstrains();
    bool RemoveRecords(data_file_struct& f, const std::function<bool(const Record&)>& pick, const std::string& what);
    bool BringBack();
    bool RemoveSplitRows(bool after);
    void Replay(const person_edit_struct& edit, const tessor_parms_struct& parms) const;
    std::vector<std::string> ExpectedKeptMarks() const;
    std::string Log(const std::string& text)
    {
        result_.edits.push_back(text);
        return text;
    }

    Random random_;
    fs::path folder_;
    check_options_struct options_;
    seed_result_struct result_;

    DataKind dataKind_ = DataKind::SingleDelimited;
    SourceKind sourceKind_ = SourceKind::Sps21;
    bool constrained_ = false;
    bool rmdRuns_ = false;  // some runs are made with movement detection
    bool crossing_ = false;  // the survey crosses the year's end
    std::size_t batch_ = 0;
    int year_ = 2024;
    int skipLines_ = 0;
    survey_spec_struct spec_;
    written_survey_struct written_;
    std::vector<data_file_struct> data_;
    source_file_struct source_;
    bool sourceFault_ = false;  // the source file holds a fault every read names
    std::vector<std::string> receiverHeader_;
    std::vector<preplot_point_struct> preplot_;
    bool receiverFileEditable_ = false;
    std::vector<stashed_records_struct> stash_;
    std::vector<person_edit_struct> person_;
    std::vector<reject_struct> rejects_;
    std::vector<std::pair<double, double>> splitPoints_;
    std::map<std::string, bool> modes_;  // the mode of the run that last solved each receiver
    SolveRecorder solves_;
    tessor_parms_struct workParms_;  // of the resumed project's last run
    fs::file_time_type clockBase_;
    int clockTicks_ = 0;
    int extraFiles_ = 0;
};

void Check::Generate()
{
    dataKind_ = static_cast<DataKind>(random_.Below(4));
    sourceKind_ = static_cast<SourceKind>(random_.Below(3));
    constrained_ = random_.Chance(30);
    batch_ = random_.Chance(50) ? 0 : 16;
    year_ = random_.Chance(50) ? 2024 : 2023;
    rmdRuns_ = random_.Chance(25) && !options_.without.contains("rmd");

    spec_.name = "Check";
    spec_.receiverLines = 2;
    // Some surveys with more observations a receiver than a re-read writes over one at a
    // time: a receiver picked again is written over in one pass.
    const bool long_ = random_.Chance(30);
    spec_.receiversPerLine = long_ ? 2 : 3 + random_.Below(2);
    spec_.observationsPerReceiver = long_ ? 66 + 2 * random_.Below(6) : 16 + 4 * random_.Below(3);
    spec_.kinds = IsMulti(dataKind_) ? ObservationKinds::Ranges : static_cast<ObservationKinds>(random_.Below(3));
    // Near the year's end the position observations take the year's length as their day; a
    // survey over the year's end gives the new year's days from 1 on.
    const int kind = random_.Below(10);
    crossing_ = kind < 3;
    spec_.startDay = crossing_ ? YearLength(year_) : kind < 6 ? 362 : 120;
    spec_.rangeNoiseSd = 0.2;
    spec_.pickNoiseSd = 0.2;
    spec_.seed = result_.seed;
    spec_.movingReceiver = random_.Chance(30) ? random_.Below(spec_.receiverLines * spec_.receiversPerLine) : -1;
    spec_.moveDistance = 20.0;
    if (crossing_) {
        // Midnight of the year's last day falls in the middle of the survey.
        const Survey plain(spec_);
        const source_struct& last = plain.Sources().back();
        const int length = (last.day - spec_.startDay) * 86400 + static_cast<int>(last.time);
        spec_.startSecond = 86400 - length / 2 / 10 * 10;
        spec_.yearLength = YearLength(year_);
    }

    result_.kind = std::string(DataKindName(dataKind_)) + ", " + SourceKindName(sourceKind_) + ", " +
                   (constrained_ ? "position observations in use" : "position observations unused") + ", " +
                   std::to_string(spec_.receiverLines * spec_.receiversPerLine) + " receivers of " +
                   std::to_string(spec_.observationsPerReceiver) + " " +
                   (spec_.kinds == ObservationKinds::Picks    ? "picks"
                    : spec_.kinds == ObservationKinds::Ranges ? "ranges"
                                                              : "picks and ranges") +
                   (spec_.movingReceiver >= 0 ? ", one that moves" : "") + ", day " + std::to_string(spec_.startDay) +
                   " of " + std::to_string(year_) + (crossing_ ? " over the year's end" : "") +
                   (batch_ ? ", batches of 16" : "") + (rmdRuns_ ? ", runs with and without --rmd" : "");

    const Survey survey(spec_);
    written_ = WriteSurveyProject(survey, folder_ / "project");
    // Every input file's time lies a day back and each write moves it on by 10 s: no read
    // meets a file written in its own second, which a run takes as changed, so what a
    // resume reads again does not hang on how fast the machine runs the seed.
    clockBase_ = fs::last_write_time(written_.sourceFile) - std::chrono::hours(24);
    for (const fs::path& path : written_.dataFiles)
        fs::last_write_time(path, clockBase_);
    for (const fs::path& path : {written_.sourceFile, written_.receiverFile})
        fs::last_write_time(path, clockBase_);

    for (const fs::path& path : written_.dataFiles) {
        data_file_struct f;
        f.path = path;
        f.crlf = true;
        std::istringstream in(ReadBytes(path));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            Record r = SplitRecord(line);
            if (r.size() == 9)
                f.records.push_back(std::move(r));
        }
        data_.push_back(std::move(f));
        WriteIntended(data_.back());
    }
    ConvertSources(survey);
    for (const truth_receiver_struct& t : survey.Truth())
        preplot_.push_back({t});
    ReadReceiverFile();

    EditProject([&](tessor_parms_struct& parms) {
        parms.Fb_Formats = {DataFormat(dataKind_)};
        parms.Start_Year = year_;
        if (constrained_)
            parms.Constrained_Sd = 1.0f;
        if (sourceKind_ == SourceKind::Sps10) {
            // The line number fills the sixteen columns of revision 1.0.
            parms.Sline_Parse = true;
            parms.Sline_Col = 2;
            parms.Sline_Len = 16;
        }
        if (sourceKind_ == SourceKind::P190) {
            parms.P1_Source = true;
            parms.P1_Id = {'S', '1', '1', '1'};
            parms.Source_Matching = 0;
        }
    });
}

std::string PreplotText(const preplot_point_struct& p)
{
    SpsRecordFields f;
    f.line = NumberText(p.truth.line);
    f.point = p.truth.point;
    f.index = '1';
    f.code = p.code;
    f.waterDepth = Utils::FormatFixedDot(p.truth.preplotDepth + p.dDepth, 1);
    f.easting = Utils::FormatFixedDot(p.truth.preplotE + p.dE, 2);
    f.northing = Utils::FormatFixedDot(p.truth.preplotN + p.dN, 2);
    std::string record = FormatSpsReceiverRecord(SpsRevision2, f);
    record[0] = 'R';
    return record;
}

// The generated receiver file taken apart: its header and a record a point, which edits
// change only where the records read back as written.
void Check::ReadReceiverFile()
{
    std::istringstream in(ReadBytes(written_.receiverFile));
    std::vector<std::string> records;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == 'R')
            records.push_back(line);
        else if (records.empty())
            receiverHeader_.push_back(line);
    }
    receiverFileEditable_ = records.size() == preplot_.size();
    for (std::size_t k = 0; receiverFileEditable_ && k < records.size(); ++k)
        receiverFileEditable_ = records[k] == PreplotText(preplot_[k]);
}

void Check::WriteReceiverFile()
{
    std::vector<std::string> lines = receiverHeader_;
    for (const preplot_point_struct& p : preplot_)
        if (p.present)
            lines.push_back(PreplotText(p));
    Write(written_.receiverFile, Joined(lines, true));
}

void Check::ConvertSources(const Survey& survey)
{
    source_.path = written_.sourceFile;
    source_.crlf = true;
    switch (sourceKind_) {
    case SourceKind::Sps21:
        source_.lines.push_back(SpsH00Revision2);
        for (const source_struct& s : survey.Sources())
            source_.lines.push_back(SourceRecord(s));
        break;
    case SourceKind::Sps10:
        source_.lines.push_back(SpsH00Revision1);
        for (const source_struct& s : survey.Sources()) {
            SpsRecordFields f;
            f.line = NumberText(s.linenum);
            f.point = s.num;
            f.code = "E1";
            f.waterDepth = Utils::FormatFixedDot(s.water_depth, 0);
            f.easting = Utils::FormatFixedDot(s.E, 2);
            f.northing = Utils::FormatFixedDot(s.N, 2);
            const int t = static_cast<int>(s.time);
            f.dayTime = Utils::FormatText("%03d%02d%02d%02d", s.day, t / 3600, t / 60 % 60, t % 60);
            std::string record = FormatSpsReceiverRecord(SpsRevision1, f);
            record[0] = 'S';
            source_.lines.push_back(record);
        }
        break;
    case SourceKind::P190:
        // Vessel 1, source 1, other 1, matched by time; the columns of the SPS 2.1 record.
        source_.lines.push_back("H0100 Survey shots as P1/90");
        for (const source_struct& s : survey.Sources()) {
            const std::string sps = SourceRecord(s);
            const auto field = [&](std::size_t column, std::size_t length) { return sps.substr(column - 1, length); };
            const auto right = [](const std::string& text, std::size_t width) {
                const std::size_t first = text.find_first_not_of(' ');
                return Right(first == std::string::npos ? "" : text.substr(first), width);
            };
            std::string record(80, ' ');
            record[0] = 'S';
            record.replace(1, 6, "SURVEY");
            record.replace(16, 3, "111");
            record.replace(19, 6, right(std::to_string(std::lround(s.num)), 6));
            record.replace(46, 9, right(field(47, 9), 9));
            record.replace(55, 9, right(field(56, 10), 9));
            record.replace(64, 6, right(field(41, 6), 6));
            record.replace(70, 3, field(72, 3));
            record.replace(73, 6, field(75, 6));
            source_.lines.push_back(record);
        }
        source_.timeColumn = 73;
        break;
    }
    WriteIntended(source_);
}

void Check::EditProject(const std::function<void(tessor_parms_struct&)>& edit)
{
    tessor_parms_struct parms;
    double version = 0.0;
    if (!LoadProjectFile(written_.projectFile.string(), version, parms))
        throw std::runtime_error("cannot read " + written_.projectFile.string());
    edit(parms);
    if (!SaveProjectFile(written_.projectFile.string(), version, parms))
        throw std::runtime_error("cannot write " + written_.projectFile.string());
}

run_report_struct Check::RunProjectIn(const fs::path& work, bool resume, bool rmd)
{
    run_options_struct options;
    options.workFolder = work;
    options.resume = resume;
    options.rmd = rmd;
    options.observationBatch = batch_;
    options.measure = &solves_;
    solves_.solved.clear();
    return RunProject(written_.projectFile, options);
}

std::vector<Record> Check::TakenRecords(const data_file_struct& f) const
{
    if (!f.listed)
        return {};
    if (f.broken && !f.brokenRecord)
        return f.applied;
    std::vector<Record> taken;
    for (std::size_t k = 0; k < f.records.size(); ++k)
        if ((k != 0 || skipLines_ == 0) && (!f.brokenRecord || *f.brokenRecord != k))
            taken.push_back(f.records[k]);
    return taken;
}

// The model of the person's rejects after a read: one whose row no longer comes from its
// file waits for its record's return at the point, and is given to the first row of its
// record that comes (back) to the point in any file; a row that never went takes none.
void Check::UpdateApplied()
{
    std::map<std::pair<std::size_t, std::string>, int> before, after;
    for (std::size_t k = 0; k < data_.size(); ++k) {
        for (const Record& r : data_[k].applied)
            ++before[{k, KeyOf(r)}];
        data_[k].applied = TakenRecords(data_[k]);
        for (const Record& r : data_[k].applied)
            ++after[{k, KeyOf(r)}];
    }
    const auto count = [](const auto& counts, std::size_t file, const std::string& key) {
        const auto found = counts.find({file, key});
        return found == counts.end() ? 0 : found->second;
    };
    for (reject_struct& r : rejects_)
        if (r.file && count(after, *r.file, r.key) == 0) {
            r.copiesWhenKept.clear();
            for (std::size_t k = 0; k < data_.size(); ++k)
                if (k != *r.file)
                    r.copiesWhenKept[k] = count(before, k, r.key);
            r.file.reset();
        }
    for (reject_struct& r : rejects_) {
        if (r.file)
            continue;
        for (std::size_t k = 0; k < data_.size(); ++k) {
            const bool taken = std::any_of(rejects_.begin(), rejects_.end(), [&](const reject_struct& other) {
                return other.file == k && other.key == r.key;
            });
            const auto then = r.copiesWhenKept.find(k);
            const int held = then == r.copiesWhenKept.end() ? 0 : then->second;
            if (!taken && count(after, k, r.key) > held) {
                r.file = k;
                break;
            }
        }
    }
}

bool Check::AddsRejectedTwin(std::size_t file, const Record& r) const
{
    const std::string key = KeyOf(r);
    if (std::none_of(rejects_.begin(), rejects_.end(), [&](const reject_struct& j) { return j.key == key; }))
        return false;
    const auto holds = [&](const std::vector<Record>& records) {
        return std::any_of(records.begin(), records.end(), [&](const Record& x) { return KeyOf(x) == key; });
    };
    return holds(data_[file].records) || holds(data_[file].applied);
}

run_report_struct Check::Resume(bool rmd)
{
    const std::map<std::string, std::string> outputBefore = FolderFiles(folder_ / "work" / "Output");
    const run_report_struct resumed = RunProjectIn(folder_ / "work", true, rmd);
    if (!resumed.parms.Project_Name.empty())
        workParms_ = resumed.parms;
    for (const std::string& key : solves_.solved)
        modes_[key] = rmd;
    UpdateApplied();
    std::string note = resumed.ok ? " (resume ok" : " (resume failed";
    note += rmd ? ", --rmd)" : ")";
    if (!result_.edits.empty())
        result_.edits.back() += note;
    // A failure stays told while its cause stays; a run that fails leaves the output of the
    // last run that worked as it was.
    // A record broken in a file's header lines, which the reading settings skip, is no fault.
    const bool fault = sourceFault_ || std::any_of(data_.begin(), data_.end(), [&](const data_file_struct& f) {
                           return f.listed && f.broken && !(f.brokenRecord && *f.brokenRecord == 0 && skipLines_ != 0);
                       });
    if (fault && resumed.ok && result_.difference.empty())
        result_.difference = "a resume with a fault in its files exited 0 (after edit " +
                             std::to_string(result_.edits.size()) + ")\n";
    if (!resumed.ok && result_.difference.empty() && !options_.without.contains("failed-output") && FolderFiles(folder_ / "work" / "Output") != outputBefore)
        result_.difference = "a resume that failed changed the output folder (after edit " +
                             std::to_string(result_.edits.size()) + "): " + resumed.error + "\n";
    return resumed;
}

// The person rejects an observation of a receiver in the observation list and has the
// receiver solved again.
bool Check::PersonRejects()
{
    DBManager db(workParms_);
    std::vector<receiver_struct> receivers;
    if (db.HasErrors() || !db.ReadReceivers(receivers, true, false) || receivers.empty())
        return false;
    const std::map<std::int32_t, std::string> names = FileNames(db);
    receiver_struct& r = receivers[random_.Any(receivers)];
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < r.fbs.size(); ++i)
        if (!IsPositionObservation(r.fbs[i]) && r.fbs[i].status != ObservationStatus::Reject)
            candidates.push_back(i);
    if (candidates.empty())
        return false;
    FB_struct& fb = r.fbs[candidates[random_.Any(candidates)]];
    // The record of the row, which must be the only one alike in its file.
    const auto name = names.find(fb.file_id);
    if (name == names.end())
        return false;
    std::optional<std::size_t> file;
    for (std::size_t k = 0; k < data_.size(); ++k)
        if (data_[k].path.filename().string() == name->second)
            file = k;
    if (!file)
        return false;
    const data_file_struct& f = data_[*file];
    std::vector<const Record*> alike;
    for (const Record& record : f.applied)
        if (RowIsRecord(r, fb, record))
            alike.push_back(&record);
    if (alike.size() != 1)
        return false;
    const std::string key = KeyOf(*alike.front());
    const auto copies = [&](const std::vector<Record>& records) {
        return std::count_if(records.begin(), records.end(), [&](const Record& x) { return KeyOf(x) == key; });
    };
    if (copies(f.records) > 1 || copies(f.applied) > 1 ||
        std::any_of(rejects_.begin(), rejects_.end(), [&](const reject_struct& j) { return j.key == key; }))
        return false;
    fb.status = ObservationStatus::Reject;
    r.compute.solve = true;
    if (!db.WriteReceiverFull(r))
        return false;
    reject_struct j;
    j.record = *alike.front();
    j.key = key;
    j.file = *file;
    j.mark = {r.linenum, r.num, fb.s_line_name.str(), fb.s_id_name.str(), fb.s_index_name.str(), fb.time, fb.type,
              fb.observed};
    rejects_.push_back(j);
    person_edit_struct e;
    e.kind = person_edit_struct::Kind::Reject;
    e.line = r.linenum;
    e.point = r.num;
    e.reject = rejects_.size() - 1;
    person_.push_back(e);
    Log("hand reject of " + NumberText(r.linenum) + "/" + NumberText(r.num) + " " + std::string(1, fb.type) +
        " shot " + fb.s_line_name.str() + "/" + fb.s_id_name.str() + " of " + name->second);
    return true;
}

bool Check::PersonSplits()
{
    DBManager db(workParms_);
    std::vector<receiver_struct> receivers;
    if (db.HasErrors() || !db.ReadReceivers(receivers, false, true) || receivers.empty())
        return false;
    const receiver_struct& pick = receivers[random_.Any(receivers)];
    const double line = pick.linenum, point = pick.num;
    if (std::find(splitPoints_.begin(), splitPoints_.end(), std::make_pair(line, point)) != splitPoints_.end())
        return false;
    const auto times = PointTimes(receivers, line, point, db);
    if (times.size() < 8)
        return false;
    const auto& [day, time, row] = times[static_cast<std::size_t>(3 + random_.Below(static_cast<int>(times.size()) - 6))];
    if (!SplitAt(workParms_, line, point, day, time, false))
        return false;
    const std::optional<receiver_struct> made = SplitIndexOf(workParms_, line, point);
    person_edit_struct e;
    e.kind = person_edit_struct::Kind::Split;
    e.line = line;
    e.point = point;
    e.start = StoredMoment(day, time, YearLength(year_));
    e.newIndex = made ? made->sps_index : 2;
    person_.push_back(e);
    splitPoints_.emplace_back(line, point);
    Log("split of " + NumberText(line) + "/" + NumberText(point) + " at day " + std::to_string(day) + " " +
        NumberText(time) + " s into index " + std::to_string(e.newIndex));
    return true;
}

void Check::PersonConstrains()
{
    DBManager db(workParms_);
    std::vector<receiver_struct> receivers;
    if (db.HasErrors() || !db.ReadReceivers(receivers, false, false) || receivers.empty())
        return;
    const receiver_struct& pick = receivers[random_.Any(receivers)];
    person_edit_struct e;
    e.kind = person_edit_struct::Kind::Constrain;
    e.line = pick.linenum;
    e.point = pick.num;
    e.indexes = ConstrainPoint(workParms_, e.line, e.point);
    person_.push_back(e);
    Log("constrained " + NumberText(e.line) + "/" + NumberText(e.point));
}

// The person's edit made again on a fresh run of the final files: a reject on its record's
// row in the file the model has it in; a split by its time, its new index beginning where
// the person's began even where its first rows went (or all rows before it).
void Check::Replay(const person_edit_struct& e, const tessor_parms_struct& parms) const
{
    switch (e.kind) {
    case person_edit_struct::Kind::Split: {
        const int yearLength = YearLength(parms.Start_Year);
        // A day the final year does not have (the start year changed since) is the next
        // year's, as the project reads the split's day then.
        const Moment start = e.start.first < 1000 ? StoredMoment(e.start.first, e.start.second, yearLength) : e.start;
        const int day = StoredDay(start, yearLength);
        {
            DBManager db(parms);
            std::vector<receiver_struct> receivers;
            if (db.HasErrors() || !db.ReadReceivers(receivers, false, true))
                return;
            SortReceivers(receivers);
            const auto times = PointTimes(receivers, e.line, e.point, db);
            const auto at = std::find_if(times.begin(), times.end(), [&](const auto& t) {
                return StoredMoment(std::get<0>(t), std::get<1>(t), yearLength) >= start;
            });
            if (at == times.end())
                return;  // no row of the new index: nothing to split
            if (at == times.begin()) {
                // No row before it: the point's rows are all the new index's.
                if (!SetReceiverIndex(receivers, {static_cast<std::int32_t>(std::get<2>(*at))}, e.newIndex, db))
                    return;
            } else if (!SplitAt(parms, e.line, e.point, day, start.second, false)) {
                return;
            }
        }
        DBManager db(parms);
        std::vector<receiver_struct> receivers;
        if (db.HasErrors() || !db.ReadReceivers(receivers, false, true))
            return;
        for (receiver_struct& r : receivers)
            if (r.linenum == e.line && r.num == e.point && r.sps_index == e.newIndex) {
                r.split_day = day;
                r.split_time = start.second;
                // Solved again, as a split's indexes are.
                MarkForSolving(r);
                db.WriteReceiver(r, false, true);
            }
        return;
    }
    case person_edit_struct::Kind::Constrain: ConstrainPoint(parms, e.line, e.point, &e.indexes); return;
    case person_edit_struct::Kind::Reject: {
        const reject_struct& j = rejects_[e.reject];
        if (!j.file)
            return;
        DBManager db(parms);
        std::vector<receiver_struct> receivers;
        if (db.HasErrors() || !db.ReadReceivers(receivers, true, false))
            return;
        const std::map<std::int32_t, std::string> names = FileNames(db);
        const std::string file = data_[*j.file].path.filename().string();
        for (receiver_struct& r : receivers) {
            if (r.linenum != e.line || r.num != e.point)
                continue;
            for (FB_struct& fb : r.fbs) {
                const auto name = names.find(fb.file_id);
                if (name != names.end() && name->second == file && RowIsRecord(r, fb, j.record) &&
                    fb.status != ObservationStatus::Reject) {
                    fb.status = ObservationStatus::Reject;
                    r.compute.solve = true;
                    db.WriteReceiverFull(r);
                    return;
                }
            }
        }
        return;
    }
    }
}

std::vector<std::string> Check::ExpectedKeptMarks() const
{
    std::vector<std::string> marks;
    for (const reject_struct& j : rejects_)
        if (!j.file)
            marks.push_back(j.mark.Text() + " status " + std::to_string(static_cast<int>(ObservationStatus::Reject)));
    std::sort(marks.begin(), marks.end());
    return marks;
}

bool Check::RemoveRecords(data_file_struct& f, const std::function<bool(const Record&)>& pick, const std::string& what)
{
    stashed_records_struct s;
    s.file = IndexOf(f);
    std::vector<Record> kept;
    for (std::size_t k = 0; k < f.records.size(); ++k)
        if (pick(f.records[k]))
            s.records.emplace_back(k, f.records[k]);
        else
            kept.push_back(f.records[k]);
    if (s.records.empty() || !GivesARecord(kept.size()))
        return false;
    f.records = std::move(kept);
    s.what = what + " of " + f.path.filename().string();
    WriteIntended(f);
    Log(s.what + " removed");
    stash_.push_back(std::move(s));
    return true;
}

// Records taken out before come back: to their places, or to the end of their file.
bool Check::BringBack()
{
    if (stash_.empty())
        return false;
    const std::size_t at = random_.Any(stash_);
    stashed_records_struct s = stash_[at];
    data_file_struct& f = data_[s.file];
    for (const auto& [place, record] : s.records)
        if (AddsRejectedTwin(s.file, record))
            return false;
    const bool toTheEnd = random_.Chance(40);
    for (const auto& [place, record] : s.records) {
        const std::size_t where = toTheEnd ? f.records.size() : std::min(place, f.records.size());
        f.records.insert(f.records.begin() + static_cast<std::ptrdiff_t>(where), record);
    }
    WriteIntended(f);
    stash_.erase(stash_.begin() + static_cast<std::ptrdiff_t>(at));
    Log(s.what + " brought back" + (toTheEnd ? " at its end" : ""));
    return true;
}

// The rows of a split point's new index (or those before it) leave every file for a while.
bool Check::RemoveSplitRows(bool after)
{
    std::vector<const person_edit_struct*> splits;
    for (const person_edit_struct& e : person_)
        if (e.kind == person_edit_struct::Kind::Split)
            splits.push_back(&e);
    if (splits.empty())
        return false;
    const person_edit_struct& e = *splits[random_.Any(splits)];
    bool removed = false;
    for (const std::size_t k : ListedFiles()) {
        const auto pick = [&](const Record& r) {
            return PointOf(r) == Point{e.line, e.point} && (MomentOf(r) >= e.start) == after;
        };
        removed = RemoveRecords(data_[k], pick,
                                std::string("the records of split ") + NumberText(e.line) + "/" + NumberText(e.point) +
                                    (after ? " from its split on" : " before its split")) ||
                  removed;
    }
    return removed;
}

bool Check::RecordEdit(int which)
{
    const auto name = [](const fs::path& p) { return p.filename().string(); };
    switch (which) {
    case 0: {  // a pick (or range) changed
        data_file_struct& f = AnyDataFile();
        const std::size_t i = AnyRecord(f);
        f.records[i][8] = Utils::FormatFixedDot(std::stod(f.records[i][8]) + 0.5, 4);
        WriteIntended(f);
        Log("value of record " + std::to_string(i + 1) + " of " + name(f.path) + " changed");
        return true;
    }
    case 1: {  // two records swapped
        data_file_struct& f = AnyDataFile();
        const std::size_t i = AnyRecord(f), j = AnyRecord(f);
        if (i == j || f.records[i] == f.records[j])
            return false;
        std::swap(f.records[i], f.records[j]);
        WriteIntended(f);
        Log("records " + std::to_string(i + 1) + " and " + std::to_string(j + 1) + " of " + name(f.path) + " swapped");
        return true;
    }
    case 2: {  // a record repeated after itself
        data_file_struct& f = AnyDataFile();
        const std::size_t i = AnyRecord(f);
        if (AddsRejectedTwin(IndexOf(f), f.records[i]))
            return false;
        f.records.insert(f.records.begin() + static_cast<std::ptrdiff_t>(i), f.records[i]);
        WriteIntended(f);
        Log("record " + std::to_string(i + 1) + " of " + name(f.path) + " repeated");
        return true;
    }
    case 3: {  // a record moved to another file's end
        data_file_struct& from = AnyDataFile();
        data_file_struct& to = AnyDataFile();
        if (&from == &to || !GivesARecord(from.records.size() - 1))
            return false;
        const std::size_t i = AnyRecord(from);
        if (AddsRejectedTwin(IndexOf(to), from.records[i]))
            return false;
        to.records.push_back(from.records[i]);
        from.records.erase(from.records.begin() + static_cast<std::ptrdiff_t>(i));
        WriteIntended(from);
        WriteIntended(to);
        Log("record " + std::to_string(i + 1) + " of " + name(from.path) + " moved to the end of " + name(to.path));
        return true;
    }
    case 4: {  // a receiver's records deleted from a file, for a while
        data_file_struct& f = AnyDataFile();
        const Point point = PointOf(f.records[AnyRecord(f)]);
        return RemoveRecords(f, [&](const Record& r) { return PointOf(r) == point; },
                             "the records of receiver " + NumberText(point.first) + "/" + NumberText(point.second));
    }
    case 5: {  // a record inserted at the top
        data_file_struct& f = AnyDataFile();
        const data_file_struct& other = AnyDataFile();
        const std::size_t i = AnyRecord(other);
        if (AddsRejectedTwin(IndexOf(f), other.records[i]))
            return false;
        f.records.insert(f.records.begin(), other.records[i]);
        WriteIntended(f);
        Log("record " + std::to_string(i + 1) + " of " + name(other.path) + " inserted at the top of " + name(f.path));
        return true;
    }
    case 6: {  // line ends changed
        if (random_.Chance(70)) {
            data_file_struct& f = AnyDataFile();
            f.crlf = !f.crlf;
            WriteIntended(f);
            Log("line ends of " + name(f.path) + " made " + (f.crlf ? "CR LF" : "LF"));
        } else {
            source_.crlf = !source_.crlf;
            WriteIntended(source_);
            Log("line ends of the source file made " + std::string(source_.crlf ? "CR LF" : "LF"));
        }
        return true;
    }
    case 7: {  // a file touched
        if (random_.Chance(70)) {
            data_file_struct& f = AnyDataFile();
            if (f.broken)
                return false;
            fs::last_write_time(f.path, NextTime());
            Log(name(f.path) + " touched");
        } else {
            if (source_.broken)
                return false;
            fs::last_write_time(source_.path, NextTime());
            Log("the source file touched");
        }
        return true;
    }
    }
    return false;
}

bool Check::FaultEdit(int which)
{
    const auto name = [](const fs::path& p) { return p.filename().string(); };
    switch (which) {
    case 0: {  // the last record cut, bare or padded with NULs
        const bool nul = random_.Chance(50);
        if (random_.Chance(70)) {
            data_file_struct& f = AnyDataFile();
            WriteBroken(f, CutInLastRecord(Text(f), nul));
            Log(name(f.path) + " cut inside its last record" + (nul ? ", padded with NULs" : ""));
        } else {
            WriteBroken(source_, CutInLastRecord(Joined(source_.lines, source_.crlf), nul), true);
            Log("the source file cut inside its last record" + std::string(nul ? ", padded with NULs" : ""));
        }
        return true;
    }
    case 1: {  // an empty value
        data_file_struct& f = AnyDataFile();
        const std::size_t i = AnyRecord(f);
        Record r = f.records[i];
        r[8].clear();
        const std::string line = Render(r, dataKind_);
        BreakRecord(f, i, [&](std::string& text) { text = line; });
        Log("value of record " + std::to_string(i + 1) + " of " + name(f.path) + " emptied");
        return true;
    }
    case 2: {  // a NUL in a value
        if (random_.Chance(70)) {
            data_file_struct& f = AnyDataFile();
            const std::size_t i = AnyRecord(f);
            BreakRecord(f, i, [](std::string& text) { text[text.size() - 2] = '\0'; });
            Log("a NUL in the value of record " + std::to_string(i + 1) + " of " + name(f.path));
        } else {
            const int column = source_.eastingColumn + 3;
            BreakSourceRecord([&](std::string& text) { text[static_cast<std::size_t>(column)] = '\0'; }, true);
            Log("a NUL in the easting of a source record");
        }
        return true;
    }
    case 3: {  // a fixed record one character short
        if (!IsFixed(dataKind_))
            return false;
        data_file_struct& f = AnyDataFile();
        const std::size_t i = AnyRecord(f);
        BreakRecord(f, i, [](std::string& text) { text.pop_back(); });
        Log("record " + std::to_string(i + 1) + " of " + name(f.path) + " one character short");
        return true;
    }
    case 4: {  // a blank inside a time
        if (random_.Chance(70)) {
            data_file_struct& f = AnyDataFile();
            const std::size_t i = AnyRecord(f);
            Record r = f.records[i];
            r[1][4] = ' ';
            const std::string line = Render(r, dataKind_);
            BreakRecord(f, i, [&](std::string& text) { text = line; });
            Log("a blank inside the time of record " + std::to_string(i + 1) + " of " + name(f.path));
        } else {
            const int column = source_.timeColumn + 3;
            BreakSourceRecord([&](std::string& text) { text[static_cast<std::size_t>(column)] = ' '; }, false);
            Log("a blank inside the time of a source record");
        }
        return true;
    }
    case 5: {  // source records the readers take loosely
        if (!options_.looseSourceRecords)
            return false;
        if (random_.Chance(50)) {
            const std::size_t column = static_cast<std::size_t>(source_.eastingColumn);
            BreakSourceRecord([&](std::string& text) { text.replace(column, 9, 9, ' '); }, false);
            Log("a source record's easting blank");
        } else {
            const std::size_t length = static_cast<std::size_t>(source_.timeColumn + 5);
            BreakSourceRecord([&](std::string& text) { text.resize(length); }, false);
            Log("a source record one character short of its time");
        }
        return true;
    }
    case 6: {  // a file mended before the end
        for (data_file_struct& f : data_)
            if (f.broken) {
                WriteIntended(f);
                Log(name(f.path) + " copied whole again");
                return true;
            }
        if (source_.broken) {
            WriteIntended(source_);
            Log("the source file copied whole again");
            return true;
        }
        return false;
    }
    }
    return false;
}

// Edits of a point's records: picked again, or leaving and coming back.
bool Check::PointEdit(int which)
{
    switch (which) {
    case 0: {  // every record of a point in a file picked again
        data_file_struct& f = AnyDataFile();
        const Point point = PointOf(f.records[AnyRecord(f)]);
        int changed = 0;
        for (Record& r : f.records)
            if (PointOf(r) == point) {
                r[8] = Utils::FormatFixedDot(std::stod(r[8]) + 0.25, 4);
                ++changed;
            }
        WriteIntended(f);
        Log(std::to_string(changed) + " records of receiver " + NumberText(point.first) + "/" +
            NumberText(point.second) + " in " + f.path.filename().string() + " picked again");
        return true;
    }
    case 1: {  // a run of a point's records leaves its file for a while
        data_file_struct& f = AnyDataFile();
        const Record& pick = f.records[AnyRecord(f)];
        const Point point = PointOf(pick);
        const Moment from = MomentOf(pick);
        const bool later = random_.Chance(50);
        return RemoveRecords(
            f, [&](const Record& r) { return PointOf(r) == point && (later ? MomentOf(r) >= from : MomentOf(r) <= from); },
            "the records of receiver " + NumberText(point.first) + "/" + NumberText(point.second) +
                (later ? " from day " : " up to day ") + pick[0] + " " + pick[1]);
    }
    case 2: return BringBack();
    case 3: return RemoveSplitRows(true);
    case 4: return RemoveSplitRows(false);
    }
    return false;
}

// Edits of the receiver file and of the project's list of data files.
bool Check::FileEdit(int which)
{
    const auto pointName = [](const preplot_point_struct& p) {
        return NumberText(p.truth.line) + "/" + NumberText(p.truth.point);
    };
    switch (which) {
    case 0:
    case 1:
    case 2:
    case 3: {  // the receiver file: a point removed, moved, its code and depth changed, restored
        if (!receiverFileEditable_)
            return false;
        preplot_point_struct& p = preplot_[random_.Any(preplot_)];
        std::string what;
        if (which == 0) {
            if (!p.present || std::count_if(preplot_.begin(), preplot_.end(), [](const auto& q) { return q.present; }) < 2)
                return false;
            p.present = false;
            what = "removed";
        } else if (which == 1) {
            p.dE += 10.0 + random_.Below(20);
            p.dN -= 5.0 + random_.Below(20);
            what = "moved";
        } else if (which == 2) {
            p.code = p.code == "HG" ? "HX" : "HG";
            p.dDepth += 3.0;
            what = "given code " + p.code + " and another depth";
        } else {
            if (p.present && p.dE == 0.0 && p.dN == 0.0 && p.dDepth == 0.0 && p.code == "HG")
                return false;
            p = preplot_point_struct{p.truth};
            what = "restored";
        }
        WriteReceiverFile();
        Log("receiver " + pointName(p) + " of the receiver file " + what);
        return true;
    }
    case 4: {  // a data file added, with records of a point copied or moved from another
        const std::size_t from = IndexOf(AnyDataFile());
        const Point point = PointOf(data_[from].records[AnyRecord(data_[from])]);
        const bool move = random_.Chance(50);
        data_file_struct f;
        f.path = data_[from].path.parent_path() / ("Check_extra_" + std::to_string(extraFiles_ + 1) + ".txt");
        std::vector<Record> kept;
        for (const Record& r : data_[from].records)
            if (PointOf(r) == point && random_.Chance(70))
                f.records.push_back(r);
            else
                kept.push_back(r);
        if (!GivesARecord(f.records.size()) || (move && !GivesARecord(kept.size())))
            return false;
        // A copy of a record the person rejected makes twins in two files (the reject stays
        // with its own); moved, the record takes its reject along.
        const std::size_t index = data_.size();
        data_.push_back(std::move(f));
        for (const Record& r : data_.back().records)
            if (AddsRejectedTwin(index, r)) {
                data_.pop_back();
                return false;
            }
        ++extraFiles_;
        if (move) {
            data_[from].records = kept;
            WriteIntended(data_[from]);
        }
        data_file_struct& added = data_.back();
        WriteIntended(added);
        const std::string fileName = added.path.filename().string();
        EditProject([&](tessor_parms_struct& parms) {
            parms.Fb_Files.push_back(fileName);
            parms.Fb_Indexes.push_back(0);
        });
        Log("data file " + fileName + " added with " + std::to_string(added.records.size()) + " records of receiver " +
            NumberText(point.first) + "/" + NumberText(point.second) + (move ? " moved from " : " copied from ") +
            data_[from].path.filename().string());
        return true;
    }
    case 5: {  // a data file taken off the project's list, for a while
        const std::vector<std::size_t> listed = ListedFiles();
        if (listed.size() < 2)
            return false;
        data_file_struct& f = data_[listed[random_.Any(listed)]];
        const std::string fileName = f.path.filename().string();
        EditProject([&](tessor_parms_struct& parms) {
            const auto at = std::find(parms.Fb_Files.begin(), parms.Fb_Files.end(), fileName);
            if (at == parms.Fb_Files.end())
                return;
            const auto k = at - parms.Fb_Files.begin();
            parms.Fb_Files.erase(at);
            if (k < static_cast<std::ptrdiff_t>(parms.Fb_Indexes.size()))
                parms.Fb_Indexes.erase(parms.Fb_Indexes.begin() + k);
        });
        f.listed = false;
        Log("data file " + fileName + " taken off the project's list");
        return true;
    }
    case 6: {  // a data file listed again
        std::vector<std::size_t> unlisted;
        for (std::size_t k = 0; k < data_.size(); ++k)
            if (!data_[k].listed)
                unlisted.push_back(k);
        if (unlisted.empty())
            return false;
        data_file_struct& f = data_[unlisted[random_.Any(unlisted)]];
        const std::string fileName = f.path.filename().string();
        EditProject([&](tessor_parms_struct& parms) {
            parms.Fb_Files.push_back(fileName);
            parms.Fb_Indexes.push_back(0);
        });
        f.listed = true;
        Log("data file " + fileName + " listed again");
        return true;
    }
    }
    return false;
}

// One edit, drawn at random among those the survey's kind allows; false when the one drawn
// found nothing to do (another is drawn). Records taken out come back often, and the rows of
// a split's index leave often, so that a seed's few edits meet those.
bool Check::ApplyEdit()
{
    const auto allowed = [&](const char* family) { return !options_.without.contains(family); };
    if (!stash_.empty() && random_.Chance(25))
        return PointEdit(2);
    if (!splitPoints_.empty() && random_.Chance(15))
        return PointEdit(random_.Chance(70) ? 3 : 4);
    switch (random_.Below(31)) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
        return RecordEdit(random_.Below(8));
    case 8: case 9: case 10: case 11: case 12:
        return allowed("faults") && FaultEdit(random_.Below(7));
    case 13: case 14: return allowed("rejects") && PersonRejects();
    case 15: case 16: return allowed("splits") && PersonSplits();
    case 17: {  // a reading setting changed: the header records skipped
        if (skipLines_ == 0 && std::any_of(data_.begin(), data_.end(), [](const data_file_struct& f) {
                return f.records.size() == 1;
            }))
            return false;
        EditProject([&](tessor_parms_struct& parms) {
            skipLines_ = parms.Fb_Formats[0].SkipLines = parms.Fb_Formats[0].SkipLines == 0 ? 1 : 0;
        });
        Log("header records to skip made " + std::to_string(skipLines_));
        return true;
    }
    case 18: {  // the year changed
        if (!allowed("year"))
            return false;
        EditProject([&](tessor_parms_struct& parms) { year_ = parms.Start_Year = parms.Start_Year == 2024 ? 2023 : 2024; });
        Log("start year made " + std::to_string(year_));
        return true;
    }
    case 19:
        if (!constrained_)
            return false;
        PersonConstrains();
        return true;
    case 20: case 21: case 22: case 23:
        return PointEdit(random_.Below(5));
    case 24: case 25: case 26: case 27: case 28: case 29: case 30: {
        const int which = random_.Below(7);
        return allowed(which < 4 ? "receiver-file" : "data-files") && FileEdit(which);
    }
    }
    return false;
}

seed_result_struct Check::Run()
{
    std::error_code error;
    fs::remove_all(folder_, error);
    fs::create_directories(folder_);
    Generate();

    const fs::path work = folder_ / "work";
    const bool firstMode = rmdRuns_ && random_.Chance(50);
    const run_report_struct first = RunProjectIn(work, false, firstMode);
    workParms_ = first.parms;
    if (!first.ok) {
        result_.difference = "the first run failed: " + first.error;
        return result_;
    }
    for (const std::string& key : solves_.solved)
        modes_[key] = firstMode;
    UpdateApplied();
    if (constrained_)
        PersonConstrains();
    for (int k = 0; k < options_.edits; ++k) {
        for (int tries = 0; tries < 50 && !ApplyEdit(); ++tries) {
        }
        Resume(rmdRuns_ && random_.Chance(50));
    }
    std::string mended;
    for (data_file_struct& f : data_)
        if (f.broken) {
            WriteIntended(f);
            mended += (mended.empty() ? "" : ", ") + f.path.filename().string();
        }
    if (source_.broken) {
        WriteIntended(source_);
        mended += (mended.empty() ? "" : ", ") + source_.path.filename().string();
    }
    if (!mended.empty())
        Log("mended " + mended);
    else
        Log("resumed once more");
    const bool finalMode = rmdRuns_ && random_.Chance(50);
    const std::string differenceBefore = result_.difference;
    const run_state_struct got = StateOf(Resume(finalMode), work);

    // A fresh run of the final files with the person's edits made again, in each mode a
    // receiver of the resumed project was last solved in.
    const auto modeOf = [&](const std::string& key) {
        const auto found = modes_.find(key);
        return found == modes_.end() ? finalMode : found->second;
    };
    std::set<bool> modes{finalMode};
    for (const auto& [key, mode] : modes_)
        modes.insert(mode);
    std::map<bool, run_state_struct> fresh;
    for (const bool mode : modes) {
        const fs::path freshWork = folder_ / (mode ? "fresh-rmd" : "fresh");
        run_report_struct report = RunProjectIn(freshWork, false, mode);
        if (!person_.empty()) {
            for (const person_edit_struct& e : person_)
                Replay(e, report.parms);
            report = RunProjectIn(freshWork, true, mode);
        }
        fresh[mode] = StateOf(report, freshWork);
    }
    std::map<bool, const run_state_struct*> freshOf;
    for (const auto& [mode, state] : fresh)
        freshOf[mode] = &state;
    result_.difference = differenceBefore + Difference(got, freshOf, finalMode, modeOf, ExpectedKeptMarks());
    const auto receivers = fresh.at(finalMode).tables.find("receiver");
    if (result_.difference.empty() && (receivers == fresh.at(finalMode).tables.end() || receivers->second.empty()))
        result_.difference = "the fresh run stored no receiver";
    result_.same = result_.difference.empty();
    return result_;
}

}  // namespace

seed_result_struct CheckSeed(std::uint64_t seed, const std::filesystem::path& folder,
                             const check_options_struct& options)
{
    Check check(seed, folder, options);
    return check.Run();
}

std::string Describe(const seed_result_struct& result)
{
    std::ostringstream out;
    out << "seed " << result.seed << (result.same ? " gives what a fresh run gives" : " differs") << ": "
        << result.kind << "\n";
    int k = 0;
    for (const std::string& edit : result.edits)
        out << "  " << ++k << ". " << edit << "\n";
    if (!result.same)
        out << result.difference;
    return out.str();
}

}  // namespace ResumeCheck
