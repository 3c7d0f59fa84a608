#include "import/Skippedrecords.h"

#include "import/Cutrecord.h"
#include "import/Fbfiles.h"

void SkippedRecords::Add(long long lineNumber, const std::string& problem)
{
    ++count_;
    if (count_ <= Shown) lines_.push_back(FormatRecordProblem(fileName_, lineNumber, problem));
}

void SkippedRecords::AddUnconverted(long long lineNumber, const std::string& problem)
{
    unconverted_.Add(lineNumber);
    Add(lineNumber, problem);
}

void SkippedRecords::AddNul(long long lineNumber, const std::string& problem)
{
    nul_.Add(lineNumber);
    Add(lineNumber, problem);
}

void SkippedRecords::AddUnmatched(long long lineNumber)
{
    if (unmatched_++ == 0) firstUnmatched_ = lineNumber;
}

void SkippedRecords::AddText(long long lineNumber)
{
    if (textLines_++ < Shown) textLineNumbers_.push_back(lineNumber);
}

void SkippedRecords::AppendTo(std::vector<std::string>& messages, std::vector<std::string>* errors)
{
    if (errors && unconverted_.count > 0)
        errors->push_back(FormatRecordProblem(fileName_, unconverted_.first,
                                              unconverted_.count == 1
                                                  ? std::string("the record did not convert and was skipped")
                                                  : "the first of " + std::to_string(unconverted_.count) +
                                                        " records that did not convert; each was skipped"));
    if (errors && nul_.count > 0)
        errors->push_back(FormatRecordProblem(fileName_, nul_.first,
                                              nul_.count == 1
                                                  ? std::string("the record holds a NUL byte and was skipped")
                                                  : "the first of " + std::to_string(nul_.count) +
                                                        " records that hold a NUL byte; each was skipped"));
    unconverted_ = {};
    nul_ = {};
    if (count_ == 0 && unmatched_ == 0 && textLines_ == 0) return;
    messages.emplace_back();
    if (textLines_ > 0) messages.push_back(fileName_ + ": " + TextLinesMessage(textLines_, textLineNumbers_));
    textLines_ = 0;
    textLineNumbers_.clear();
    messages.insert(messages.end(), lines_.begin(), lines_.end());
    if (count_ > Shown) {
        const int rest = count_ - Shown;
        messages.push_back(fileName_ + ": " + std::to_string(rest) + " more record" + (rest == 1 ? "" : "s") +
                           " skipped (" + std::to_string(count_) + " in all)");
    }
    if (unmatched_ > 0)
        messages.push_back(FormatRecordProblem(fileName_, firstUnmatched_,
                                               "no shot matches the record; " + std::to_string(unmatched_) +
                                                   " record" + (unmatched_ == 1 ? "" : "s") +
                                                   " of the file matched no shot and " +
                                                   (unmatched_ == 1 ? "was" : "were") + " skipped"));
    lines_.clear();
    count_ = 0;
    unmatched_ = 0;
}
