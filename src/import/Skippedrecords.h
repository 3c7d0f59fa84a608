#pragma once
#include <string>
#include <utility>
#include <vector>

// Collects the records of one file that were skipped, each with its file and line; after
// the first few only counts them, so that a wrong format does not flood the warnings.
class SkippedRecords {
public:
    static constexpr int Shown = 20;

    explicit SkippedRecords(std::string fileName) : fileName_(std::move(fileName)) {}
    void Add(long long lineNumber, const std::string& problem);
    // A record whose fields do not convert: skipped as Add does, and counted for the errors.
    void AddUnconverted(long long lineNumber, const std::string& problem);
    // A record holding a NUL byte: skipped as Add does, and counted for the errors.
    void AddNul(long long lineNumber, const std::string& problem);
    // A record that matches no shot: counted, and said once with the first such line.
    void AddUnmatched(long long lineNumber);
    // A line of text, not a record: passed over, named in one warning, and neither
    // counted among the skipped records nor a fault of the file.
    void AddText(long long lineNumber);
    // Appends the collected lines to messages (an empty line first), the text lines among
    // them, and forgets them; with
    // errors, also one line naming the file's records that did not convert, and one naming
    // those that hold a NUL byte, if any.
    void AppendTo(std::vector<std::string>& messages, std::vector<std::string>* errors = nullptr);
    int Count() const { return count_ + unmatched_; }

private:
    std::string fileName_;
    std::vector<std::string> lines_;
    int count_ = 0;
    int unmatched_ = 0;
    long long firstUnmatched_ = 0;
    // Records skipped for a fault of the file, which stays told while the file holds it.
    struct fault_struct {
        int count = 0;
        long long first = 0;
        void Add(long long lineNumber)
        {
            if (count++ == 0) first = lineNumber;
        }
    };
    fault_struct unconverted_;
    fault_struct nul_;
    long long textLines_ = 0;
    std::vector<long long> textLineNumbers_;
};
