#pragma once
// What a run of the resume check leaves that a resume and a fresh run must agree on: every
// table of its database row by row (ids replaced by what they name: a receiver by its line,
// point and index, a file by its name), the marks it keeps for rows that went, the blocks it
// keeps of its files' rows checked against those rows, its exit and its output folder's files.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runner/Runproject.h"

namespace ResumeCheck {

// A row of a table as text, with the receiver it belongs to ("" for a table of none).
struct keyed_row_struct {
    std::string receiver;
    std::string text;
    bool operator<(const keyed_row_struct& other) const
    {
        return receiver != other.receiver ? receiver < other.receiver : text < other.text;
    }
    bool operator==(const keyed_row_struct&) const = default;
};

// A mark kept for a row that went: its point and what names its observation.
struct kept_mark_struct {
    double line = 0.0;
    double point = 0.0;
    std::string sLine, sId, sIndex;
    double time = 0.0;
    char type = 'T';
    double observed = 0.0;
    std::string Text() const;
};

struct run_state_struct {
    bool ok = false;
    std::string error;
    // Every table but the blocks (checked against their rows) and the kept marks.
    std::map<std::string, std::vector<keyed_row_struct>> tables;
    std::vector<std::string> keptMarks;
    // The map's counts as the rows give them (the map_count table holds them as kept).
    std::vector<keyed_row_struct> countedFromRows;
    // Blocks whose ranges hold their rows as they were written but not their content.
    std::vector<std::string> staleBlocks;
    // The files of the output folder, by their path in it.
    std::map<std::string, std::string> output;
};

// The receiver key as the states write it.
std::string ReceiverKey(double line, double point, int index);

// The files of a folder (all of them, in its folders too) by their paths in it.
std::map<std::string, std::string> FolderFiles(const std::filesystem::path& folder);

// What the run left in its work folder.
run_state_struct StateOf(const run_report_struct& report, const std::filesystem::path& work);

// The differences of a resume against what a fresh run gives; empty when none. Rows of a
// receiver are taken from the fresh run of the mode that last solved that receiver in the
// resumed project (modeOf, by receiver key; the final mode for the others), the rest from
// the fresh run of the final mode; the output folders are compared when every receiver's
// mode is the final one.
std::string Difference(const run_state_struct& resumed, const std::map<bool, const run_state_struct*>& fresh,
                       bool finalMode, const std::function<bool(const std::string&)>& modeOf,
                       const std::vector<std::string>& expectedKeptMarks);

// The first lines of two sorted lists that the other lacks, as many of each as the last
// SetDifferenceLines said (6 unless told).
std::string ListDifference(const std::string& what, const std::vector<std::string>& resumed,
                           const std::vector<std::string>& fresh);
void SetDifferenceLines(std::size_t lines);

}  // namespace ResumeCheck
