#include "Resumecheck.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>

#include "Surveygen.h"
#include "compute/Indexmanager.h"
#include "database/Dbmanager.h"
#include "database/Mapcounts.h"
#include "database/Tessordb.h"
#include "framework/utils/Stringutils.h"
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

// splitmix64: the same numbers for a seed on every machine.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }

private:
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
    std::optional<std::string> broken;  // what a fault left on disk in place of the records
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

// What the person did in the project: replayed on the fresh run in the same order.
struct person_edit_struct {
    enum class Kind { Reject, Split, Constrain } kind = Kind::Reject;
    double line = 0.0;
    double point = 0.0;
    // Reject: the observation's own fields; Split: the time it splits at.
    char type = 'T';
    int day = 0;
    double time = 0.0;
    std::string sLine, sId, sIndex;
    double observed = 0.0;
};

// Everything a run leaves that a resume and a fresh run must agree on, ids aside.
struct run_state_struct {
    bool ok = false;
    std::string error;
    std::map<std::string, long long> tableRows;
    std::vector<std::string> receivers;
    std::vector<std::string> observations;
    // The map's counts as kept beside the receivers, and as the rows give them.
    std::vector<std::string> mapCounts;
    std::vector<std::string> countedFromRows;
    std::map<std::string, std::string> sps;
};

std::string Text(sqlite3_stmt* s, int c)
{
    const unsigned char* text = sqlite3_column_text(s, c);
    return text ? reinterpret_cast<const char*>(text) : "null";
}

void Query(sqlite3* db, const std::string& sql, const std::function<void(sqlite3_stmt*)>& row)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot read the database: " + std::string(sqlite3_errmsg(db)) + "\n" + sql);
    while (sqlite3_step(s) == SQLITE_ROW)
        row(s);
    sqlite3_finalize(s);
}

std::vector<std::string> Rows(sqlite3* db, const std::string& sql)
{
    std::vector<std::string> rows;
    Query(db, sql, [&](sqlite3_stmt* s) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(s); ++c)
            row += (c ? " | " : "") + Text(s, c);
        rows.push_back(row);
    });
    std::sort(rows.begin(), rows.end());
    return rows;
}

run_state_struct StateOf(const run_report_struct& report, const fs::path& work)
{
    run_state_struct state;
    state.ok = report.ok;
    state.error = report.error;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(DBManager::DatabasePath(report.parms).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        for (const std::string& table : DB::TessorDB::TableNames())
            Query(db, "select count(*) from " + table,
                  [&](sqlite3_stmt* s) { state.tableRows[table] = sqlite3_column_int64(s, 0); });
        state.receivers = Rows(db,
                               "select r.linenum, r.num, r.sps_index, r.status, c.solve, c.constrained, c.deg_freedom, "
                               "printf('%.6f %.6f %.6f', c.E, c.N, c.Z) from receiver r left join receiver_compute c "
                               "on c.receiver_id = r.id");
        state.observations = Rows(
            db,
            "select r.linenum, r.num, r.sps_index, fb.type, fb.day, printf('%.6f', fb.time), fb.s_line_name, "
            "fb.s_id_name, fb.s_index_name, printf('%.6f', fb.observed), fb.status, fb.file_index, "
            "replace(replace(f.path, rtrim(f.path, replace(replace(f.path, '\\', '/'), '/', '')), ''), '/', ''), "
            "printf('%.3f %.3f %.3f %.3f', fb.E, fb.N, fb.I, fb.J) "
            "from fb left join receiver r on r.id = fb.receiver_id left join file f on f.id = fb.file_id");
    }
    if (db) {
        const std::string receiver = "printf('%.2f %.2f %d', r.linenum, r.num, r.sps_index)";
        state.mapCounts = Rows(db, "select " + receiver + ", m.good, m.bad from receiver r join " +
                                       std::string(MapCounts::Table) + " m on m.receiver_id = r.id "
                                       "where m.good <> 0 or m.bad <> 0");
        std::map<std::string, map_obs_counts_struct> counted;
        Query(db, "select " + receiver + ", fb.status, fb.range_gated from fb join receiver r on r.id = fb.receiver_id",
              [&](sqlite3_stmt* s) {
                  map_obs_counts_struct& c = counted.try_emplace(Text(s, 0), map_obs_counts_struct{0, 0}).first->second;
                  const MapCountClass counts = MapCountClassOf(static_cast<ObservationStatus>(sqlite3_column_int(s, 1)),
                                                               sqlite3_column_int(s, 2) != 0);
                  c.good += counts == MapCountClass::Good ? 1 : 0;
                  c.bad += counts == MapCountClass::Bad ? 1 : 0;
              });
        for (const auto& [name, c] : counted)
            if (c.good != 0 || c.bad != 0)
                state.countedFromRows.push_back(name + " | " + std::to_string(c.good) + " | " + std::to_string(c.bad));
        std::sort(state.countedFromRows.begin(), state.countedFromRows.end());
    }
    sqlite3_close(db);
    std::error_code error;
    for (const fs::directory_entry& e : fs::directory_iterator(RunOutputFolder(report, work), error))
        if (e.path().extension() == ".R01")
            state.sps[e.path().filename().string()] = ReadBytes(e.path());
    return state;
}

// The first lines of two sorted lists that the other lacks.
std::string ListDifference(const char* what, const std::vector<std::string>& resumed,
                           const std::vector<std::string>& fresh)
{
    std::vector<std::string> onlyResumed, onlyFresh;
    std::set_difference(resumed.begin(), resumed.end(), fresh.begin(), fresh.end(), std::back_inserter(onlyResumed));
    std::set_difference(fresh.begin(), fresh.end(), resumed.begin(), resumed.end(), std::back_inserter(onlyFresh));
    if (onlyResumed.empty() && onlyFresh.empty())
        return "";
    std::ostringstream out;
    out << what << ": " << resumed.size() << " resumed, " << fresh.size() << " fresh; " << onlyResumed.size()
        << " only resumed, " << onlyFresh.size() << " only fresh\n";
    for (std::size_t i = 0; i < std::min<std::size_t>(onlyResumed.size(), 6); ++i)
        out << "  resumed: " << onlyResumed[i] << "\n";
    for (std::size_t i = 0; i < std::min<std::size_t>(onlyFresh.size(), 6); ++i)
        out << "  fresh:   " << onlyFresh[i] << "\n";
    return out.str();
}

std::string Difference(const run_state_struct& resumed, const run_state_struct& fresh)
{
    std::ostringstream out;
    if (resumed.ok != fresh.ok || resumed.error != fresh.error)
        out << "exit: resumed " << (resumed.ok ? "ok" : "failed") << " \"" << resumed.error << "\", fresh "
            << (fresh.ok ? "ok" : "failed") << " \"" << fresh.error << "\"\n";
    for (const auto& [table, rows] : fresh.tableRows) {
        const auto r = resumed.tableRows.find(table);
        const long long got = r == resumed.tableRows.end() ? -1 : r->second;
        if (got != rows)
            out << "table " << table << ": " << got << " rows resumed, " << rows << " fresh\n";
    }
    out << ListDifference("receivers", resumed.receivers, fresh.receivers);
    out << ListDifference("observations", resumed.observations, fresh.observations);
    out << ListDifference("map counts", resumed.mapCounts, fresh.mapCounts);
    // Kept as the rows give them, in either run.
    out << ListDifference("resumed map counts against its rows", resumed.mapCounts, resumed.countedFromRows);
    out << ListDifference("fresh map counts against its rows", fresh.mapCounts, fresh.countedFromRows);
    for (const auto& [name, bytes] : fresh.sps) {
        const auto r = resumed.sps.find(name);
        if (r == resumed.sps.end())
            out << "sps " << name << ": missing after the resume\n";
        else if (r->second != bytes)
            out << "sps " << name << ": differs\n";
    }
    for (const auto& [name, bytes] : resumed.sps)
        if (!fresh.sps.contains(name))
            out << "sps " << name << ": only after the resume\n";
    return out.str();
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
    run_report_struct RunProjectIn(const fs::path& work, bool resume);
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
        Write(f.path, Text(f));
    }
    void WriteIntended(source_file_struct& f)
    {
        f.broken.reset();
        Write(f.path, Joined(f.lines, f.crlf));
    }
    void WriteBroken(data_file_struct& f, std::string bytes)
    {
        Write(f.path, bytes);
        f.broken = std::move(bytes);
    }
    void WriteBroken(source_file_struct& f, std::string bytes)
    {
        Write(f.path, bytes);
        f.broken = std::move(bytes);
    }
    // A data record's text broken in the file, the others as intended.
    void BreakRecord(data_file_struct& f, std::size_t record, const std::function<void(std::string&)>& edit)
    {
        std::vector<std::string> lines;
        for (const Record& r : f.records)
            lines.push_back(Render(r, dataKind_));
        edit(lines[record]);
        WriteBroken(f, Joined(lines, f.crlf));
    }
    void BreakSourceRecord(const std::function<void(std::string&)>& edit)
    {
        std::vector<std::string> lines = source_.lines;
        const std::size_t record = 1 + static_cast<std::size_t>(random_.Below(static_cast<int>(lines.size()) - 2));
        edit(lines[record]);
        WriteBroken(source_, Joined(lines, source_.crlf));
    }

    data_file_struct& AnyDataFile() { return data_[static_cast<std::size_t>(random_.Below(static_cast<int>(data_.size())))]; }
    std::size_t AnyRecord(const data_file_struct& f)
    {
        return static_cast<std::size_t>(random_.Below(static_cast<int>(f.records.size())));
    }

    bool ApplyEdit();
    void PersonRejects();
    bool PersonSplits();
    void PersonConstrains();
    static void Replay(const person_edit_struct& edit, const tessor_parms_struct& parms);

    Random random_;
    fs::path folder_;
    check_options_struct options_;
    seed_result_struct result_;

    DataKind dataKind_ = DataKind::SingleDelimited;
    SourceKind sourceKind_ = SourceKind::Sps21;
    bool constrained_ = false;
    std::size_t batch_ = 0;
    survey_spec_struct spec_;
    written_survey_struct written_;
    std::vector<data_file_struct> data_;
    source_file_struct source_;
    std::vector<person_edit_struct> person_;
    std::vector<std::pair<double, double>> splitPoints_;
    tessor_parms_struct workParms_;  // of the resumed project's last run
    fs::file_time_type clockBase_;
    int clockTicks_ = 0;
};

void Check::Generate()
{
    dataKind_ = static_cast<DataKind>(random_.Below(4));
    sourceKind_ = static_cast<SourceKind>(random_.Below(3));
    constrained_ = random_.Chance(30);
    batch_ = random_.Chance(50) ? 0 : 16;

    spec_.name = "Check";
    spec_.receiverLines = 2;
    spec_.receiversPerLine = 3 + random_.Below(2);
    spec_.observationsPerReceiver = 16 + 4 * random_.Below(3);
    spec_.kinds = IsMulti(dataKind_) ? ObservationKinds::Ranges
                                      : static_cast<ObservationKinds>(random_.Below(3));
    // Near the year's end the position observations take the year's length as their day.
    spec_.startDay = random_.Chance(40) ? 362 : 120;
    spec_.rangeNoiseSd = 0.2;
    spec_.pickNoiseSd = 0.2;
    spec_.seed = result_.seed;
    const int year = random_.Chance(50) ? 2024 : 2023;

    result_.kind = std::string(DataKindName(dataKind_)) + ", " + SourceKindName(sourceKind_) + ", " +
                   (constrained_ ? "position observations in use" : "position observations unused") + ", " +
                   std::to_string(spec_.receiverLines * spec_.receiversPerLine) + " receivers of " +
                   std::to_string(spec_.observationsPerReceiver) + " " +
                   (spec_.kinds == ObservationKinds::Picks    ? "picks"
                    : spec_.kinds == ObservationKinds::Ranges ? "ranges"
                                                              : "picks and ranges") +
                   ", day " + std::to_string(spec_.startDay) + " of " + std::to_string(year) +
                   (batch_ ? ", batches of 16" : "");

    const Survey survey(spec_);
    written_ = WriteSurveyProject(survey, folder_ / "project");
    clockBase_ = fs::last_write_time(written_.sourceFile);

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

    EditProject([&](tessor_parms_struct& parms) {
        parms.Fb_Formats = {DataFormat(dataKind_)};
        parms.Start_Year = year;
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

run_report_struct Check::RunProjectIn(const fs::path& work, bool resume)
{
    run_options_struct options;
    options.workFolder = work;
    options.resume = resume;
    options.observationBatch = batch_;
    return RunProject(written_.projectFile, options);
}

// The person rejects an observation of a receiver in the observation list and has the
// receiver solved again.
void Check::PersonRejects()
{
    DBManager db(workParms_);
    std::vector<receiver_struct> receivers;
    if (db.HasErrors() || !db.ReadReceivers(receivers, true, false) || receivers.empty())
        return;
    receiver_struct& r = receivers[static_cast<std::size_t>(random_.Below(static_cast<int>(receivers.size())))];
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < r.fbs.size(); ++i)
        if (!IsPositionObservation(r.fbs[i]) && r.fbs[i].status != ObservationStatus::Reject)
            candidates.push_back(i);
    if (candidates.empty())
        return;
    FB_struct& fb = r.fbs[candidates[static_cast<std::size_t>(random_.Below(static_cast<int>(candidates.size())))]];
    fb.status = ObservationStatus::Reject;
    r.compute.solve = true;
    if (!db.WriteReceiverFull(r))
        return;
    person_edit_struct e;
    e.kind = person_edit_struct::Kind::Reject;
    e.line = r.linenum;
    e.point = r.num;
    e.type = fb.type;
    e.day = fb.day;
    e.time = fb.time;
    e.sLine = fb.s_line_name.str();
    e.sId = fb.s_id_name.str();
    e.sIndex = fb.s_index_name.str();
    e.observed = fb.observed;
    person_.push_back(e);
    result_.edits.push_back("hand reject of " + NumberText(r.linenum) + "/" + NumberText(r.num) + " " +
                            std::string(1, fb.type) + " shot " + fb.s_line_name.str() + "/" + fb.s_id_name.str());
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
// is split before it.
bool SplitAt(const tessor_parms_struct& parms, double line, double point, int day, double time)
{
    DBManager db(parms);
    std::vector<receiver_struct> receivers;
    if (db.HasErrors() || !db.ReadReceivers(receivers, false, true))
        return false;
    SortReceivers(receivers);
    const auto times = PointTimes(receivers, line, point, db);
    const auto at = std::find_if(times.begin(), times.end(), [&](const auto& t) {
        return std::make_pair(std::get<0>(t), std::get<1>(t)) >= std::make_pair(day, time);
    });
    if (at == times.end())
        return false;
    const std::size_t row = std::get<2>(*at);
    receiver_struct r = receivers[row];
    if (!ReadReceiverObservations(r, db))
        return false;
    // The pivot is a place in the list the split reads: the first observation from then on.
    const auto first = std::find_if(r.fbs.begin(), r.fbs.end(), [&](const FB_struct& fb) {
        return !IsPositionObservation(fb) && std::make_pair(fb.day, fb.time) >= std::make_pair(day, time);
    });
    const auto pivot = first - r.fbs.begin();
    if (pivot == 0 || first == r.fbs.end())
        return false;
    return SplitReceiverIndex(receivers, static_cast<std::int32_t>(row), static_cast<std::int32_t>(pivot), db);
}

bool Check::PersonSplits()
{
    DBManager db(workParms_);
    std::vector<receiver_struct> receivers;
    if (db.HasErrors() || !db.ReadReceivers(receivers, false, true) || receivers.empty())
        return false;
    const receiver_struct& pick =
        receivers[static_cast<std::size_t>(random_.Below(static_cast<int>(receivers.size())))];
    const double line = pick.linenum, point = pick.num;
    if (std::find(splitPoints_.begin(), splitPoints_.end(), std::make_pair(line, point)) != splitPoints_.end())
        return false;
    const auto times = PointTimes(receivers, line, point, db);
    if (times.size() < 8)
        return false;
    const auto& [day, time, row] = times[static_cast<std::size_t>(3 + random_.Below(static_cast<int>(times.size()) - 6))];
    if (!SplitAt(workParms_, line, point, day, time))
        return false;
    person_edit_struct e;
    e.kind = person_edit_struct::Kind::Split;
    e.line = line;
    e.point = point;
    e.day = day;
    e.time = time;
    person_.push_back(e);
    splitPoints_.emplace_back(line, point);
    result_.edits.push_back("split of " + NumberText(line) + "/" + NumberText(point) + " at day " +
                            std::to_string(day) + " " + NumberText(time) + " s");
    return true;
}

void ConstrainPoint(const tessor_parms_struct& parms, double line, double point)
{
    DBManager db(parms);
    std::vector<receiver_struct> receivers;
    if (db.HasErrors() || !db.ReadReceivers(receivers, false, false))
        return;
    for (receiver_struct& r : receivers)
        if (r.linenum == line && r.num == point) {
            r.compute.constrained = true;
            r.compute.solve = true;
            db.WriteReceiver(r, false, false);
        }
}

void Check::PersonConstrains()
{
    DBManager db(workParms_);
    std::vector<receiver_struct> receivers;
    if (db.HasErrors() || !db.ReadReceivers(receivers, false, false) || receivers.empty())
        return;
    const receiver_struct& pick =
        receivers[static_cast<std::size_t>(random_.Below(static_cast<int>(receivers.size())))];
    person_edit_struct e;
    e.kind = person_edit_struct::Kind::Constrain;
    e.line = pick.linenum;
    e.point = pick.num;
    ConstrainPoint(workParms_, e.line, e.point);
    person_.push_back(e);
    result_.edits.push_back("constrained " + NumberText(e.line) + "/" + NumberText(e.point));
}

void Check::Replay(const person_edit_struct& e, const tessor_parms_struct& parms)
{
    switch (e.kind) {
    case person_edit_struct::Kind::Split: SplitAt(parms, e.line, e.point, e.day, e.time); return;
    case person_edit_struct::Kind::Constrain: ConstrainPoint(parms, e.line, e.point); return;
    case person_edit_struct::Kind::Reject: {
        DBManager db(parms);
        std::vector<receiver_struct> receivers;
        if (db.HasErrors() || !db.ReadReceivers(receivers, true, false))
            return;
        for (receiver_struct& r : receivers) {
            if (r.linenum != e.line || r.num != e.point)
                continue;
            for (FB_struct& fb : r.fbs)
                if (fb.type == e.type && fb.day == e.day && fb.time == e.time && fb.s_line_name == e.sLine &&
                    fb.s_id_name == e.sId && fb.s_index_name == e.sIndex && fb.observed == e.observed &&
                    fb.status != ObservationStatus::Reject) {
                    fb.status = ObservationStatus::Reject;
                    r.compute.solve = true;
                    db.WriteReceiverFull(r);
                    return;
                }
        }
        return;
    }
    }
}

// One edit of the table, drawn at random among those the survey's kind allows; false when the
// one drawn found nothing to do (another is drawn).
bool Check::ApplyEdit()
{
    const auto log = [&](const std::string& text) { result_.edits.push_back(text); };
    const auto name = [](const fs::path& p) { return p.filename().string(); };
    const int edits = 22;
    switch (random_.Below(edits)) {
    case 0: {  // a pick (or range) changed
        data_file_struct& f = AnyDataFile();
        const std::size_t i = AnyRecord(f);
        f.records[i][8] = Utils::FormatFixedDot(std::stod(f.records[i][8]) + 0.5, 4);
        WriteIntended(f);
        log("value of record " + std::to_string(i + 1) + " of " + name(f.path) + " changed");
        return true;
    }
    case 1: {  // two records swapped
        data_file_struct& f = AnyDataFile();
        const std::size_t i = AnyRecord(f), j = AnyRecord(f);
        if (i == j || f.records[i] == f.records[j])
            return false;
        std::swap(f.records[i], f.records[j]);
        WriteIntended(f);
        log("records " + std::to_string(i + 1) + " and " + std::to_string(j + 1) + " of " + name(f.path) + " swapped");
        return true;
    }
    case 2: {  // a record repeated after itself
        data_file_struct& f = AnyDataFile();
        const std::size_t i = AnyRecord(f);
        f.records.insert(f.records.begin() + static_cast<std::ptrdiff_t>(i), f.records[i]);
        WriteIntended(f);
        log("record " + std::to_string(i + 1) + " of " + name(f.path) + " repeated");
        return true;
    }
    case 3: {  // a record moved to another file's end
        data_file_struct& from = AnyDataFile();
        data_file_struct& to = AnyDataFile();
        if (&from == &to || from.records.size() < 2)
            return false;
        const std::size_t i = AnyRecord(from);
        to.records.push_back(from.records[i]);
        from.records.erase(from.records.begin() + static_cast<std::ptrdiff_t>(i));
        WriteIntended(from);
        WriteIntended(to);
        log("record " + std::to_string(i + 1) + " of " + name(from.path) + " moved to the end of " + name(to.path));
        return true;
    }
    case 4: {  // a receiver's records deleted from a file
        data_file_struct& f = AnyDataFile();
        const Record pick = f.records[AnyRecord(f)];
        std::erase_if(f.records, [&](const Record& r) { return r[4] == pick[4] && r[5] == pick[5]; });
        if (f.records.empty()) {
            f.records.push_back(pick);
            return false;
        }
        WriteIntended(f);
        log("records of receiver " + pick[4] + "/" + pick[5] + " deleted from " + name(f.path));
        return true;
    }
    case 5: {  // a record inserted at the top
        data_file_struct& f = AnyDataFile();
        const data_file_struct& other = AnyDataFile();
        const std::size_t i = AnyRecord(other);
        f.records.insert(f.records.begin(), other.records[i]);
        WriteIntended(f);
        log("record " + std::to_string(i + 1) + " of " + name(other.path) + " inserted at the top of " + name(f.path));
        return true;
    }
    case 6: {  // line ends changed
        if (random_.Chance(70)) {
            data_file_struct& f = AnyDataFile();
            f.crlf = !f.crlf;
            WriteIntended(f);
            log("line ends of " + name(f.path) + " made " + (f.crlf ? "CR LF" : "LF"));
        } else {
            source_.crlf = !source_.crlf;
            WriteIntended(source_);
            log("line ends of the source file made " + std::string(source_.crlf ? "CR LF" : "LF"));
        }
        return true;
    }
    case 7: {  // a file touched
        if (random_.Chance(70)) {
            data_file_struct& f = AnyDataFile();
            if (f.broken)
                return false;
            fs::last_write_time(f.path, NextTime());
            log(name(f.path) + " touched");
        } else {
            if (source_.broken)
                return false;
            fs::last_write_time(source_.path, NextTime());
            log("the source file touched");
        }
        return true;
    }
    case 8:
    case 9: {  // the last record cut, bare or padded with NULs
        const bool nul = random_.Chance(50);
        if (random_.Chance(70)) {
            data_file_struct& f = AnyDataFile();
            WriteBroken(f, CutInLastRecord(Text(f), nul));
            log(name(f.path) + " cut inside its last record" + (nul ? ", padded with NULs" : ""));
        } else {
            WriteBroken(source_, CutInLastRecord(Joined(source_.lines, source_.crlf), nul));
            log("the source file cut inside its last record" + std::string(nul ? ", padded with NULs" : ""));
        }
        return true;
    }
    case 10: {  // an empty value
        data_file_struct& f = AnyDataFile();
        const std::size_t i = AnyRecord(f);
        Record r = f.records[i];
        r[8].clear();
        const std::string line = Render(r, dataKind_);
        BreakRecord(f, i, [&](std::string& text) { text = line; });
        log("value of record " + std::to_string(i + 1) + " of " + name(f.path) + " emptied");
        return true;
    }
    case 11: {  // a NUL in a value
        if (random_.Chance(70)) {
            data_file_struct& f = AnyDataFile();
            const std::size_t i = AnyRecord(f);
            BreakRecord(f, i, [](std::string& text) { text[text.size() - 2] = '\0'; });
            log("a NUL in the value of record " + std::to_string(i + 1) + " of " + name(f.path));
        } else {
            const int column = source_.eastingColumn + 3;
            BreakSourceRecord([&](std::string& text) { text[static_cast<std::size_t>(column)] = '\0'; });
            log("a NUL in the easting of a source record");
        }
        return true;
    }
    case 12: {  // a fixed record one character short
        if (!IsFixed(dataKind_))
            return false;
        data_file_struct& f = AnyDataFile();
        const std::size_t i = AnyRecord(f);
        BreakRecord(f, i, [](std::string& text) { text.pop_back(); });
        log("record " + std::to_string(i + 1) + " of " + name(f.path) + " one character short");
        return true;
    }
    case 13: {  // a blank inside a time
        if (random_.Chance(70)) {
            data_file_struct& f = AnyDataFile();
            const std::size_t i = AnyRecord(f);
            Record r = f.records[i];
            r[1][4] = ' ';
            const std::string line = Render(r, dataKind_);
            BreakRecord(f, i, [&](std::string& text) { text = line; });
            log("a blank inside the time of record " + std::to_string(i + 1) + " of " + name(f.path));
        } else {
            const int column = source_.timeColumn + 3;
            BreakSourceRecord([&](std::string& text) { text[static_cast<std::size_t>(column)] = ' '; });
            log("a blank inside the time of a source record");
        }
        return true;
    }
    case 14: {  // source records the readers take loosely
        if (!options_.looseSourceRecords)
            return false;
        if (random_.Chance(50)) {
            const std::size_t column = static_cast<std::size_t>(source_.eastingColumn);
            BreakSourceRecord([&](std::string& text) { text.replace(column, 9, 9, ' '); });
            log("a source record's easting blank");
        } else {
            const std::size_t length = static_cast<std::size_t>(source_.timeColumn + 5);
            BreakSourceRecord([&](std::string& text) { text.resize(length); });
            log("a source record one character short of its time");
        }
        return true;
    }
    case 15:
    case 16:
        PersonRejects();
        return true;
    case 17:
        return PersonSplits();
    case 18: {  // a reading setting changed: the header records skipped
        int skip = 0;
        EditProject([&](tessor_parms_struct& parms) {
            skip = parms.Fb_Formats[0].SkipLines = parms.Fb_Formats[0].SkipLines == 0 ? 1 : 0;
        });
        log("header records to skip made " + std::to_string(skip));
        return true;
    }
    case 19: {  // the year changed
        int year = 0;
        EditProject([&](tessor_parms_struct& parms) { year = parms.Start_Year = parms.Start_Year == 2024 ? 2023 : 2024; });
        log("start year made " + std::to_string(year));
        return true;
    }
    case 20:
        if (!constrained_)
            return false;
        PersonConstrains();
        return true;
    case 21: {  // a file mended before the end
        for (data_file_struct& f : data_)
            if (f.broken) {
                WriteIntended(f);
                log(name(f.path) + " copied whole again");
                return true;
            }
        if (source_.broken) {
            WriteIntended(source_);
            log("the source file copied whole again");
            return true;
        }
        return false;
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
    const run_report_struct first = RunProjectIn(work, false);
    workParms_ = first.parms;
    if (!first.ok) {
        result_.difference = "the first run failed: " + first.error;
        return result_;
    }
    if (constrained_)
        PersonConstrains();
    for (int k = 0; k < options_.edits; ++k) {
        for (int tries = 0; tries < 50 && !ApplyEdit(); ++tries) {
        }
        const run_report_struct resumed = RunProjectIn(work, true);
        if (!resumed.parms.Project_Name.empty())
            workParms_ = resumed.parms;
        if (!result_.edits.empty())
            result_.edits.back() += resumed.ok ? " (resume ok)" : " (resume failed)";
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
        result_.edits.push_back("mended " + mended);

    const run_report_struct resumed = RunProjectIn(work, true);
    const fs::path freshWork = folder_ / "fresh";
    run_report_struct fresh = RunProjectIn(freshWork, false);
    if (!person_.empty()) {
        for (const person_edit_struct& e : person_)
            Replay(e, fresh.parms);
        fresh = RunProjectIn(freshWork, true);
    }
    const run_state_struct expected = StateOf(fresh, freshWork);
    const run_state_struct got = StateOf(resumed, work);
    result_.difference = Difference(got, expected);
    if (result_.difference.empty() && expected.receivers.empty())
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
