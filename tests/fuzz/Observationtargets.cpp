// Targets of the data format language and of the observation readers: each preset of the
// Data Format dialog, and user formats taken from the input itself.
#include "Fuzztargets.h"

#include "import/Dataformat.h"
#include "import/Fbfiles.h"
#include "import/Readfbfiles.h"
#include "model/Tessordefinitions.h"

namespace {

// The first line (the format text) and the rest.
std::string_view TakeLine(std::string_view& data)
{
    const std::size_t end = data.find('\n');
    const std::string_view line = data.substr(0, end);
    data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
    return line;
}

fbformat_struct MakeFormat(int preset, std::string_view text, int fieldType, const char* delimiter, bool merge)
{
    fbformat_struct f;
    f.Fileformat = preset;
    f.Format = std::string(text.substr(0, fbformat_struct::MaxFormatLength));
    f.Fieldtype = fieldType;
    f.Delimiter = delimiter;
    f.Ignoreconsecdelim = merge;
    return f;
}

// A few shots, in time order and in line and point order at once: two of day 0, which a
// format without a day field matches by time, then four of day 100.
std::vector<source_struct> MakeSources()
{
    std::vector<source_struct> sources;
    for (int i = 0; i < 6; ++i) {
        const bool dayZero = i < 2;
        source_struct s;
        s.linenum = dayZero ? 1000 : 1001;
        s.num = dayZero ? 1 + i : 1001 + (i - 2);
        s.day = dayZero ? 0 : 100;
        s.time = 33693 + 10 * (dayZero ? i : i - 2);
        s.E = 500000 + i;
        s.N = 6000000 + i;
        sources.push_back(s);
    }
    return sources;
}

// Reads the bytes as one data file of the format against a few shots and receivers, so
// that records find their sources and transponders as in a real import.
void ReadObservations(std::string_view data, const fbformat_struct& format)
{
    tessor_parms_struct project;
    project.Fb_Formats = {format};
    std::vector<file_attributes_struct> files{file_attributes_struct(FuzzTargets::WriteInput(data, "obs.txt").string())};
    files[0].id = 11;
    files[0].type = 2;
    files[0].status = 2;
    files[0].fb_format_idx = 0;
    std::vector<source_struct> sources = MakeSources();
    std::vector<receiver_struct> preplot(2), transponders;
    preplot[0].linenum = preplot[1].linenum = 1234;
    preplot[0].num = 101;
    preplot[1].num = 102;
    fb_read_context_struct context(project, files, sources, preplot, transponders);
    ReadFbFiles(context);
}

// A user format: the input's first character chooses fixed width or delimited, its first
// line is the format text, the rest the file.
void ReadUserFormat(std::string_view data, int preset)
{
    const bool fixed = !data.empty() && (static_cast<unsigned char>(data[0]) & 1) == 0;
    const std::string_view text = TakeLine(data);
    ReadObservations(data, MakeFormat(preset, text.empty() ? text : text.substr(1), fixed ? 0 : 1, ",", false));
}

}  // namespace

TESSOR_FUZZ_TARGET(data_format)
{
    const bool fixed = !data.empty() && (static_cast<unsigned char>(data[0]) & 1) == 0;
    std::string_view text = TakeLine(data);
    fbformat_struct format = MakeFormat(0, text.empty() ? text : text.substr(1), fixed ? 0 : 1, ",", !fixed);
    fb_files_parms_struct parms;
    fb_field_layout_struct layout;
    ResetFormatFields(layout, format, parms);
    bool timeFlag = false;
    if (!ParseFormatSpec(layout, timeFlag))
        return;
    while (!data.empty()) {
        const std::string_view record = TakeLine(data);
        source_struct sourceKey;
        receiver_struct receiverKey;
        std::vector<FB_struct> observations;
        std::string problem;
        ExtractFormatFields(layout, record, sourceKey, receiverKey, observations, &problem);
    }
}

TESSOR_FUZZ_TARGET(obs_user_single) { ReadUserFormat(data, 0); }
TESSOR_FUZZ_TARGET(obs_user_multi) { ReadUserFormat(data, 1); }
TESSOR_FUZZ_TARGET(obs_trackpoint_range) { ReadObservations(data, MakeFormat(2, "rh##L", 1, " ", true)); }
TESSOR_FUZZ_TARGET(obs_trackpoint_bearing) { ReadObservations(data, MakeFormat(3, "rh#BL", 1, " ", true)); }
TESSOR_FUZZ_TARGET(obs_trackpoint_xy) { ReadObservations(data, MakeFormat(4, "rh###XY#g", 1, " ", true)); }
// The preset's own format text is a single blank, which names no field: the reader stops
// at the format, before the file. The person types the field letters into the format, the
// preset keeps the layout (blank-delimited, runs of blanks merged); so the input's first
// line is the format text and the rest the file.
TESSOR_FUZZ_TARGET(obs_obrl)
{
    const std::string_view text = TakeLine(data);
    ReadObservations(data, MakeFormat(5, text, 1, " ", true));
}
TESSOR_FUZZ_TARGET(obs_sps21)
{
    ReadObservations(data,
                     MakeFormat(6, "SSSSSSSSSS ssssssssss ddd hhhhhhhh RRRRRRRRRR rrrrrrrrrr n T xxxxxxx", 0, "", false));
}
