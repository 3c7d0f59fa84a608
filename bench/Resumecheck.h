#pragma once
// The check that a resume gives what a fresh run gives, as a property: for each seed a small
// survey in one of the readable kinds (single- and multi-observation data, delimited and
// fixed-width; SPS 1.0, SPS 2.1 or P1/90 sources; receivers with and without their position
// observations in use; some receivers with more rows than a re-read writes over one at a time;
// some surveys over the year's end) is run fresh, then edited by a random sequence of edits as
// people and stopped copies edit files (data, source and receiver files, the project's list of
// data files and its settings, the person's rejects, splits and constraints), resumed after
// each with and without movement detection, mended and resumed once more; every table of its
// database, its exit and its output folder are compared with a fresh run of the final files
// plus the person's edits. Deterministic per seed.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace ResumeCheck {

struct check_options_struct {
    // Edits of source records that only a reader which refuses them shows as faults: a
    // source record with a blank easting, and one a character short of its time field.
    bool looseSourceRecords = true;
    int edits = 6;  // edits applied (each followed by a resume) before the mend
    // Kinds of edits and checks left out, to look past faults already known: "receiver-file",
    // "data-files", "year", "splits", "rejects", "faults" (broken files), "rmd" (runs with
    // movement detection) and "failed-output" (a failed resume's output folder).
    std::set<std::string> without;
};

struct seed_result_struct {
    std::uint64_t seed = 0;
    bool same = false;
    std::string kind;                // what the seed generated
    std::vector<std::string> edits;  // in the order applied
    std::string difference;          // empty when the same
};

// Runs one seed in folder (made empty first; left as the seed left it).
seed_result_struct CheckSeed(std::uint64_t seed, const std::filesystem::path& folder,
                             const check_options_struct& options = {});

// The seed's result told in a few lines.
std::string Describe(const seed_result_struct& result);

}  // namespace ResumeCheck
