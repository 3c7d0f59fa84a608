#pragma once
// The plain records of a project: its parameter sets and the receivers, observations,
// sources, input files and movement-detection results held in memory. Every record is a
// value type; default constructors give the defaults the rest of the system relies on.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/utils/Definitions.h"
#include "model/Numbertext.h"
#include "model/Observationnametext.h"

// ---------------------------------------------------------------------------------------
// Parameter sets. Here "real" members are single precision, as stored in project files.
// ---------------------------------------------------------------------------------------

// Movement-detection settings, handed by value to the movement-detection process.
struct rmd_parms_struct {
    bool RMD_Enable = false;
    std::int32_t RMD_Win_Len = 0;
    std::int32_t RMD_Win_Inc = 0;
    double RMD_DR_Threshold = 0.0;
    std::int32_t RMD_DR_Threshold_Len = 0;
    std::int32_t RMD_Max_Failures = 0;
};

// One user-defined data format.
struct fbformat_struct {
    static constexpr std::size_t MaxFormatLength = 255;    // characters of Format
    static constexpr std::size_t MaxDelimiterLength = 8;   // characters of Delimiter

    std::int32_t Idx = 0;
    std::string Format;             // field letters; at most MaxFormatLength characters
    std::int32_t Fieldtype = 0;     // 0 fixed width, 1 delimited
    std::int32_t Fileformat = 0;    // preset of the Data Format dialog, 0 to 6
    std::string Delimiter;          // "^t" stands for a tab; at most MaxDelimiterLength
    bool Ignoreconsecdelim = false;
    bool Use_Rline_Num = false;
    double Rline_Num = 0.0;
    std::int32_t SkipLines = 0;
    bool Has_Aux1 = false;
    std::string Aux1_Name;
    bool Has_Aux2 = false;
    std::string Aux2_Name;

    bool operator==(const fbformat_struct&) const = default;
};

// A window placement with every field zero and hidden, as a fresh parameter set holds it.
inline win_parms_struct ZeroWinParms()
{
    win_parms_struct w;
    w.Visible = false;
    return w;
}

// Every parameter of a project. A fresh set is all zero, false or empty; defaults come
// from ResetProjectParms or from loading a project file.
struct tessor_parms_struct {
    // Input files
    std::string Project_Name;  // never stored in the project file
    std::string Src_Folder;
    std::vector<std::string> Src_Files;
    std::string Rx_Folder;
    std::vector<std::string> Rx_Files;
    std::vector<std::int32_t> Rx_Indexes;  // parallel to Rx_Files
    std::string Fb_Folder;
    std::string Db_Folder;
    bool Db_Folder_Is_File_Folder = false;
    std::vector<std::string> Fb_Files;
    std::vector<std::int32_t> Fb_Indexes;  // parallel to Fb_Files: position in Fb_Formats
    bool has_pinger_positions = false;
    bool has_receiver_positions = false;

    // SPS and P1/90 source settings
    bool Sline_Parse = false;
    bool Rline_Parse = false;
    std::int32_t Sline_Col = 0;
    std::int32_t Sline_Len = 0;
    std::int32_t Rline_Col = 0;
    std::int32_t Rline_Len = 0;
    bool P1_Source = false;
    std::array<char, 4> P1_Id{};  // record, vessel, source and other identifier

    // Adjustment settings
    std::int32_t Poly_Order = 0;
    bool Slope_Range = false;
    float Default_Fb_Sd = 0.0f;
    std::int32_t Max_Iterations = 0;
    float Convergence = 0.0f;
    std::int32_t Confidence = 0;
    std::int32_t Power = 0;
    std::int32_t Test_Type = 0;
    float Min_Pick_Time = 0.0f;
    float Max_Pick_Time = 0.0f;
    float Max_Delta_Pos = 0.0f;
    float Max_Sma = 0.0f;
    float Max_Extrel = 0.0f;
    float Max_Uv = 0.0f;
    float Max_Ellipse_Flat = 0.0f;
    std::int32_t Min_DoF = 0;
    float Cable_Depth = 0.0f;
    float Default_Acoustic_Sd = 0.0f;
    float Constrained_Sd = 0.0f;
    float Scale = 0.0f;
    float Tat = 0.0f;
    float Default_Bearing_Sd = 0.0f;
    bool Compute_Depth = false;
    bool Solve_CO = false;
    bool Apply_CO = false;
    bool Solve_Scale = false;
    bool Apply_Scale = false;
    bool Use_Pinger_Depth = false;
    float Pinger_Depth = 0.0f;
    bool Force_Uv = false;
    rmd_parms_struct Rmd_Parms;

    // Window and form settings
    std::int32_t Active_Page = 0;
    win_parms_struct Wp = ZeroWinParms();
    std::array<std::int32_t, 3> Panel_Width{};
    win_parms_struct Network_Wp = ZeroWinParms();
    win_parms_struct Pick_Wp = ZeroWinParms();
    win_parms_struct Tla_Wp = ZeroWinParms();
    win_parms_struct Tla_Rmd_Wp = ZeroWinParms();
    win_parms_struct Rmd_Wp = ZeroWinParms();
    std::array<bool, 7> Speedbutton_Down{};
    std::vector<std::int32_t> Transponder_Col_Widths;
    std::vector<std::int32_t> Observation_Col_Widths;

    // Output settings
    std::string Output_Folder;
    double Rx_Int = 0.0;
    std::string Suffix;
    bool Override_Index = false;
    std::string Index_Override;  // at most two characters
    bool Use_Time_Of_First_Shot = false;
    bool Use_CM_Precision = false;
    std::int16_t Interpolation = 0;
    std::int32_t Interp_Poly_Order = 0;
    double Interpolate_Distance = 0.0;
    double Extrapolate_Distance = 0.0;
    std::int16_t Output_Receivers = 0;
    std::int32_t Interp_Model = 0;
    std::vector<std::string> Instr_Codes;

    // Time-lapse settings
    double TLA_Delta_Min = 0.0;
    double TLA_Delta_Hour = 0.0;
    std::int32_t TLA_Min_Obs = 0;
    std::int32_t TLA_RMD_Match_Type = 0;
    std::int32_t TLA_RMD_Delta_Count = 0;
    std::int32_t TLA_RMD_Delta_Hour = 0;

    // Other settings and the formats
    bool Suppress_Error_Messages = false;
    std::array<std::int32_t, 3> Sma_Size{};
    std::int32_t SPS_Output_Format = 0;
    std::int32_t Source_Matching = 0;
    std::int32_t Transponder_Matching = 0;
    std::int32_t Start_Year = 0;
    bool Has_Picks = false;
    std::vector<fbformat_struct> Fb_Formats;

    // Run state that no file stores: the RMD batch flag and the positions of the current
    // adjustment and rejection parameter sets, copied onto each adjusted receiver.
    bool Rmd_Batch = false;
    std::int32_t Comp_Parm_Set = 0;
    std::int32_t Rej_Parm_Set = 0;
};

// Status codes, typed, with the integers they are stored as. A stored integer outside a
// list is kept as it is (its text is the unknown one).
enum class ReceiverStatus : std::int32_t {
    NotComputed = 0,
    Failed = 1,
    Solved = 3,
    NotInterpolated = 4,
    Interpolated = 5,
};
// Observation status; an observation read and not yet adjusted has the default.
enum class ObservationStatus : std::int32_t {
    NotUsed = 0,
    IndexGated = 1,
    Reject = 2,
    Good = 3,
    AutoRej = 4,
    AutoWt = 5,
    Default = 6,
};
// Movement-detection status of a receiver; None until detection has run.
enum class RmdStatus : std::int32_t {
    None = -1,
    Ok = 0,
    Incomplete = 1,
    Fail = 2,
    Winsize = 3,
};

// Normal quantiles of the confidence levels 85, 90, 95, 98, 99, 99.5, 99.9 % and of the
// power levels 1, 5, 10, 15, 20 %, by the positions stored in Confidence and Power.
inline constexpr std::array<double, 7> ConfidenceQuantiles{1.44, 1.645, 1.96, 2.327,
                                                           2.576, 2.81, 3.291};
inline constexpr std::array<double, 5> PowerQuantiles{2.326, 1.645, 1.282, 1.037, 0.842};
// The levels themselves, in per cent, by the same positions.
inline constexpr std::array<double, 7> ConfidenceLevels{85.0, 90.0, 95.0, 98.0,
                                                        99.0, 99.5, 99.9};
inline constexpr std::array<double, 5> PowerLevels{1.0, 5.0, 10.0, 15.0, 20.0};

// ---------------------------------------------------------------------------------------
// Receivers, observations, sources. Here "real" members are double precision.
// ---------------------------------------------------------------------------------------

// Failure reasons 0 to 8 of a receiver, held in 16 bits (reason n is bit n).
class FailReasonSet {
public:
    static constexpr int Count = 16;

    FailReasonSet() = default;
    static FailReasonSet FromBits(std::uint16_t bits)
    {
        FailReasonSet s;
        s.bits_ = bits;
        return s;
    }
    bool Contains(int reason) const
    {
        return reason >= 0 && reason < Count && (bits_ >> reason) & 1u;
    }
    FailReasonSet& Include(int reason)
    {
        if (reason >= 0 && reason < Count)
            bits_ = static_cast<std::uint16_t>(bits_ | (1u << reason));
        return *this;
    }
    FailReasonSet& Exclude(int reason)
    {
        if (reason >= 0 && reason < Count)
            bits_ = static_cast<std::uint16_t>(bits_ & ~(1u << reason));
        return *this;
    }
    void Clear() { bits_ = 0; }
    bool Empty() const { return bits_ == 0; }
    std::uint16_t Bits() const { return bits_; }
    bool operator==(const FailReasonSet&) const = default;

private:
    std::uint16_t bits_ = 0;
};

struct sps_attributes_struct {
    std::int32_t id = -1;
    std::int32_t receiver_id = -1;
    std::int32_t static_correction = 0;
    double point_depth = 0.0;
    std::int32_t seismic_datum = 0;
    std::int32_t uphole_time = 0;
    double water_depth = 0.0;
    double surface_elevation = 0.0;
    std::string day_str;   // the SPS record's day field as read
    std::string time_str;  // the SPS record's time field as read
};

struct receiver_compute_struct {
    std::int32_t id = -1;
    std::int32_t receiver_id = -1;
    double E0 = 0.0;  // a-priori position
    double N0 = 0.0;
    double Z0 = 0.0;
    double E = 0.0;   // adjusted position
    double N = 0.0;
    double Z = 0.0;
    double scale = 0.0;
    double co = 0.0;
    double co_sc = 0.0;
    double Ef = 0.0;  // output position
    double Nf = 0.0;
    double Zf = 0.0;
    double alpha = 0.0;
    double sma = 0.0;
    double smb = 0.0;
    double sd_depth = 0.0;
    double extrel = 0.0;
    std::int32_t extrelob = -1;
    double psi = 0.0;
    std::int32_t num_iterations = 0;
    double unit_variance = 0.0;
    std::int32_t deg_freedom = 0;
    double ellipse_f = 0.0;
    std::int32_t pos = 0;
    bool solve = true;
    bool active = false;
    bool constrained = false;
    std::int32_t num_z = 0;
    double z_val = 0.0;
    std::int32_t num_obs = 0;
    std::vector<double> coefficients;  // lowest order first; each stored as a coeff_struct row
    std::int32_t poly_order = 0;
    bool slope_range = false;
};

// One stored polynomial coefficient.
struct coeff_struct {
    std::int32_t id = -1;
    std::int32_t receiver_id = -1;
    double value = 0.0;
};

// One observation of a receiver. Members are grouped by size, as millions are held
// during an import; the stored column order is the table's own.
struct FB_struct {
    std::int32_t id = -1;
    std::int32_t receiver_id = -1;
    std::int32_t file_id = 0;
    std::int32_t idx = -1;
    std::int32_t ndx = -1;
    std::int32_t day = 0;
    std::int32_t s_idx = -1;  // position of the matched source, -1 when none
    std::int32_t Tindex = 0;
    // The receiver index the data file gave, which the index commands leave alone; -1 for a
    // row stored before it was kept.
    std::int32_t file_index = -1;
    ObservationStatus status = ObservationStatus::Default;
    std::int32_t format_idx = 0;
    // The texts naming the shot and the receiver, kept as numbers (Numbertext.h);
    // ObservationName gives the name.
    ObservationNameText name;
    LinePointText s_line_name;
    LinePointText s_id_name;
    IndexText s_index_name;
    LinePointText r_line_name;
    LinePointText r_id_name;
    IndexText r_index_name;
    double time = 0.0;
    double Tline = 0.0;
    double Tnum = 0.0;
    double observed = 0.0;
    double reduced = 0.0;     // not stored
    double dist = 0.0;
    double gyro = 0.0;
    double depth = 0.0;
    double SD = 0.0;
    double comp = 0.0;
    double resid = 0.0;
    double Wstat = 0.0;
    double MDE = 0.0;
    double tat = 0.0;
    double E = 0.0;
    double N = 0.0;
    double I = 0.0;
    double J = 0.0;
    double aux1 = 0.0;
    double aux2 = 0.0;
    double corrected = 0.0;       // not stored: the observed value after turnaround and scale
    char type = ' ';          // 'T', 'L', 'H', 'B', 'E', 'N', 'X', 'Y', 'Z'
    bool wasused = false;
    bool active = false;
    bool has_position = false;
    bool selected = false;
    bool range_gated = false;
    bool is_slope_range = false;  // not stored
};

// The result of one movement-detection window.
struct RMD_data_struct {
    std::int32_t id = -1;
    std::int32_t receiver_id = 0;
    std::int32_t lo_min = 0;
    std::int32_t lo_max = 0;
    std::int32_t hi_min = 0;
    std::int32_t hi_max = 0;
    std::int32_t lo_max_fb_idx = 0;  // position of an observation in the receiver's vector
    double dE = 0.0;
    double dN = 0.0;
    double dR = 0.0;
    double uv1 = 0.0;
    double uv2 = 0.0;
    double sma1 = 0.0;
    double sma2 = 0.0;
    double flat1 = 0.0;
    double flat2 = 0.0;
    double prej1 = 0.0;
    double prej2 = 0.0;
    std::int32_t dof1 = 0;
    std::int32_t dof2 = 0;
};

// Three observation positions of one detected movement: first, second and middle.
struct RMD_fb_idx_struct {
    std::int32_t id = -1;
    std::int32_t receiver_id = -1;
    std::int32_t idx_1 = 0;
    std::int32_t idx_2 = 0;
    std::int32_t idx_mid = 0;
};

// The movement-detection summary of one receiver.
struct RMD_results_struct {
    std::int32_t id = -1;
    std::int32_t receiver_id = -1;
    std::int32_t version = 2;
    std::int32_t win_len = 10;
    std::int32_t win_inc = 1;
    double threshold = 0.0;
    std::int32_t threshold_len = 0;
    RmdStatus status = RmdStatus::None;
    std::int32_t max_consecutive_failures_allowed = 0;
    std::int32_t max_consecutive_failures = 0;
    std::vector<RMD_data_struct> data;
    std::vector<RMD_fb_idx_struct> fb_idx;
};

// What the map counts of a receiver: its observations the adjustment uses (good) and those
// it rejected (bad), of every type, as the project database holds them. Kept beside each
// receiver's stored rows, and on the record while its observations are not loaded. -1 while
// unknown.
struct map_obs_counts_struct {
    std::int32_t good = -1;
    std::int32_t bad = -1;

    bool Known() const { return good >= 0 && bad >= 0; }
    bool operator==(const map_obs_counts_struct&) const = default;
};

// Which counter of the map an observation counts in. The database keeps its per-receiver
// counts by the same rule (its statements are made from these).
enum class MapCountClass { None, Good, Bad };
inline constexpr ObservationStatus MapGoodStatuses[] = {ObservationStatus::Good, ObservationStatus::AutoWt};
inline constexpr ObservationStatus MapBadStatus = ObservationStatus::AutoRej;
MapCountClass MapCountClassOf(ObservationStatus status, bool rangeGated);

// One receiver: a transponder or a preplot receiver.
struct receiver_struct {
    std::int32_t idx = -1;  // not stored: position in its vector (RenumberReceivers)
    std::int32_t id = -1;
    std::int32_t file_id = -1;
    double version = 0.0;
    std::string linename;
    double linenum = -1.0;
    double num = -1.0;
    std::int32_t sps_index = 0;
    std::string code;
    std::int32_t last_ndx = 0;
    std::string filename;
    std::string label;
    sps_attributes_struct sps_attributes;
    receiver_compute_struct compute;
    std::int32_t map_x = 0;  // not stored: screen position on the network map
    std::int32_t map_y = 0;  // not stored
    double offset = NullDoubleValue;
    bool can_output = false;
    bool model_use = false;
    ReceiverStatus status = ReceiverStatus::NotComputed;
    bool solved = false;
    bool depth_computed = false;
    FailReasonSet failflags;
    std::int32_t comp_parm_set = 0;
    std::int32_t rej_parm_set = 0;
    std::int32_t obs_input = 0;
    std::int32_t obs_rejected = 0;
    std::int32_t day = 0;
    double time = 0.0;
    bool marked = false;  // not stored: highlighted in the list and on the network map
    bool selected = false;
    std::int32_t elem_id = 0;
    std::int32_t rmd_count = 0;
    std::int32_t tla_count = 0;
    RmdStatus rmd_status = RmdStatus::None;
    bool tla_done = false;
    bool pass = false;
    // Where the person split the point: this index's rows begin at that day and time, whatever
    // rows it holds now; day -1 when no split made it.
    std::int32_t split_day = -1;
    double split_time = 0.0;
    std::vector<FB_struct> fbs;
    RMD_results_struct rmd;
    map_obs_counts_struct map_counts;  // not stored: see map_obs_counts_struct
    bool shown = false;  // not stored: its observations stay loaded for display
    bool saved = false;  // not stored: written to the database since last changed
    std::int64_t file_line = 0;  // not stored: the line of its SPS file it was read from
};

// One source (shot or pinger).
struct source_struct {
    std::int32_t id = -1;
    std::int32_t file_id = -1;
    double linenum = 0.0;
    double num = 0.0;
    std::int32_t sps_index = 1;
    double E = 0.0;
    double N = 0.0;
    double Z = 0.0;
    double water_depth = 0.0;
    bool has_obs = true;  // not stored
    bool use = true;
    bool active = false;
    std::int32_t day = 0;
    double time = 0.0;
    bool marked = false;  // not stored: highlighted on the network map
};

// One input file as recorded in the database.
struct file_attributes_struct {
    std::int32_t id = 0;
    std::int32_t fb_format_idx = 0;
    std::int32_t type = 0;          // 0 source file, 1 receiver file, 2 data file
    std::int32_t file_format = -1;  // SPS revision of SPS files, -1 until detected
    std::int32_t status = 0;        // change state
    // What the last read of the file found wrong in it: the records it skipped, and the
    // errors it told, one a line. Kept until the file is read again.
    std::int32_t skipped = 0;
    std::string read_errors;
    std::string path;
    std::int64_t size = 0;
    double date_time = 0.0;  // local time, whole seconds: what older programs compare
    // The modification time in nanoseconds since 1970 UTC; -1 in a row stored before it was kept.
    std::int64_t mtime_ns = -1;
    // When the file was looked at for its read, in nanoseconds since 1970 UTC; -1 unknown.
    std::int64_t read_ns = -1;
    // The settings that decide how the file is read, as text; empty in a row stored before
    // they were kept.
    std::string read_settings;
    // A digest of the bytes the read parsed (Utils::ByteDigest); 0 when not known. A file
    // whose time moved but whose bytes did not is then compared by reading its bytes alone.
    std::int64_t content_digest = 0;

    file_attributes_struct() = default;
    // Takes size and modification time from the file; 0 for both when it does not exist.
    explicit file_attributes_struct(const std::string& filePath);
};

// Gives a receiver to a data file: its file id and the file's name the lists show. A read
// gives a receiver to the first file that has it; a re-read moving it does so through here.
void GiveReceiverToFile(receiver_struct& receiver, const file_attributes_struct& file);

// One gap between successive observations found by the time-lapse analysis.
struct obs_time_delta_struct {
    std::int32_t receiver = 0;    // position of the receiver
    std::int32_t fb = 0;          // position of the observation after the gap
    std::int32_t gap = 0;         // whole seconds
    std::int32_t used_count = 0;  // observations counted since the previous gap
    std::string text;             // report line
    bool checked = false;         // ticked in the time-lapse list

    obs_time_delta_struct() = default;
    obs_time_delta_struct(std::int32_t receiver_, std::int32_t fb_, std::int32_t gap_,
                          std::int32_t used_count_)
        : receiver(receiver_), fb(fb_), gap(gap_), used_count(used_count_)
    {
    }
};

// A reference to one observation by positions.
struct fb_id_struct {
    std::int32_t receiver = -1;
    std::int32_t fb = -1;
    fb_id_struct() = default;
    fb_id_struct(std::int32_t receiver_, std::int32_t fb_) : receiver(receiver_), fb(fb_) {}
};

struct int_pair_struct {
    std::int32_t first = 0;
    std::int32_t second = 0;
    int_pair_struct() = default;
    int_pair_struct(std::int32_t first_, std::int32_t second_) : first(first_), second(second_)
    {
    }
};

struct sf_struct {
    std::string name;
    std::uint32_t value = 0;
};

// One receiver line of a receiver vector sorted by line: first and last positions inclusive.
struct line_struct {
    double linenum = 0.0;
    std::int32_t first = 0;
    std::int32_t last = 0;
    line_struct() = default;
    line_struct(double linenum_, std::int32_t first_, std::int32_t last_)
        : linenum(linenum_), first(first_), last(last_)
    {
    }
};

// A distinct adjustment parameter set that receivers were adjusted with.
struct comparmset_struct {
    bool Compute_Depth = false;
    bool Solve_CO = false;
    bool Solve_Scale = false;
    float Cable_Depth = 0.0f;
    bool Use_Pinger_Depth = false;
    float Pinger_Depth = 0.0f;
    float Scale = 0.0f;
    std::int32_t Poly_Order = 0;
    bool Slope_Range = false;
    float Default_Fb_Sd = 0.0f;
    float Default_Acoustic_Sd = 0.0f;
    float Tat = 0.0f;
    float Constrained_Sd = 0.0f;
    std::int32_t Max_Iterations = 0;
    float Convergence = 0.0f;
    std::int32_t Test_Type = 0;
    std::int32_t Confidence = 0;
    std::int32_t Power = 0;
    float Critical_Value = 0.0f;
    float Non_Centrality = 0.0f;
    float Min_Pick_Time = 0.0f;
    float Max_Pick_Time = 0.0f;
    float Rx_Int = 0.0f;  // narrowed from the parameter set's double
    float Default_Bearing_Sd = 0.0f;
    bool Force_Uv = false;
    bool used = false;  // set by the compute report

    comparmset_struct() = default;
    explicit comparmset_struct(const tessor_parms_struct& parms);
};

// A distinct rejection parameter set that receivers were adjusted with.
struct rejparmset_struct {
    float Max_Delta_Pos = 0.0f;
    float Max_Sma = 0.0f;
    float Max_Extrel = 0.0f;
    float Max_Uv = 0.0f;
    float Max_Ellipse_Flat = 0.0f;
    std::int32_t Min_DoF = 0;
    bool used = false;  // set by the compute report

    rejparmset_struct() = default;
    explicit rejparmset_struct(const tessor_parms_struct& parms);
};

// ---------------------------------------------------------------------------------------
// Observation times and record helpers.
// ---------------------------------------------------------------------------------------

// Day of the year (1 = first of January; larger after a year wrap) and seconds of day.
struct ObservationTime {
    std::int32_t day = 1;
    double time = 0.0;
    ObservationTime() = default;
    ObservationTime(std::int32_t day_, double time_) : day(day_), time(time_) {}
};

ObservationTime ObservationTimeOf(const FB_struct& fb);

// Seconds from first to second. A second day smaller than the first is either a year wrap
// (the second day lies more than the year length less 30 days below the first, as the
// observation sort decides) or the pair given in reverse order, whose positive difference
// is answered. `year` is the project's Start_Year; 0 (never set) counts as a leap year.
double SecondsBetween(const ObservationTime& first, const ObservationTime& second,
                      std::int32_t year = 0);

bool IsSameReceiverPoint(const receiver_struct& a, const receiver_struct& b);
std::int32_t ReceiverObservationCount(const receiver_struct& receiver);
void RenumberObservations(receiver_struct& receiver);
void ApplyReceiverIndexToObservations(receiver_struct& receiver);
// The map's counts of the observations loaded; KeepMapCounts keeps them on the receiver
// before they go (ClearReceiverObservations does). Equal to what the database counts of the
// same rows once they are written.
map_obs_counts_struct MapObservationCounts(const receiver_struct& receiver);
map_obs_counts_struct MapObservationCounts(std::span<const FB_struct> observations);
void KeepMapCounts(receiver_struct& receiver);
void ClearReceiverObservations(receiver_struct& receiver);
void ClearRmdResults(RMD_results_struct& rmd);
// The receiver holds no movement detection: what it had described a solution now replaced
// by one made without it, as a fresh run without it has none.
void DropMovementDetection(receiver_struct& receiver);

void SetSourceLineText(FB_struct& fb, double value);
void SetSourcePointText(FB_struct& fb, double value);
void SetSourceIndexText(FB_struct& fb, std::int32_t value);
void SetReceiverLineText(FB_struct& fb, double value);
void SetReceiverPointText(FB_struct& fb, double value);
// From here on the name is made from the texts and Tindex: "<s_line>-<s_id>--<r_line>-<r_id>-<Tindex>",
// each part only when its text is there.
void BuildObservationName(FB_struct& fb);
// The name as shown and stored: made, given or empty.
std::string ObservationName(const FB_struct& fb);
// The same into a buffer the caller keeps, so that its memory is reused.
void ObservationName(const FB_struct& fb, std::string& name);
// Takes a name read back as made when it is exactly what the texts make.
void AdoptBuiltObservationName(FB_struct& fb);

// The type letters of a receiver's position observations (E, N): the rule of
// IsPositionObservation, which the database's queries of these rows take too.
inline constexpr char PositionObservationTypes[] = {'E', 'N'};
bool IsPositionObservation(const FB_struct& fb);
// Whether the receiver holds an observation besides its position rows.
bool HasLoadedObservations(const receiver_struct& receiver);
bool IsRangeObservation(const FB_struct& fb);
bool IsPickObservation(const FB_struct& fb);
// The observation type letters the adjustment takes part: picks, slope and horizontal
// ranges, bearings, USBL X, Y and Z, and the position observations E and N.
bool IsAdjustedObservationType(char type);
bool IsObservationInUse(ObservationStatus status);
bool IsObservationInUse(const FB_struct& fb);
void SetSlopeRangeFlag(FB_struct& fb, bool isSlopeRange);
// The adjustment's results of an observation (distance, computed value, residual, w-test,
// MDE) as a read leaves them: never computed.
void ClearObservationResults(FB_struct& fb);

// Path, type, size and modification time equal; ids, format and status are not compared.
bool IsSameFile(const file_attributes_struct& a, const file_attributes_struct& b);

bool MatchesComputeParmSet(const comparmset_struct& set, const tessor_parms_struct& parms);
bool MatchesRejectionParmSet(const rejparmset_struct& set, const tessor_parms_struct& parms);

std::int32_t IndexOfValue(const std::vector<std::int32_t>& values, std::int32_t value);
// -1, 0 or 1 by value; sort with std::sort and SfValueLess (the record owns a string, so
// the C library's quicksort must not move it).
int CompareSfValue(const sf_struct& a, const sf_struct& b);
inline bool SfValueLess(const sf_struct& a, const sf_struct& b) { return a.value < b.value; }
