#pragma once
// The runner's output folder holds the SPS files and report of the last run that exited 0,
// and nothing else. A run that may still work sets them aside ("<output>.kept") and writes
// its own in their place, to give them back should it fail after all; a run that fails keeps
// its own files beside them ("<output>.failed"), never over them.
#include <filesystem>
#include <functional>
#include <string>

class KeptOutput {
public:
    // Called with "output set aside", "output moved beside" and "output given back" just
    // before each move; a test puts something in the way from here.
    using Event = std::function<void(const char* step)>;

    explicit KeptOutput(std::filesystem::path output, Event event = {});

    const std::filesystem::path& Output() const { return output_; }
    std::filesystem::path Kept() const;
    std::filesystem::path Failed() const;

    // As a run begins: the last good files that a killed run left set aside come back, and
    // the files of the last run that failed go, so that what stands beside the output folder
    // is always the latest run's.
    void Recover();
    // A run that has failed before its output: the folder it writes into, beside the output
    // folder.
    std::filesystem::path WriteBeside();
    // A run that may still work, before it writes into the output folder: the last good files
    // set aside. Empty, or why they could not be (the run then writes nothing).
    std::string SetAside();
    // The run worked: what was set aside goes.
    void Release();
    // The run failed: what it wrote into the output folder moves beside it, and what was set
    // aside comes back.
    void GiveBack();

    // After a run that failed: the folder that holds its files, empty when it wrote none; the
    // ".kept" folder when it still holds the last good files, else empty.
    std::string FailedFolder() const;
    std::string KeptFolder() const;
    // What a run that failed left where: the last good files and its own.
    std::string FailedRunNote() const;

private:
    void Step(const char* name) const;
    void PutBack();

    std::filesystem::path output_;
    Event event_;
    // The last good files are in the ".kept" folder: set aside by this run, or not given back.
    bool keptHoldsLastGood_ = false;
    std::string notGivenBack_;  // why they could not be given back
    std::string notMovedBeside_;  // why the run's own files could not be moved beside
    bool writesInOutput_ = false;
    bool writesBeside_ = false;
};
