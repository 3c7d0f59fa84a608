/*
 * Tests that the legacy database readers split a file into fixed-size records, and that the
 * receiver converter maps each old field into the new model. OldRecord builds a record image byte
 * by byte at chosen offsets. FullReceiverRecord sets every field the converter reads to a distinct
 * value over junk padding. Each test writes such images into a temporary directory, reads them
 * back, and checks record counts, positions, warnings, messages and converted values.
 */
#include "import/Legacydb.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "framework/app/Moduleerrorhandler.h"
#include "model/Tessordefinitions.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace {

using TestSupport::TempDir;
using TestSupport::WriteFile;

// An old record written byte by byte, little-endian, at the offsets of the old layout.
class OldRecord {
public:
    // Every byte starts as fill, so any byte no setter touches stands for padding or an unread
    // field; callers keep offsets inside size, since the setters write in place and never grow the
    // buffer.
    explicit OldRecord(std::size_t size, std::uint8_t fill = 0) : bytes_(size, static_cast<char>(fill)) {}

    OldRecord& I32(std::size_t at, std::int32_t value)
    {
        // Casting to unsigned keeps the two's-complement bits, so -1 becomes the bytes FF FF FF FF
        // and the right shifts stay well defined.
        const auto v = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            bytes_[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    OldRecord& U16(std::size_t at, std::uint16_t value)
    {
        bytes_[at] = static_cast<char>(value & 0xFF);
        bytes_[at + 1] = static_cast<char>(value >> 8);
        return *this;
    }
    OldRecord& F64(std::size_t at, double value)
    {
        // bit_cast yields the IEEE bit pattern; 1.0 is 0x3FF0000000000000, written lowest byte
        // first as 00 00 00 00 00 00 F0 3F.
        const auto v = std::bit_cast<std::uint64_t>(value);
        for (int i = 0; i < 8; ++i)
            bytes_[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    OldRecord& Flag(std::size_t at, bool value)
    {
        bytes_[at] = value ? 1 : 0;
        return *this;
    }
    // Raw bytes; a terminator only when the text holds one.
    OldRecord& Text(std::size_t at, const std::string& text)
    {
        std::memcpy(bytes_.data() + at, text.data(), text.size());
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

OldRecord FullReceiverRecord()
{
    OldRecord r(1272, 0xCD);  // unread bytes and padding hold junk
    r.F64(0, 3.5).I32(8, 12).I32(12, 4);
    // The path carries its own terminator, so the read must stop there although the bytes after
    // it, up to offset 276, still hold 0xCD.
    r.Text(16, std::string("C:\\data\\line1.r\0", 16));
    r.Text(276, "ABCDEFGHIJKLMNOPQ");  // 17 characters, no terminator
    r.F64(296, 1001.0).F64(304, 2002.5).I32(312, 2);
    // Numeric SPS attributes are stored as text: " -48" must convert to -48, and "12345" fills all
    // five bytes with no terminator, so the reader must stop at the field's width rather than at a
    // zero.
    r.Text(316, std::string("G1\0", 3)).Text(319, std::string(" -48\0", 5)).Text(324, "12345");
    r.Text(329, std::string("7\0\0", 3)).Text(332, std::string("253\0", 4)).Text(336, std::string("145210\0", 7));
    r.F64(360, 1.5).F64(368, 25.5).F64(376, 41.0);
    for (int i = 0; i < 16; ++i)
        r.F64(384 + 8 * static_cast<std::size_t>(i), 100.0 + i);
    // Offsets 548 to 559 are never written and keep the 0xCD fill, so reading ellipse_f correctly
    // from 560 shows the gap is not taken as data.
    r.I32(512, 5).F64(520, 0.25).I32(528, 6).F64(536, 1.125).I32(544, 9).F64(560, 0.5).I32(568, 11);
    r.Flag(572, true).Flag(573, false).Flag(574, true).Flag(575, true);
    r.I32(576, 3).F64(584, -7.5).I32(592, 44);
    // Zeros between entries match the expectation below that only non-zero coefficients survive:
    // {1.5, 0, -2.5, 0, 0, 3.5, ...} becomes {1.5, -2.5, 3.5}.
    const double coefficients[10] = {1.5, 0.0, -2.5, 0.0, 0.0, 3.5, 0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < 10; ++i)
        r.F64(600 + 8 * static_cast<std::size_t>(i), coefficients[i]);
    r.I32(680, 2).I32(684, 320).I32(688, 240).F64(696, -125.5);
    r.Flag(720, true).Flag(721, true).I32(724, 5).Flag(728, true).Flag(729, true);
    // Bits 1 and 8 give 0x0102, stored as bytes 02 01; the converted failflags must then contain 1
    // and 8 but not 0.
    r.U16(730, (1u << 1) | (1u << 8));
    r.I32(732, 1).I32(736, 2).I32(740, 30).I32(744, 3);
    // 0xE9 is one byte in the old single-byte text and must come out as the two UTF-8 bytes 0xC3
    // 0xA9.
    r.Text(748, std::string("T17 caf\xE9\0", 9));
    r.F64(1008, 0.75).I32(1016, 45).F64(1024, 3725.0).Flag(1032, true);
    // 777 is the stored id, which the converter must ignore in favour of the record's position.
    r.I32(1036, 777).I32(1040, 2).I32(1044, 1).I32(1048, 3).Flag(1052, true).Flag(1053, true);
    return r;
}

TEST(LegacyDb, ReceiverRecordsAreDecodedFromTheirOffsets)
{
    TempDir dir;
    // The second record is all zeros and the file is exactly two records long, so no warning about
    // leftover bytes is expected.
    WriteFile(dir / "p_trans.db", FullReceiverRecord().Bytes() + OldRecord(1272).Bytes());
    // Starting with three slots shows that the reader resizes the vector to the record count, here
    // down to two.
    std::vector<receiver_struct_old> old(3);
    App::ModuleErrorHandler errors;
    ASSERT_TRUE(ReadLegacyTransponderDb(dir / "p_trans.db", old, &errors));
    ASSERT_EQ(old.size(), 2u);
    EXPECT_EQ(old[0].position, 0);
    EXPECT_EQ(old[1].position, 1);
    EXPECT_TRUE(errors.Warnings.empty());

    receiver_struct r;
    // Two pre-filled fbs entries show that the converter clears the observation list instead of
    // keeping it.
    r.fbs.resize(2);
    ConvertOldReceiver(old[0], r);
    EXPECT_EQ(r.version, 3.5);
    EXPECT_EQ(r.file_id, 12);
    EXPECT_EQ(r.last_ndx, 4);
    EXPECT_EQ(r.filename, "C:\\data\\line1.r");
    EXPECT_EQ(r.linename, "ABCDEFGHIJKLMNOPQ");  // cut at the array's length
    EXPECT_EQ(r.linenum, 1001.0);
    EXPECT_EQ(r.num, 2002.5);
    EXPECT_EQ(r.sps_index, 2);
    EXPECT_EQ(r.code, "G1");
    EXPECT_EQ(r.sps_attributes.static_correction, -48);
    EXPECT_EQ(r.sps_attributes.seismic_datum, 12345);
    EXPECT_EQ(r.sps_attributes.uphole_time, 7);
    EXPECT_EQ(r.sps_attributes.day_str, "253");
    EXPECT_EQ(r.sps_attributes.time_str, "145210");
    EXPECT_EQ(r.sps_attributes.point_depth, 1.5);
    EXPECT_EQ(r.sps_attributes.water_depth, 25.5);
    EXPECT_EQ(r.sps_attributes.surface_elevation, 41.0);
    EXPECT_EQ(r.sps_attributes.id, -1);
    const receiver_compute_struct& c = r.compute;
    const double expected[16] = {c.E0, c.N0, c.Z0, c.E, c.N, c.Z, c.scale, c.co,
                                 c.Ef, c.Nf, c.Zf, c.alpha, c.sma, c.smb, c.sd_depth, c.extrel};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected[i], 100.0 + i) << i;
    EXPECT_EQ(c.extrelob, 5);
    EXPECT_EQ(c.psi, 0.25);
    EXPECT_EQ(c.num_iterations, 6);
    EXPECT_EQ(c.unit_variance, 1.125);
    EXPECT_EQ(c.deg_freedom, 9);
    EXPECT_EQ(c.ellipse_f, 0.5);
    EXPECT_EQ(c.pos, 11);
    EXPECT_FALSE(c.solve);
    EXPECT_TRUE(c.active);
    EXPECT_TRUE(c.constrained);
    EXPECT_EQ(c.num_z, 3);
    EXPECT_EQ(c.z_val, -7.5);
    EXPECT_EQ(c.num_obs, 44);
    EXPECT_EQ(c.coefficients, (std::vector<double>{1.5, -2.5, 3.5}));
    EXPECT_EQ(c.poly_order, 2);
    EXPECT_EQ(c.co_sc, 0.75);
    EXPECT_EQ(c.id, -1);
    EXPECT_TRUE(r.marked);
    EXPECT_EQ(r.map_x, 320);
    EXPECT_EQ(r.map_y, 240);
    EXPECT_EQ(r.offset, -125.5);
    EXPECT_TRUE(r.can_output);
    EXPECT_TRUE(r.model_use);
    EXPECT_EQ(r.status, ReceiverStatus::Interpolated);
    EXPECT_TRUE(r.solved);
    EXPECT_TRUE(r.depth_computed);
    EXPECT_TRUE(r.failflags.Contains(1));
    EXPECT_TRUE(r.failflags.Contains(8));
    EXPECT_FALSE(r.failflags.Contains(0));
    EXPECT_EQ(r.comp_parm_set, 1);
    EXPECT_EQ(r.rej_parm_set, 2);
    EXPECT_EQ(r.obs_input, 30);
    EXPECT_EQ(r.obs_rejected, 3);
    EXPECT_EQ(r.label, "T17 caf\xC3\xA9");  // single-byte text to UTF-8
    EXPECT_EQ(r.day, 45);
    EXPECT_EQ(r.time, 3725.0);
    EXPECT_TRUE(r.selected);
    EXPECT_EQ(r.id, 0);  // the record's position, not what the file held
    EXPECT_EQ(r.rmd_count, 2);
    EXPECT_EQ(r.tla_count, 1);
    EXPECT_EQ(r.rmd_status, RmdStatus::Winsize);
    EXPECT_TRUE(r.tla_done);
    EXPECT_TRUE(r.pass);
    EXPECT_EQ(r.idx, -1);
    EXPECT_EQ(r.elem_id, 0);
    EXPECT_TRUE(r.fbs.empty());

    // Reusing r with an all-zero record checks that the conversion overwrites the values left from
    // old[0]; it does not merge with them.
    ConvertOldReceiver(old[1], r);
    EXPECT_EQ(r.id, 1);
    EXPECT_TRUE(r.compute.coefficients.empty());
    EXPECT_EQ(r.linename, "");
}

TEST(LegacyDb, RecordCountsAndTrailingParts)
{
    TempDir dir;
    TestSupport::ScopedRecordingMessageService messages;
    std::vector<receiver_struct_old> receivers(1);
    App::ModuleErrorHandler errors;

    // 2600 = 2 × 1272 + 56, so two whole records are read and the 56 leftover bytes are reported
    // in one warning that names that count.
    WriteFile(dir / "t.db", OldRecord(2600).Bytes());
    ASSERT_TRUE(ReadLegacyTransponderDb(dir / "t.db", receivers, &errors));
    EXPECT_EQ(receivers.size(), 2u);
    ASSERT_EQ(errors.Warnings.size(), 1u);
    EXPECT_NE(errors.Warnings[0].find("56 bytes"), std::string::npos) << errors.Warnings[0];

    // An empty file counts as success with zero records and clears the vector.
    WriteFile(dir / "t.db", "");
    ASSERT_TRUE(ReadLegacyTransponderDb(dir / "t.db", receivers, &errors));
    EXPECT_TRUE(receivers.empty());

    receivers.resize(1);
    // A missing transponder file returns false, leaves the vector as it was and posts no message,
    // unlike the observation reader below.
    EXPECT_FALSE(ReadLegacyTransponderDb(dir / "missing.db", receivers, &errors));
    EXPECT_EQ(receivers.size(), 1u);
    EXPECT_TRUE(messages.Messages().empty());

    // Observation records keep their content; only the leading integer becomes the position.
    OldRecord first(648, 0x5A);
    // Observation records are 648 bytes each; the 999 in the first four bytes is replaced by
    // position 0, while byte 4 onward keeps the 0x5A fill.
    first.I32(0, 999);
    WriteFile(dir / "o.db", first.Bytes() + OldRecord(648, 0x11).Bytes());
    std::vector<FB_struct_old> observations(5);
    ASSERT_TRUE(ReadLegacyObservationDb(dir / "o.db", observations, &errors));
    ASSERT_EQ(observations.size(), 2u);
    EXPECT_EQ(observations[0].Position(), 0);
    EXPECT_EQ(observations[1].Position(), 1);
    EXPECT_EQ(observations[0].bytes[4], 0x5A);
    EXPECT_EQ(observations[1].bytes[647], 0x11);

    // This failure leaves the two earlier entries in place and posts exactly one message whose
    // text names the missing file.
    EXPECT_FALSE(ReadLegacyObservationDb(dir / "missing_obs.db", observations, &errors));
    EXPECT_EQ(observations.size(), 2u);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_NE(messages.Messages()[0].text.find("missing_obs.db"), std::string::npos);
}

}  // namespace
