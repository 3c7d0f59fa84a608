#include "import/Observationlinereader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "framework/app/Istreamsource.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Stringutils.h"
#include "import/Inputfiles.h"

ObservationLineReader::ObservationLineReader(ProgressShown progress) : progress_(std::move(progress)) {}
ObservationLineReader::~ObservationLineReader() = default;

namespace {

constexpr std::int32_t ReadChunk = 1 << 20;
// Often enough that a bar moves smoothly over a large file, seldom enough to cost nothing.
constexpr std::int64_t ProgressStep = 1 << 16;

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
    lineEnded_ = true;
    buffer_.clear();
    start_ = 0;
    lf_ = NoPosition;
    atEnd_ = false;
    decoded_ = false;
    decodedWhole_ = false;
    erased_ = 0;
    digest_ = Utils::ByteDigest();
    nextShown_ = 0;
    endShown_ = false;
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
        decodedWhole_ = true;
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
        erased_ += static_cast<std::int64_t>(start_);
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
    if (got > 0) digest_.Add(buffer_.data() + had, static_cast<std::size_t>(got));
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
            lineEnded_ = true;
            if (progress_ && HandedOn() >= nextShown_)
                ShowProgress(false);
            return true;
        }
        if (!Fill()) break;
    }
    if (start_ >= buffer_.size()) {
        if (progress_ && !endShown_)
            ShowProgress(true);
        return false;
    }
    // The last line, without a line end.
    line.assign(buffer_, start_, std::string::npos);
    start_ = buffer_.size();
    ++lineNumber_;
    lineEnded_ = false;
    return true;
}

std::int64_t ObservationLineReader::ContentDigest() const
{
    return source_ ? WholeReadDigest(digest_, source_->GetSize(), atEnd_) : 0;
}

std::int64_t ObservationLineReader::HandedOn() const
{
    if (!decodedWhole_)
        return erased_ + static_cast<std::int64_t>(start_);
    // Decoded text is not as long as the file: its share stands for the file's.
    const std::int64_t size = source_->GetSize();
    return buffer_.empty() ? size
                           : static_cast<std::int64_t>(static_cast<double>(start_) / static_cast<double>(buffer_.size()) *
                                                       static_cast<double>(size));
}

void ObservationLineReader::ShowProgress(bool atEnd)
{
    const std::int64_t size = source_->GetSize();
    const std::int64_t done = atEnd ? size : std::min(HandedOn(), size);
    nextShown_ = done + ProgressStep;
    endShown_ = atEnd;
    progress_(done, size);
}
