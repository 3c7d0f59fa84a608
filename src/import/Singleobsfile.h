#pragma once
// The reader of observation files with one observation per record (presets "User
// defined 1" and the SPS V2.1 preset). Each record is matched to a source, its transponder
// found or created in the transponder list, and its observations appended there. The file
// may also hold tagged offset records anywhere: "[RCVR_Y]" for a preplot receiver and
// "[TRAN_Y]" for a transponder, each with line, point and offset at columns 10, 21 and 32.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/Dataformat.h"
#include "import/Fbfiles.h"

class FileObservationBatches;

// Reads one file into the context's transponder list. False when the file cannot be
// opened, its format cannot be used, the person declines to go on after a read error, a
// batch of its observations was not taken, or the transponder list is empty afterwards.
// Records that cannot be used are reported in the context's messages (file and line) and
// skipped; a read that breaks off is reported with the line it stopped at.
bool ReadSingleObservationFile(fb_read_context_struct& context, const file_attributes_struct& file,
                               fbformat_struct format);

// One observation record. Sets recordMatched when the record found its source (or needs
// none). False, with the reason in problem, for a record that cannot be used; nothing is
// changed then. formatIndex is the position of the file's format, kept by each observation.
// storedType, when given, gets the type letter of a record whose observations were stored.
// batches, when given, sizes a transponder's storage for the file and counts what the
// record appended. noShot, when given, is set for a record dropped because it matches no shot.
bool ReadSingleObservationLine(fb_read_context_struct& context, const fb_field_layout_struct& layout,
                               std::string_view line, receiver_struct& current, TransponderKeyMap& keys,
                               bool& recordMatched, std::int32_t formatIndex = 0, std::string* problem = nullptr,
                               char* storedType = nullptr, FileObservationBatches* batches = nullptr,
                               bool* noShot = nullptr);

// The source of the record's key by the matching mode in force; when found, each
// observation gets its position, position, day and time. -1 when there is none.
std::int32_t MatchObservationSource(fb_read_context_struct& context, const source_struct& sourceKey,
                                    std::vector<FB_struct>& observations);

// The transponder of the current receiver, appended when the file has not met it yet;
// gives the observations their file and transponder. Answers its position.
std::int32_t FindOrAddTransponder(fb_read_context_struct& context, const receiver_struct& current,
                                  std::vector<FB_struct>& observations, TransponderKeyMap& keys);

// Line, point and offset of an offset record; false, with the reason, when one of them
// holds no number.
struct offset_record_struct {
    double line = 0.0;
    double point = 0.0;
    double offset = 0.0;
};
bool ParseOffsetRecord(std::string_view line, offset_record_struct& record, std::string* problem = nullptr);

// "[RCVR_Y]": the preplot receiver of the record's line and point, index 1 (the record
// carries no index), gets the offset; a different offset it had is warned about.
void ApplyReceiverOffsetRecord(fb_read_context_struct& context, const offset_record_struct& record,
                               std::vector<std::string>& warnings);

// "[TRAN_Y]": the transponder of the record's line and point (with the current receiver's
// index) gets the offset. Answers whether a transponder of this file was found.
struct transponder_offset_state_struct {
    std::string file_name;
    std::vector<std::string> warnings;
    std::vector<std::string> missing;  // each text once
};
bool ApplyTransponderOffsetRecord(fb_read_context_struct& context, const fbformat_struct& format,
                                  const offset_record_struct& record, receiver_struct& current,
                                  const TransponderKeyMap& keys, transponder_offset_state_struct& state);

inline constexpr const char* OffsetWarningText =
    "Some transponders or receivers do not have a unique offset on the cable, "
    "or there are different transponders with the same offset.\n\n"
    "This results from combining data files from different P2 files for the same "
    "cable where the streamer reference point is not defined as a unique location.\n\n"
    "Either set the Transponder Matching to ID or remove some data files and "
    "process the line in separate parts.\n\n"
    "If setting Transponder Matching to ID then transponder IDs must be referenced "
    "to receiver IDs.";
