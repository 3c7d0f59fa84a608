#pragma once
// The one entry to the import of input files: sources, receivers, observations, then the
// matching of new transponders to the preplot receivers, with the warnings of all steps
// shown together at the end.
#include <functional>
#include <vector>

#include "import/Importcontext.h"

// Which transponders the matching is to handle.
using TransponderFilter = std::function<bool(const receiver_struct&)>;
// The matching of transponders to the preplot receivers, handed in by the caller: preplot
// receivers, transponders, preplot lines, transponder lines, whether to report that no
// line matched, and the transponders to handle. A transponder at a preplot point (of its line
// and point numbers) takes that receiver's fields whole, whatever its own position.
using TransponderMatcher =
    std::function<void(const std::vector<receiver_struct>&, std::vector<receiver_struct>&,
                       const std::vector<line_struct>&, const std::vector<line_struct>&, bool, const TransponderFilter&)>;

// Reads what changed (or everything when forced) into the lists and the project database.
// A used file that is not on disk is an error naming it, and nothing is read.
// Only the observation step and the database writes decide the result. Transponders that
// were in the list before keep their computed records and initial positions; the new ones
// are matched and stored.
bool LoadInputFiles(ImportContext& context, bool report, bool force, const TransponderMatcher& match);
