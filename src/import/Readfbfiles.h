#pragma once
// Reads every data file of an import with the reader its data format calls for.
#include "import/Fbfiles.h"

// Presets 0 ("User defined 1") and 6 (the SPS V2.1 preset) go to the single-observation
// reader, every other preset to the formatted reader. Files are read in list order until
// the stop flag is set or the person declined to go on; each file read while every file
// so far succeeded gets status 4 (unchanged). A file whose format index names no format
// is not read and counts as failed. The context's fileRead is called after each file, with
// whether it was read whole; a file whose read broke off after the person chose to go on
// keeps the status the run gives it, but is not whole.
// The context's progress is shown the bytes of the list's files read so far (each file one
// more once its fileRead returned) out of their total, from 0 as the read starts, as each
// file is read, and to the total once the last file is done.
// True when every file was read successfully.
bool ReadFbFiles(fb_read_context_struct& context);
