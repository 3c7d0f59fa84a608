#pragma once
// The reader of observation files with several observations per record (presets 1 to 5:
// "User defined 2", "Trackpoint range", "Trackpoint range/bearing", "Trackpoint X/Y",
// "OBRL"), such as USBL exports: one record gives the time of a ping, the transponder and
// ranges, a bearing or USBL X, Y and Z values.
#include "import/Fbfiles.h"

// Reads one file into the context's transponder list: true when the list is not empty
// afterwards. False when the format cannot be used or has no observation kinds, the file
// cannot be opened, or a batch of its observations was not taken. Records that cannot be
// used are reported in the context's messages (file and line) and skipped; records without
// a source are dropped; a read that breaks off is reported with the line it stopped at.
bool ReadMultiObservationFile(fb_read_context_struct& context, const file_attributes_struct& file,
                              fbformat_struct format);
