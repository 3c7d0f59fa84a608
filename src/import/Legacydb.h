#pragma once
// Readers of the two fixed-record files in which old projects kept their receivers
// ("_trans.db") and observations ("_obs.db"). The files are only ever read.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "model/Tessordefinitions.h"

namespace App {
class ModuleErrorHandler;
}
struct receiver_struct;

// One receiver record of an old project file, decoded field by field. Texts hold the
// record's single-byte characters up to their terminator (or the whole array).
struct receiver_struct_old {
    static constexpr std::size_t RecordSize = 1272;
    static constexpr int CoefficientCount = 10;

    double version = 0.0;
    std::int32_t file_id = 0;
    std::int32_t last_ndx = 0;
    std::string filename;
    std::string linename;
    double linenum = 0.0;
    double num = 0.0;
    std::int32_t sps_index = 0;
    std::string code;
    std::string static_correction;
    std::string seismic_datum;
    std::string uphole_time;
    std::string day_str;
    std::string time_str;
    double point_depth = 0.0;
    double water_depth = 0.0;
    double surface_elevation = 0.0;
    double E0 = 0.0, N0 = 0.0, Z0 = 0.0, E = 0.0, N = 0.0, Z = 0.0, scale = 0.0, co = 0.0;
    double Ef = 0.0, Nf = 0.0, Zf = 0.0, alpha = 0.0, sma = 0.0, smb = 0.0, sd_depth = 0.0,
           extrel = 0.0;
    std::int32_t extrelob = 0;
    double psi = 0.0;
    std::int32_t num_iterations = 0;
    double unit_variance = 0.0;
    std::int32_t deg_freedom = 0;
    double ellipse_f = 0.0;
    std::int32_t pos = 0;
    bool marked = false;
    bool solve = false;
    bool active = false;
    bool constrained = false;
    std::int32_t num_z = 0;
    double z_val = 0.0;
    std::int32_t num_obs = 0;
    std::array<double, CoefficientCount> coefficients{};
    std::int32_t poly_order = 0;
    std::int32_t map_x = 0;
    std::int32_t map_y = 0;
    double offset = 0.0;
    bool can_output = false;
    bool model_use = false;
    ReceiverStatus status = ReceiverStatus::NotComputed;
    bool solved = false;
    bool depth_computed = false;
    std::uint16_t failflags = 0;
    std::int32_t comp_parm_set = 0;
    std::int32_t rej_parm_set = 0;
    std::int32_t obs_input = 0;
    std::int32_t obs_rejected = 0;
    std::string label;
    double co_sc = 0.0;
    std::int32_t day = 0;
    double time = 0.0;
    bool selected = false;
    std::int32_t position = 0;  // the record's place in its file, from 0
    std::int32_t rmd_count = 0;
    std::int32_t tla_count = 0;
    RmdStatus rmd_status = RmdStatus::Ok;
    bool tla_done = false;
    bool pass = false;

    // Decodes one record of RecordSize bytes (little-endian, from fixed offsets).
    static receiver_struct_old Decode(const std::uint8_t* record);
};

// One observation record of an old project file. Its content is kept as it stands; only
// the leading integer is replaced by the record's place in the file.
struct FB_struct_old {
    static constexpr std::size_t RecordSize = 648;

    std::array<std::uint8_t, RecordSize> bytes{};

    std::int32_t Position() const;
    void SetPosition(std::int32_t position);
};

// Both readers empty the vector once the file opens, then append its whole records in
// file order. A trailing part shorter than one record is ignored and reported to errors.
// The receiver reader answers false, silently, for a missing or unreadable file; the
// observation reader also shows the file-access error box then.
bool ReadLegacyTransponderDb(const std::filesystem::path& path,
                             std::vector<receiver_struct_old>& records,
                             App::ModuleErrorHandler* errors = nullptr);
bool ReadLegacyObservationDb(const std::filesystem::path& path, std::vector<FB_struct_old>& records,
                             App::ModuleErrorHandler* errors = nullptr);

// Fills receiver (reset to its defaults first) from one old record.
void ConvertOldReceiver(const receiver_struct_old& old, receiver_struct& receiver);
