#include "import/Obsreadersupport.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "framework/app/Istreamsource.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Hugepages.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "model/Observationsources.h"
#include "model/Recordsearch.h"

ObservationLineReader::ObservationLineReader() = default;
ObservationLineReader::~ObservationLineReader() = default;

namespace {

constexpr std::int32_t ReadChunk = 1 << 20;

}  // namespace

bool ObservationLineReader::Open(const std::string& path, bool quiet)
{
    source_ = App::CreateStreamSource(path);
    if (!source_ || !source_->IsOpen()) {
        source_.reset();
        if (!quiet) App::ShowFileAccessError(path);
        return false;
    }
    lineNumber_ = 0;
    buffer_.clear();
    start_ = 0;
    lf_ = NoPosition;
    atEnd_ = false;
    decoded_ = false;
    return true;
}

void ObservationLineReader::Decode()
{
    decoded_ = true;
    // The encoding shows in the first bytes.
    while (buffer_.size() < 512 && Fill()) {
    }
    const Utils::text_encoding_struct encoding = Utils::DetectTextEncoding(buffer_);
    if (encoding.encoding == Utils::TextEncoding::Utf16Le || encoding.encoding == Utils::TextEncoding::Utf16Be) {
        while (Fill()) {
        }
        buffer_ = Utils::Utf16ToRecordText(std::string_view(buffer_).substr(encoding.markLength),
                                           encoding.encoding == Utils::TextEncoding::Utf16Be);
        atEnd_ = true;
        lf_ = NoPosition;
    } else {
        start_ = encoding.markLength;
    }
}

bool ObservationLineReader::Fill()
{
    if (atEnd_ || !source_) return false;
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    lf_ = NoPosition;  // searched again over what is read
    // At most what is left of the file: growing the buffer by a whole chunk would fill
    // it first, so a small file would cost as much as a large one.
    const auto chunk = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(source_->GetSize() - source_->GetPosition(), 0, ReadChunk));
    if (chunk == 0) {
        atEnd_ = true;
        return false;
    }
    const std::size_t had = buffer_.size();
    buffer_.resize(had + static_cast<std::size_t>(chunk));
    const std::int32_t got = source_->Read(buffer_.data() + had, chunk);
    buffer_.resize(had + static_cast<std::size_t>(std::max(got, 0)));
    if (got <= 0) atEnd_ = true;
    return got > 0;
}

bool ObservationLineReader::Next(std::string& line)
{
    if (!source_) return false;
    if (!decoded_) Decode();
    for (;;) {
        const char* data = buffer_.data();
        const std::size_t size = buffer_.size();
        // The next LF, kept while lines end in CR alone, so such a file is not searched
        // to its end for every line.
        if (lf_ < start_ || lf_ > size) {
            const void* found = std::memchr(data + start_, '\n', size - start_);
            lf_ = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
        }
        const void* cr = std::memchr(data + start_, '\r', lf_ - start_);
        const std::size_t end = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : lf_;
        if (end < size) {
            // A CR at the end of what is read may be the first half of CR LF.
            if (data[end] == '\r' && end + 1 == size && !atEnd_) {
                Fill();
                continue;
            }
            line.assign(data + start_, end - start_);
            start_ = end + (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n' ? 2 : 1);
            ++lineNumber_;
            return true;
        }
        if (!Fill()) break;
    }
    if (start_ >= buffer_.size()) return false;
    // The last line, without a line end.
    line.assign(buffer_, start_, std::string::npos);
    start_ = buffer_.size();
    ++lineNumber_;
    return true;
}

bool HoldsNul(std::string_view line) { return line.find('\0') != std::string_view::npos; }

std::string NoObservationRecordsMessage(const std::string& fileName)
{
    return "No observation records found in " + fileName;
}

bool IsBlankLine(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

void SkippedRecords::Add(long long lineNumber, const std::string& problem)
{
    ++count_;
    if (count_ <= Shown) lines_.push_back(FormatRecordProblem(fileName_, lineNumber, problem));
}

void SkippedRecords::AddUnmatched(long long lineNumber)
{
    if (unmatched_++ == 0) firstUnmatched_ = lineNumber;
}

void SkippedRecords::AppendTo(std::vector<std::string>& messages)
{
    if (count_ == 0 && unmatched_ == 0) return;
    messages.emplace_back();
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

std::string UnusableFormatMessage(const std::string& fileName, int formatIndex, const fbformat_struct& format,
                                  const std::string& problem)
{
    std::string why = problem;
    std::replace(why.begin(), why.end(), '\n', ' ');
    return fileName + ": data format " + std::to_string(formatIndex + 1) + " (\"" + format.Format +
           "\") cannot be used (" + why + "); the file was not read";
}

void SortSourcesFollowingObservations(std::vector<source_struct>& sources, std::vector<receiver_struct>& transponders,
                                      bool (*less)(const source_struct&, const source_struct&))
{
    if (std::is_sorted(sources.begin(), sources.end(), less)) return;
    // Sort a permutation, so that observations read so far can follow their shots.
    std::vector<std::int32_t> order(sources.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return less(sources[static_cast<std::size_t>(a)], sources[static_cast<std::size_t>(b)]);
    });
    std::vector<source_struct> sorted;
    sorted.reserve(sources.size());
    std::vector<std::int32_t> newPosition(sources.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(sources[static_cast<std::size_t>(order[i])]));
        newPosition[static_cast<std::size_t>(order[i])] = static_cast<std::int32_t>(i);
    }
    sources.swap(sorted);
    RemapObservationSources(transponders, newPosition);
}

void SwitchToLinePointMatching(fb_read_context_struct& context)
{
    context.parms.source_matching = 1;
    SortSourcesFollowingObservations(context.sources, context.transponders, LessBySourceLinePoint);
}

std::int32_t FindRecordSource(const fb_read_context_struct& context, const source_struct& key)
{
    switch (context.parms.source_matching) {
    case 0: return FindSourceByTime(context.sources, key);
    case 1: return FindSourceByLinePoint(context.sources, key);
    default: return FindSourceByTimeAndPoint(context.sources, key);
    }
}

void SetObservationSourceTexts(FB_struct& fb, const source_struct& source)
{
    SetSourceLineText(fb, source.linenum);
    SetSourcePointText(fb, source.num);
    SetSourceIndexText(fb, source.sps_index);
}

TransponderKeyMap CountFileObservations(const std::string& path, const fb_field_layout_struct& layout, int skipLines,
                                        int perRecord, bool skipTagged)
{
    TransponderKeyMap counts;
    ObservationLineReader reader;
    if (perRecord <= 0 || !reader.Open(path, true)) return counts;
    try {
        std::string line;
        for (int i = 0; i < skipLines && reader.Next(line); ++i) {
        }
        // The readers' key starts as a blank receiver's, and a record without a key field keeps it.
        const receiver_struct blank;
        record_receiver_key_struct key{blank.linenum, blank.num, blank.sps_index};
        while (reader.Next(line)) {
            if (IsBlankLine(line) || (skipTagged && line.front() == '[')) continue;
            if (ExtractReceiverKey(layout, line, key))
                counts[TransponderKey(key.linenum, key.num, key.sps_index)] += perRecord;
        }
    } catch (const std::exception&) {
        // The read proper reports the fault; storage then grows as it goes.
        counts.clear();
    }
    return counts;
}

namespace {
// A file's observations are stored and released before the next file is read. Kept by
// the allocator instead of being handed back to the system, their storage serves the
// next file without the page faults of fresh memory (the largest part of a read's time
// on a virtual machine). Storage past the limit still goes back.
void KeepObservationStorage()
{
    static const bool kept = [] {
#ifdef __GLIBC__
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
        Utils::PrepareHeapForHugePages();
        return true;
    }();
    (void)kept;
}
}  // namespace

FileObservationBatches::FileObservationBatches(fb_read_context_struct& context, const file_attributes_struct& file,
                                               std::size_t firstOfFile, TransponderKeyMap counts)
    : context_(context), file_(file), first_(firstOfFile), counts_(std::move(counts)),
      budget_(context.storeBatch ? context.batchObservations : static_cast<std::size_t>(-1))
{
}

void FileObservationBatches::Size(receiver_struct& transponder)
{
    KeepObservationStorage();
    if (!transponder.fbs.empty() || budget_ == 0) return;
    const auto found = counts_.find(MakeTransponderKey(transponder));
    if (found == counts_.end()) return;
    // Two more for the easting and northing a receiver gets when it is first stored, which
    // would otherwise reallocate the observations it holds.
    const std::size_t wanted = static_cast<std::size_t>(std::max(found->second, 0)) + 2;
    const std::size_t size = std::min(wanted, budget_);
    budget_ -= size;
    transponder.fbs.reserve(size);
    Utils::AdviseHugePages(transponder.fbs.data(), transponder.fbs.capacity() * sizeof(FB_struct));
}

bool FileObservationBatches::HandOnWhenFull()
{
    if (!context_.storeBatch || held_ < context_.batchObservations) return true;
    for (std::size_t i = first_; i < context_.transponders.size(); ++i) {
        const receiver_struct& transponder = context_.transponders[i];
        if (transponder.fbs.empty()) continue;
        const auto found = counts_.find(MakeTransponderKey(transponder));
        if (found != counts_.end())
            found->second -= std::min(found->second, static_cast<int>(transponder.fbs.size()));
    }
    held_ = 0;
    budget_ = context_.batchObservations;
    if (!context_.StopRequested() && context_.storeBatch(file_)) return true;
    context_.fileIncomplete = true;
    return false;
}
