/*
 * Decides where each preplot station of a line is reported and turns stations into SPS header and
 * receiver records. StationTransponder picks the transponder a station takes.
 * ResolveReceiverOutputPositions uses it to give each station a solved position, or interpolates
 * one through the compute helpers, and writes status, can_output, Ef/Nf/Zf and water depth into
 * preplotReceivers. The writers read can_output, so the resolution must run first.
 * AssembleSpsHeaderList gathers the input's header records, and ReceiverFileHeaderLines swaps
 * their unit records for the output's own. Each writer builds a receiver's records through
 * FieldsFor and FormatSpsReceiverRecord, and catches SpsFieldOverflow per receiver.
 */
#include "output/Spsoutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "compute/Computeengine.h"
#include "compute/Interpolation.h"
#include "compute/Spsfieldoverflow.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "model/Recordtexts.h"
#include "model/Spsutils.h"

namespace {

// Header lines are padded to this width when written, and input headers are cut to it when read.
constexpr std::size_t HeaderWidth = 80;
// Headers and records both end in CR LF, whatever the platform's own line end is.
constexpr const char* LineEnd = "\r\n";

// Right-aligned in width characters; a longer text would move every later column.
std::string FitField(const std::string& text, std::size_t width, const char* field)
{
    // For example, "12345" in 4 columns throws, while "12" in 4 columns becomes "  12".
    if (text.size() > width)
        throw SpsFieldOverflow(std::string(field) + " \"" + text + "\" does not fit its " +
                               std::to_string(width) + " columns");
    return std::string(width - text.size(), ' ') + text;
}

std::string FitInt(int value, std::size_t width, const char* field)
{
    // The sign counts as a column: -100 fits a width of 4, but -1000 throws.
    return FitField(std::to_string(value), width, field);
}

// One line without its LF (a CR before it stays); false at the end of the file.
bool ReadLine(std::FILE* file, std::string& line)
{
    line.clear();
    int c;
    while ((c = std::getc(file)) != EOF && c != '\n')
        line.push_back(static_cast<char>(c));
    // False only when EOF comes before any character, so a last line without an LF is still
    // returned.
    return c != EOF || !line.empty();
}

// Records are 8-bit text; texts held as UTF-8 go back to Windows-1252.
std::string ToRecordText(const std::string& text)
{
    std::string out;
    Utils::Utf8ToCp1252(text, out);
    return out;
}

void WriteHeaderLine(std::ostream& out, const std::string& text)
{
    out << text;
    // A line longer than 80 is written as it stands; only shorter ones are padded.
    if (text.size() < HeaderWidth)
        out << std::string(HeaderWidth - text.size(), ' ');
    out << LineEnd;
}

std::string ErrorLine(const receiver_struct& r, const char* reason)
{
    // Gives "ERROR: Line <line> Receiver <point> Index <index> - <reason>", one report line per
    // receiver left out.
    return "ERROR: Line " + SpsNumberText(r.linenum) + " Receiver " + SpsNumberText(r.num) +
           " Index " + std::to_string(r.sps_index) + " - " + reason;
}

char IndexCharFor(const receiver_struct& r, const SpsRecordOptions& options)
{
    // A blank override means each receiver keeps the index character of its own sps_index.
    return options.indexOverride != ' ' ? options.indexOverride : ReceiverIndexChar(r.sps_index);
}

std::string DayTimeFor(const receiver_struct& r, const SpsRecordOptions& options)
{
    // Otherwise the stored day and time strings are joined and converted to the record's 8-bit
    // text.
    if (options.useTimeOfFirstShot)
        return ReceiverDayTimeText(r);
    return ToRecordText(r.sps_attributes.day_str + r.sps_attributes.time_str);
}

// The fields shared by every record of one receiver; the code is set per record.
SpsRecordFields FieldsFor(const receiver_struct& r, const std::string& line, bool useComputed,
                          const SpsRecordOptions& options)
{
    // code is left empty here; the callers set it for each record.
    SpsRecordFields f;
    f.line = line;
    f.point = r.num;
    f.index = IndexCharFor(r, options);
    f.staticCorrection = r.sps_attributes.static_correction;
    f.pointDepth = FormatSpsPointDepth(r, options.centimetres);
    f.seismicDatum = r.sps_attributes.seismic_datum;
    f.upholeTime = r.sps_attributes.uphole_time;
    f.waterDepth = FormatSpsWaterDepth(options.revision, r, options.centimetres);
    f.easting = FormatSpsEasting(r, useComputed, options.centimetres);
    f.northing = FormatSpsNorthing(r, useComputed, options.centimetres);
    f.surfaceElevation = r.sps_attributes.surface_elevation;
    f.dayTime = DayTimeFor(r, options);
    return f;
}

std::string ReceiverFileLineText(const receiver_struct& r, int revision)
{
    // The number must be finite unless a revision 1 record has a line name to use instead; the
    // throw reaches the writer's catch, so the receiver is reported rather than written.
    if ((revision != 1 || r.linename.empty()) && !std::isfinite(r.linenum))
        throw SpsFieldOverflow("line is not a number");
    // Revision 2 always writes the numeric line, in 10 columns, and ignores any line name.
    if (revision != 1)
        return FormatFixedWidth10(r.linenum);
    // A station that did not come from an SPS file has no line name of its own.
    if (r.linename.empty())
        return SpsNumberText(r.linenum);
    return ToRecordText(r.linename);
}

// What the interpolation reads of a transponder; its observations are not copied.
receiver_struct InterpolationSource(const receiver_struct& r)
{
    // Only these members are copied; every other member of s keeps its default.
    receiver_struct s;
    s.linenum = r.linenum;
    s.num = r.num;
    s.sps_index = r.sps_index;
    s.offset = r.offset;
    s.status = r.status;
    s.solved = r.solved;
    s.depth_computed = r.depth_computed;
    s.compute = r.compute;
    return s;
}

// The transponders of the line a station is interpolated from, when its point was laid
// more than once: the line without the other deployments of the station's point, so that
// no bracket holds them at the station's own offset. None when the point was laid once
// (the line serves as it is).
std::optional<std::vector<receiver_struct>> OwnDeploymentLine(const receiver_struct& station, int own,
                                                              const std::vector<receiver_struct>& receivers,
                                                              const line_struct& tl)
{
    // Clamped so that a line index past the end of receivers is not read.
    const int lastTransponder = std::min(tl.last, static_cast<int>(receivers.size()) - 1);
    const auto otherDeployment = [&](int t) {
        // When own is -1 (no transponder taken), every transponder at the station's offset counts
        // as another deployment.
        return t != own && receivers[static_cast<std::size_t>(t)].offset == station.offset;
    };
    bool laidAgain = false;
    for (int t = std::max(tl.first, 0); t <= lastTransponder && !laidAgain; ++t)
        laidAgain = otherDeployment(t);
    // A null offset never gets a filtered line, because null offsets would all compare equal.
    if (!laidAgain || station.offset == NullDoubleValue)
        return std::nullopt;
    std::vector<receiver_struct> line;
    // The filtered line is renumbered from 0 and keeps the station's own transponder.
    for (int t = std::max(tl.first, 0); t <= lastTransponder; ++t)
        if (!otherDeployment(t))
            line.push_back(InterpolationSource(receivers[static_cast<std::size_t>(t)]));
    return line;
}

}  // namespace

std::string SpsNumberText(double value)
{
    return Utils::FormatGeneralDot(value);
}

std::string SpsStationName(const receiver_struct& r)
{
    return "Line " + SpsNumberText(r.linenum) + " ID " + SpsNumberText(r.num) + " Index " +
           std::to_string(r.sps_index);
}

int StationTransponder(int line, int station, const std::vector<receiver_struct>& preplotReceivers,
                       const std::vector<line_struct>& preplotLines, const std::vector<receiver_struct>& receivers,
                       const std::vector<line_struct>& receiverLines)
{
    // First transponder of the line at the station's point, or -1 when there is none.
    const int first = FindTransponderAtPoint(line, station, preplotLines, receiverLines, preplotReceivers, receivers);
    if (first < 0)
        return -1;
    const receiver_struct& s = preplotReceivers[static_cast<std::size_t>(station)];
    const line_struct& pl = preplotLines[static_cast<std::size_t>(line)];
    const line_struct& tl = receiverLines[static_cast<std::size_t>(FindReceiverLineIndex(line, preplotLines, receiverLines))];
    const int lastStation = std::min(pl.last, static_cast<int>(preplotReceivers.size()) - 1);
    // Whether the preplot line holds a station at this point with the given index.
    const auto hasStation = [&](std::int32_t index) {
        for (int p = std::max(pl.first, 0); p <= lastStation; ++p) {
            const receiver_struct& other = preplotReceivers[static_cast<std::size_t>(p)];
            if (other.offset == s.offset && other.sps_index == index)
                return true;
        }
        return false;
    };
    // A point laid more than once: each station takes its own deployment.
    int fallback = -1;
    // Example: stations of index 1 and 2 at one offset, and transponders there of index 1 and 3.
    // Station 1 returns the index 1 transponder, and station 2 falls back to index 3 because no
    // station has index 3.
    for (int t = first; t <= tl.last; ++t) {
        const receiver_struct& r = receivers[static_cast<std::size_t>(t)];
        if (r.offset != s.offset)
            continue;
        if (r.sps_index == s.sps_index)
            return t;
        if (fallback < 0 && !hasStation(r.sps_index))
            fallback = t;
    }
    // None of its own index: the point's transponder whose index has no station of its own.
    return fallback;
}

LineOutputResolution ResolveReceiverOutputPositions(
    int line, std::vector<receiver_struct>& preplotReceivers,
    const std::vector<line_struct>& preplotLines, const std::vector<receiver_struct>& receivers,
    const std::vector<line_struct>& receiverLines, const OutputPositionOptions& options)
{
    // hasTransponders stays false and nothing is changed when the line has no transponder line.
    LineOutputResolution result;
    const int transponderLine = FindReceiverLineIndex(line, preplotLines, receiverLines);
    if (transponderLine < 0)
        return result;
    result.hasTransponders = true;
    const line_struct& pl = preplotLines[static_cast<std::size_t>(line)];
    const line_struct& tl = receiverLines[static_cast<std::size_t>(transponderLine)];
    const int first = std::max(pl.first, 0);
    const int last = std::min(pl.last, static_cast<int>(preplotReceivers.size()) - 1);

    for (int pos = first; pos <= last; ++pos) {
        receiver_struct& r = preplotReceivers[static_cast<std::size_t>(pos)];
        // Each station starts at its preplot position, not output, so nothing from an earlier run
        // survives the decision.
        r.status = ReceiverStatus::NotInterpolated;
        r.can_output = false;
        r.compute.Ef = r.compute.E0;
        r.compute.Nf = r.compute.N0;
        r.compute.Zf = r.compute.Z0;
        r.sps_attributes.water_depth = r.compute.Z0;

        const int t = StationTransponder(line, pos, preplotReceivers, preplotLines, receivers, receiverLines);
        // Only a Solved transponder gives a position; its index goes to matchedTransponders so the
        // caller knows it was taken.
        if (t >= 0 && receivers[static_cast<std::size_t>(t)].status == ReceiverStatus::Solved) {
            const receiver_compute_struct& c = receivers[static_cast<std::size_t>(t)].compute;
            r.compute.Ef = c.E;
            r.compute.Nf = c.N;
            r.compute.Zf = c.Z;
            r.sps_attributes.water_depth = c.Z;
            r.can_output = true;
            result.matchedTransponders.push_back(t);
        }

        // With SpsInterpolateAll, stations that already took a transponder are interpolated too,
        // and a good fit replaces the transponder's position.
        const bool interpolate = (options.interpolation == SpsInterpolateUnsolved &&
                                  !r.can_output) ||
                                 options.interpolation == SpsInterpolateAll;
        if (!interpolate)
            continue;

        // A station is interpolated from its own deployment: another index of its point
        // lies at its very offset and would stand in for it.
        const std::optional<std::vector<receiver_struct>> ownLine = OwnDeploymentLine(r, t, receivers, tl);
        const std::vector<receiver_struct>& sources = ownLine ? *ownLine : receivers;
        const int ownLast = ownLine ? static_cast<int>(ownLine->size()) - 1 : -1;
        const std::vector<line_struct> ownLines{line_struct(tl.linenum, 0, ownLast)};
        const std::vector<line_struct>& sourceLines = ownLine ? ownLines : receiverLines;
        const int sourceLine = ownLine ? 0 : transponderLine;
        const int lineFirst = ownLine ? 0 : tl.first;
        const int lineLast = ownLine ? ownLast : tl.last;

        int tFirst = -1;
        int tLast = -1;
        FindInterpolationTransponders(pos, sourceLine, tFirst, tLast, options.modelSize, sourceLines,
                                      preplotReceivers, sources);
        // Out of range: the station keeps what was set above, either its transponder's position or
        // its unoutput preplot position.
        if (!IsWithinInterpolationDistance(sources, r, tFirst, tLast, options.maxInterpolationDistance,
                                           options.maxExtrapolationDistance))
            continue;

        bool positionOk = false;
        bool depthOk = false;
        // The range pos..pos asks the fit for this one station only.
        InterpolateReceiversPolynomial(sources, tFirst, tLast, options.modelSize, lineFirst, lineLast,
                                       preplotReceivers, pos, pos, options.polynomialOrder, positionOk,
                                       depthOk);
        if (positionOk) {
            r.compute.Ef = r.compute.E;
            r.compute.Nf = r.compute.N;
            r.status = ReceiverStatus::Interpolated;
            r.can_output = true;
            ++result.interpolatedCount;
        } else {
            // Listed even when a matched transponder already made it output under
            // SpsInterpolateAll.
            result.notInterpolated.push_back(SpsStationName(r));
        }
        if (depthOk) {
            r.compute.Zf = r.compute.Z;
            r.sps_attributes.water_depth = r.compute.Zf;
        } else {
            // A failed depth fit nulls the water depth even when a transponder's Z was taken,
            // though Zf keeps that Z.
            r.sps_attributes.water_depth = static_cast<double>(NullFloatValue);
        }
    }
    return result;
}

std::vector<std::string> AssembleSpsHeaderList(int revision,
                                               const std::vector<std::string>& usedReceiverFiles,
                                               const std::filesystem::path& receiverFolder)
{
    // The list always begins with the H00 record of the chosen revision.
    std::vector<std::string> headers{revision == 1 ? SpsH00Revision1 : SpsH00Revision2};
    if (usedReceiverFiles.empty())
        return headers;
    const std::filesystem::path first = receiverFolder / usedReceiverFiles.front();
    // A pipe in the file's place would hold the output; it has no headers to give.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(Utils::OpenPlainFile(first.string()), &std::fclose);
    if (!in)
        return headers;
    std::string line;
    while (ReadLine(in.get(), line)) {
        // A CR left by ReadLine is removed, so CR LF input gives the same headers as LF input.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > HeaderWidth)
            line.resize(HeaderWidth);
        // Reading stops at the first empty or non-H line, which is where the records begin.
        if (line.empty() || line[0] != 'H')
            break;
        // The input's own H00 is dropped, so the list holds only the one added above.
        if (!line.starts_with("H00"))
            headers.push_back(line);
    }
    return headers;
}

SpsUnitRecord SpsUnitRecordOf(const std::string& header)
{
    // H201 is tested first, because it also starts with "H20".
    if (header.starts_with("H201"))
        return SpsUnitRecord::FactorToMetre;
    if (header.starts_with("H20"))
        return SpsUnitRecord::GridUnits;
    if (header.empty() || header[0] != 'H')
        return SpsUnitRecord::None;
    constexpr std::string_view Label = "depth units";
    // The text after the first four columns is trimmed and compared without case: "H26 Depth units
    // Metres" gives "Depth units Metres", which is DepthUnits.
    const std::string description =
        Utils::TrimText(std::string_view(header).substr(std::min<std::size_t>(4, header.size())));
    if (description.size() >= Label.size() &&
        Utils::SameTextAscii(std::string_view(description).substr(0, Label.size()), Label))
        return SpsUnitRecord::DepthUnits;
    return SpsUnitRecord::None;
}

std::vector<std::string> ReceiverFileHeaderLines(const std::vector<std::string>& headers,
                                                 bool centimetres)
{
    const char* gridUnits = centimetres ? SpsGridUnitsCentimetres : SpsGridUnitsMetres;
    const char* factor = centimetres ? SpsFactorToMetreCentimetres : SpsFactorToMetreMetres;
    std::vector<std::string> lines;
    bool gridUnitsWritten = false;
    bool factorWritten = false;
    for (const std::string& text : headers) {
        switch (SpsUnitRecordOf(text)) {
        case SpsUnitRecord::FactorToMetre:
            // The first such record is replaced in its place; any later duplicate is dropped.
            if (!factorWritten)
                lines.emplace_back(factor);
            factorWritten = true;
            break;
        case SpsUnitRecord::GridUnits:
            if (!gridUnitsWritten)
                lines.emplace_back(gridUnits);
            gridUnitsWritten = true;
            break;
        case SpsUnitRecord::DepthUnits:
            break;  // the file's own follows the list
        case SpsUnitRecord::None:
            lines.push_back(text);
            break;
        }
    }
    // Missing unit records go after all the copied lines.
    if (!gridUnitsWritten)
        lines.emplace_back(gridUnits);
    if (!factorWritten)
        lines.emplace_back(factor);
    // The depth-units record always closes the list, whatever the input held.
    lines.emplace_back(centimetres ? SpsDepthUnitsCentimetres : SpsDepthUnitsMetres);
    return lines;
}

// An empty list stays empty, so the output holds the three unit records and no H00.
std::vector<std::string> TransponderFileHeaderLines(const std::vector<std::string>& headers,
                                                    bool centimetres)
{
    // The H00 record alone of the list: its unit records follow.
    return ReceiverFileHeaderLines(headers.empty() ? headers : std::vector<std::string>{headers.front()},
                                   centimetres);
}

std::string FormatSpsReceiverRecord(int revision, const SpsRecordFields& f)
{
    // Revision 1 uses a 16-column line, an 8.0 point and a 4-column water depth; any other
    // revision uses 10, a 10.2 point followed by two blanks, and 6.
    const bool rev1 = revision == 1;
    std::string record = "R";
    record += FitField(f.line, rev1 ? 16 : 10, "line");
    record += rev1 ? FormatSpsReal(f.point, 8, 0, "point number")
                   : FormatSpsReal(f.point, 10, 2, "point number");
    if (!rev1)
        record += "  ";
    // The index is a single character and is never checked for width.
    record += f.index;
    record += FitField(f.code, 2, "point code");
    record += FitInt(f.staticCorrection, 4, "static correction");
    record += FitField(f.pointDepth, 4, "point depth");
    record += FitInt(f.seismicDatum, 4, "seismic datum");
    record += FitInt(f.upholeTime, 2, "uphole time");
    record += FitField(f.waterDepth, rev1 ? 4 : 6, "water depth");
    record += FitField(f.easting, 9, "easting");
    record += FitField(f.northing, 10, "northing");
    record += FormatSpsReal(f.surfaceElevation, 6, 1, "surface elevation");
    record += FitField(f.dayTime, 9, "day and time");
    return record;
}

bool SpsReceiverIsOutput(const receiver_struct& r, int outputMode)
{
    // Under all-receivers mode, stations without an output position are written as well; the
    // writer gives them the killed point code.
    return outputMode == SpsOutputAllReceivers || r.can_output;
}

bool SpsTransponderIsOutput(const receiver_struct& r) { return r.status == ReceiverStatus::Solved; }

int WriteSpsReceiverFile(std::ostream& out, const std::vector<std::string>& headers,
                         const std::vector<receiver_struct>& receivers, int first, int last,
                         int outputMode, const SpsRecordOptions& options,
                         std::vector<std::string>& report)
{
    // Headers are written even when no record follows.
    for (const std::string& text : ReceiverFileHeaderLines(headers, options.centimetres))
        WriteHeaderLine(out, text);
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(receivers.size()) - 1);
    int written = 0;
    for (int i = first; i <= last; ++i) {
        const receiver_struct& r = receivers[static_cast<std::size_t>(i)];
        if (!SpsReceiverIsOutput(r, outputMode))
            continue;
        // Every record of the receiver is made before any is written: all or nothing.
        try {
            SpsRecordFields fields =
                FieldsFor(r, ReceiverFileLineText(r, options.revision), false, options);
            std::vector<std::string> records;
            for (const std::string& code : options.instrumentCodes) {
                // One record is made per instrument code, so two codes give each receiver two
                // records; a receiver that cannot be output takes "KL" in every one of them.
                fields.code = r.can_output ? ToRecordText(code) : SpsKilledPointCode;
                records.push_back(FormatSpsReceiverRecord(options.revision, fields));
            }
            for (const std::string& record : records)
                out << record << LineEnd;
            // Counts receivers, not records.
            ++written;
        } catch (const SpsFieldOverflow& e) {
            // None of this receiver's records were written, since the throw came before the output
            // loop.
            report.push_back(ErrorLine(r, e.what()));
        }
    }
    return written;
}

int WriteSpsTransponderFile(std::ostream& out, const std::vector<std::string>& headers,
                            std::vector<receiver_struct>& receivers, int first, int last,
                            const SpsRecordOptions& options, float pingerDepth,
                            std::vector<std::string>& report)
{
    for (const std::string& text : TransponderFileHeaderLines(headers, options.centimetres))
        WriteHeaderLine(out, text);
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(receivers.size()) - 1);
    // Only the first instrument code is used; with no codes the code field is empty.
    const std::string code =
        options.instrumentCodes.empty() ? std::string() : ToRecordText(options.instrumentCodes[0]);
    int written = 0;
    for (int i = first; i <= last; ++i) {
        receiver_struct& r = receivers[static_cast<std::size_t>(i)];
        if (!SpsTransponderIsOutput(r))
            continue;
        // The stored water depth is changed before formatting, and stays changed even when the
        // record then overflows.
        r.sps_attributes.water_depth = r.compute.Z + static_cast<double>(pingerDepth);
        try {
            SpsRecordFields fields =
                FieldsFor(r, FormatSpsReal(r.linenum, 10, 2, "line"), true, options);
            fields.code = code;
            const std::string record = FormatSpsReceiverRecord(options.revision, fields);
            out << record << LineEnd;
            ++written;
        } catch (const SpsFieldOverflow& e) {
            report.push_back(ErrorLine(r, e.what()));
        }
    }
    return written;
}
