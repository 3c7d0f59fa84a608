/*
 * Decodes the fixed-size, little-endian records of old receiver and observation files and turns a
 * decoded receiver record into the current receiver model. ReadRecords opens a file, runs the
 * caller's onOpen step (each reader clears its output vector there), reads whole records in chunks
 * of up to 256 and hands each one, with its zero-based index, to the caller's per-record step. A
 * short read or a trailing partial record becomes a warning on the optional error handler.
 * Receiver records are decoded at fixed offsets into named fields; observation records stay raw
 * bytes with only their first integer replaced by the index. ConvertOldReceiver resets the target,
 * copies the fields, turns texts from CP1252 into UTF-8 and parses the numeric SPS texts.
 */
#include "import/Legacydb.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "framework/app/Messageservice.h"
#include "framework/app/Moduleerrorhandler.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "model/Tessordefinitions.h"

using Utils::Cp1252ToUtf8;
using App::ShowFileAccessError;
using Utils::StrToIntTrimmed;

namespace {

// The files come from 32-bit Windows: little-endian whatever the host, so every field
// is assembled from its bytes.
std::int32_t I32At(const std::uint8_t* record, std::size_t offset)
{
    const std::uint8_t* p = record + offset;
    // Byte 0 is the lowest: bytes 01 02 00 00 give 0x00000201 = 513, and FF FF FF FF give
    // 0xFFFFFFFF, which the cast turns into -1.
    const std::uint32_t v = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                            (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
    return static_cast<std::int32_t>(v);
}

std::uint16_t U16At(const std::uint8_t* record, std::size_t offset)
{
    const std::uint8_t* p = record + offset;
    // The shifted byte is promoted to int before the cast, so the high byte does not fall off:
    // bytes 34 12 give 0x1234.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

double F64At(const std::uint8_t* record, std::size_t offset)
{
    const std::uint8_t* p = record + offset;
    std::uint64_t v = 0;
    // The loop shifts in p[7] first, so p[0] ends in the lowest byte, as in I32At; bit_cast then
    // reads those 64 bits as a double.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return std::bit_cast<double>(v);
}

// Any nonzero byte counts as true, not only 1.
bool FlagAt(const std::uint8_t* record, std::size_t offset) { return record[offset] != 0; }

// A text array ends at its terminator; one without a terminator ends with the array.
std::string TextAt(const std::uint8_t* record, std::size_t offset, std::size_t width)
{
    const char* p = reinterpret_cast<const char*>(record + offset);
    const void* end = std::memchr(p, 0, width);
    // With a width of 3, the bytes 'A' 'B' 0 give "AB", while 'A' 'B' 'C' give "ABC". The bytes
    // are kept unconverted; ConvertOldReceiver turns them into UTF-8.
    const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - p) : width;
    return std::string(p, length);
}

void PutI32At(std::uint8_t* record, std::size_t offset, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    // Writes the value as I32At reads it, lowest byte first, so PutI32At followed by I32At at the
    // same offset gives the value back.
    for (int i = 0; i < 4; ++i)
        record[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct FileCloser {
    // unique_ptr calls its deleter only for a non-null pointer, so fclose never gets null.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Calls onOpen once the file is open, then onRecord for every whole record (which may
// rewrite the record in its buffer). Answers false when the file does not open, errno
// then telling why.
template <typename OnOpen, typename OnRecord>
bool ReadRecords(const std::filesystem::path& path, std::size_t recordSize,
                 App::ModuleErrorHandler* errors, OnOpen onOpen, OnRecord onRecord)
{
    FilePtr file(Utils::OpenPlainFile(path.string()));
    // On failure, onOpen has not run, so the caller's vector keeps what it held.
    if (!file)
        return false;
    onOpen();

    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // If the size cannot be read, the total is 0: no records are read, yet the call answers true
    // with the vector already cleared.
    const std::uint64_t total = ec ? 0 : static_cast<std::uint64_t>(size);
    const std::uint64_t count = total / recordSize;
    // For receiver records of 1272 bytes, a 2600-byte file gives count 2 and rest 56.
    const std::uint64_t rest = total % recordSize;

    // At most a chunk of records at a time, and no more than the file holds: a file of a
    // few records costs what it holds.
    constexpr std::uint64_t RecordsPerChunk = 256;
    // Three records need a buffer of 3 × 1272 = 3816 bytes; an empty file gives an empty buffer,
    // and the loop below never runs.
    std::vector<std::uint8_t> chunk(recordSize * static_cast<std::size_t>(std::min(RecordsPerChunk, count)));
    std::uint64_t done = 0;
    while (done < count) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(RecordsPerChunk, count - done));
        // fread counts whole records only, so a record cut short by the read is not handed on.
        const std::size_t got = std::fread(chunk.data(), recordSize, want, file.get());
        for (std::size_t i = 0; i < got; ++i)
            onRecord(chunk.data() + i * recordSize, static_cast<std::int32_t>(done + i));
        done += got;
        // A short read stops the whole read, but the records already handed on stay and the call
        // still answers true.
        if (got < want) {
            if (errors)
                errors->Warnings.push_back("File " + path.string() + ": reading stopped after record " +
                                           std::to_string(done) + " of " + std::to_string(count) +
                                           "; the rest of the file could not be read.");
            return true;
        }
    }
    // The trailing-bytes warning is given only when every whole record was read.
    if (rest != 0 && errors)
        errors->Warnings.push_back("File " + path.string() + " ends with " + std::to_string(rest) +
                                   " bytes that do not make a whole record of " +
                                   std::to_string(recordSize) + " bytes; they were ignored.");
    return true;
}

}  // namespace

// Each field sits at a fixed byte offset in a record of RecordSize bytes; the bytes that lie
// between the fields read here are skipped, and the last byte read is at offset 1053.
receiver_struct_old receiver_struct_old::Decode(const std::uint8_t* r)
{
    receiver_struct_old o;
    o.version = F64At(r, 0);
    o.file_id = I32At(r, 8);
    o.last_ndx = I32At(r, 12);
    o.filename = TextAt(r, 16, 260);
    o.linename = TextAt(r, 276, 17);
    o.linenum = F64At(r, 296);
    o.num = F64At(r, 304);
    o.sps_index = I32At(r, 312);
    o.code = TextAt(r, 316, 3);
    o.static_correction = TextAt(r, 319, 5);
    o.seismic_datum = TextAt(r, 324, 5);
    o.uphole_time = TextAt(r, 329, 3);
    o.day_str = TextAt(r, 332, 4);
    o.time_str = TextAt(r, 336, 7);
    o.point_depth = F64At(r, 360);
    o.water_depth = F64At(r, 368);
    o.surface_elevation = F64At(r, 376);
    o.E0 = F64At(r, 384);
    o.N0 = F64At(r, 392);
    o.Z0 = F64At(r, 400);
    o.E = F64At(r, 408);
    o.N = F64At(r, 416);
    o.Z = F64At(r, 424);
    o.scale = F64At(r, 432);
    o.co = F64At(r, 440);
    o.Ef = F64At(r, 448);
    o.Nf = F64At(r, 456);
    o.Zf = F64At(r, 464);
    o.alpha = F64At(r, 472);
    o.sma = F64At(r, 480);
    o.smb = F64At(r, 488);
    o.sd_depth = F64At(r, 496);
    o.extrel = F64At(r, 504);
    o.extrelob = I32At(r, 512);
    o.psi = F64At(r, 520);
    o.num_iterations = I32At(r, 528);
    o.unit_variance = F64At(r, 536);
    o.deg_freedom = I32At(r, 544);
    o.ellipse_f = F64At(r, 560);
    o.pos = I32At(r, 568);
    o.marked = FlagAt(r, 572);
    o.solve = FlagAt(r, 573);
    o.active = FlagAt(r, 574);
    o.constrained = FlagAt(r, 575);
    o.num_z = I32At(r, 576);
    o.z_val = F64At(r, 584);
    o.num_obs = I32At(r, 592);
    for (int i = 0; i < CoefficientCount; ++i)
        o.coefficients[i] = F64At(r, 600 + 8 * static_cast<std::size_t>(i));
    o.poly_order = I32At(r, 680);
    o.map_x = I32At(r, 684);
    o.map_y = I32At(r, 688);
    o.offset = F64At(r, 696);
    o.can_output = FlagAt(r, 720);
    o.model_use = FlagAt(r, 721);
    // The stored integer goes into the enum unchecked, just as rmd_status does below.
    o.status = static_cast<ReceiverStatus>(I32At(r, 724));
    o.solved = FlagAt(r, 728);
    o.depth_computed = FlagAt(r, 729);
    o.failflags = U16At(r, 730);
    o.comp_parm_set = I32At(r, 732);
    o.rej_parm_set = I32At(r, 736);
    o.obs_input = I32At(r, 740);
    o.obs_rejected = I32At(r, 744);
    o.label = TextAt(r, 748, 256);
    o.co_sc = F64At(r, 1008);
    o.day = I32At(r, 1016);
    o.time = F64At(r, 1024);
    o.selected = FlagAt(r, 1032);
    o.position = I32At(r, 1036);
    o.rmd_count = I32At(r, 1040);
    o.tla_count = I32At(r, 1044);
    o.rmd_status = static_cast<RmdStatus>(I32At(r, 1048));
    o.tla_done = FlagAt(r, 1052);
    o.pass = FlagAt(r, 1053);
    return o;
}

// The first four bytes of the raw record, read as by Decode.
std::int32_t FB_struct_old::Position() const { return I32At(bytes.data(), 0); }

void FB_struct_old::SetPosition(std::int32_t position) { PutI32At(bytes.data(), 0, position); }

bool ReadLegacyTransponderDb(const std::filesystem::path& path, std::vector<receiver_struct_old>& records,
                             App::ModuleErrorHandler* errors)
{
    return ReadRecords(
        path, receiver_struct_old::RecordSize, errors, [&] { records.clear(); },
        [&](std::uint8_t* record, std::int32_t position) {
            // The position decoded at offset 1036 is replaced by the record's index in the file.
            receiver_struct_old old = receiver_struct_old::Decode(record);
            old.position = position;
            records.push_back(std::move(old));
        });
}

bool ReadLegacyObservationDb(const std::filesystem::path& path, std::vector<FB_struct_old>& records,
                             App::ModuleErrorHandler* errors)
{
    const bool ok = ReadRecords(
        path, FB_struct_old::RecordSize, errors, [&] { records.clear(); },
        [&](std::uint8_t* record, std::int32_t position) {
            FB_struct_old old;
            // The whole record is copied unchanged; only its first four bytes are then
            // overwritten.
            std::memcpy(old.bytes.data(), record, FB_struct_old::RecordSize);
            old.SetPosition(position);
            records.push_back(old);
        });
    // Unlike the receiver reader, this one shows the file-access error box when the file does not
    // open.
    if (!ok)
        ShowFileAccessError(path.string());
    return ok;
}

namespace {

// The receiver's SPS attributes: the old record kept the integers as texts.
void ConvertOldSpsAttributes(const receiver_struct_old& old, sps_attributes_struct& sps)
{
    // The SPS integers were stored as texts; day and time stay texts and are only converted into
    // UTF-8.
    sps.static_correction = StrToIntTrimmed(old.static_correction, 0);
    sps.seismic_datum = StrToIntTrimmed(old.seismic_datum, 0);
    sps.uphole_time = StrToIntTrimmed(old.uphole_time, 0);
    sps.day_str = Cp1252ToUtf8(old.day_str);
    sps.time_str = Cp1252ToUtf8(old.time_str);
    sps.point_depth = old.point_depth;
    sps.water_depth = old.water_depth;
    sps.surface_elevation = old.surface_elevation;
}

// The receiver's positions and the results of its last adjustment.
void ConvertOldComputeResults(const receiver_struct_old& old, receiver_compute_struct& c)
{
    c.E0 = old.E0;
    c.N0 = old.N0;
    c.Z0 = old.Z0;
    c.E = old.E;
    c.N = old.N;
    c.Z = old.Z;
    c.scale = old.scale;
    c.co = old.co;
    c.co_sc = old.co_sc;
    c.Ef = old.Ef;
    c.Nf = old.Nf;
    c.Zf = old.Zf;
    c.alpha = old.alpha;
    c.sma = old.sma;
    c.smb = old.smb;
    c.sd_depth = old.sd_depth;
    c.extrel = old.extrel;
    c.extrelob = old.extrelob;
    c.psi = old.psi;
    c.num_iterations = old.num_iterations;
    c.unit_variance = old.unit_variance;
    c.deg_freedom = old.deg_freedom;
    c.ellipse_f = old.ellipse_f;
    c.pos = old.pos;
    c.solve = old.solve;
    c.active = old.active;
    c.constrained = old.constrained;
    c.num_z = old.num_z;
    c.z_val = old.z_val;
    c.num_obs = old.num_obs;
    for (double value : old.coefficients)
        if (std::fabs(value) > 0.0)
            c.coefficients.push_back(value);
    c.poly_order = old.poly_order;
}

}  // namespace

void ConvertOldReceiver(const receiver_struct_old& old, receiver_struct& receiver)
{
    // The reset gives defaults to the fields not copied and empties compute.coefficients, which
    // ConvertOldComputeResults appends to.
    receiver = receiver_struct();
    receiver.version = old.version;
    receiver.file_id = old.file_id;
    receiver.last_ndx = old.last_ndx;
    receiver.filename = Cp1252ToUtf8(old.filename);
    receiver.linename = Cp1252ToUtf8(old.linename);
    receiver.linenum = old.linenum;
    receiver.num = old.num;
    receiver.sps_index = old.sps_index;
    receiver.code = Cp1252ToUtf8(old.code);

    ConvertOldSpsAttributes(old, receiver.sps_attributes);
    ConvertOldComputeResults(old, receiver.compute);

    receiver.marked = old.marked;
    receiver.map_x = old.map_x;
    receiver.map_y = old.map_y;
    receiver.offset = old.offset;
    receiver.can_output = old.can_output;
    receiver.model_use = old.model_use;
    receiver.status = old.status;
    receiver.solved = old.solved;
    receiver.depth_computed = old.depth_computed;
    // The 16-bit mask read by U16At becomes the model's set of fail reasons.
    receiver.failflags = FailReasonSet::FromBits(old.failflags);
    receiver.comp_parm_set = old.comp_parm_set;
    receiver.rej_parm_set = old.rej_parm_set;
    receiver.obs_input = old.obs_input;
    receiver.obs_rejected = old.obs_rejected;
    receiver.label = Cp1252ToUtf8(old.label);
    receiver.day = old.day;
    receiver.time = old.time;
    receiver.selected = old.selected;
    // The receiver's id is the record's index in the file, which the reader set.
    receiver.id = old.position;
    receiver.rmd_count = old.rmd_count;
    receiver.tla_count = old.tla_count;
    receiver.rmd_status = old.rmd_status;
    receiver.tla_done = old.tla_done;
    receiver.pass = old.pass;
}
