/*
 * Reads a plain file or one zip member in blocks of BlockSize bytes and cuts them into lines of at
 * most the line length. Open and OpenSpec pick the source and hand back a reader only when the
 * private constructor succeeded. The constructor records the data size and calls Rewind, which
 * empties the block so the first Peek calls LoadBlock. ReadLine takes bytes through Peek, and
 * consumed_, loaded_ and lineNumber_ are shared counters that Rewind resets. A failed or short
 * read raises an Exception through ThrowReadError and leaves the reader exhausted until Rewind.
 */
#include "framework/app/Datasource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "framework/app/Istreamsource.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Exception.h"
#include "framework/utils/Pathutils.h"

namespace App {

std::unique_ptr<TDataSource> TDataSource::OpenSpec(const std::string& spec, int lineLength)
{
    // A spec naming a member opens that member by name; a plain path that turns out to be a zip
    // opens the member at index 0.
    if (HasArchiveMember(spec)) {
        const std::string member = GetArchiveMemberName(spec);
        return Open(GetArchivePath(spec), member.c_str(), 0, lineLength);
    }
    return Open(spec, nullptr, 0, lineLength);
}

std::unique_ptr<TDataSource> TDataSource::Open(const std::string& path, const char* memberName, int memberIndex,
                                               int lineLength)
{
    // A line length below 1 could hold no byte, so no reader is made.
    if (lineLength < 1)
        return nullptr;
    std::unique_ptr<TDataSource> reader;
    if (!IsZipFile(path)) {
        reader.reset(new TDataSource(path, nullptr, lineLength));
    } else {
        const std::vector<std::string> names = ListZipMembers(path);
        const std::string* chosen = nullptr;
        // A name takes precedence over the index; either way, a member that is not listed gives
        // null rather than a reader.
        if (memberName) {
            const auto it = std::find(names.begin(), names.end(), std::string(memberName));
            if (it != names.end())
                chosen = &*it;
        } else if (memberIndex >= 0 && memberIndex < static_cast<int>(names.size())) {
            chosen = &names[static_cast<size_t>(memberIndex)];
        }
        if (!chosen)
            return nullptr;
        reader.reset(new TDataSource(path, chosen, lineLength));
    }
    // The constructor cannot report failure itself; it sets openFailed_, which is turned into null
    // here.
    if (reader->IsOpenFailed())
        return nullptr;
    return reader;
}

TDataSource::TDataSource(const std::string& path, const std::string* memberName, int lineLength)
    : path_(path), zip_(memberName != nullptr), lineLength_(lineLength),
      block_(BlockSize + 1), line_(static_cast<size_t>(lineLength) + 1)
{
    if (memberName)
        memberName_ = *memberName;
    if (!zip_) {
        errno = 0;
        // A folder opens on Linux but cannot be read, and a pipe would wait for a writer.
        file_ = Utils::OpenPlainFile(path_);
        // The size from fstat bounds every later read: LoadBlock treats fewer bytes than this as
        // data that ended early.
        struct stat st {};
        if (file_ && ::fstat(::fileno(file_), &st) != 0) {
            std::fclose(file_);
            file_ = nullptr;
        }
        if (file_)
            size_ = st.st_size;
        if (!file_) {
            openFailed_ = true;
            App::ShowFileAccessError(path_);
            return;
        }
    } else {
        if (!OpenZipMember(path_, memberName_, archive_, info_)) {
            openFailed_ = true;
            return;
        }
        // The uncompressed size plays the same role for a member.
        size_ = static_cast<std::int64_t>(info_.uncompressed_size);
    }
    Rewind();
}

TDataSource::~TDataSource()
{
    if (archive_) {
        CloseZipMember(archive_);
        CloseZipArchive(archive_);
    }
    if (file_)
        std::fclose(file_);
}

void TDataSource::Rewind()
{
    if (openFailed_)
        return;
    if (zip_)
        RewindZipMember(archive_, memberName_);
    else
        std::rewind(file_);
    // An index equal to the block size marks the block as used up, so the next Peek loads the
    // first block.
    blockSize_ = BlockSize;
    blockIndex_ = BlockSize;
    exhausted_ = false;
    consumed_ = 0;
    loaded_ = 0;
    lineNumber_ = 0;
}

void TDataSource::ThrowReadError(const std::string& what) const
{
    std::string name = zip_ ? "member \"" + memberName_ + "\" of archive \"" + path_ + "\"" : "file \"" + path_ + "\"";
    throw Exception("Error reading " + name + " at line " + std::to_string(lineNumber_) + ": " + what);
}

bool TDataSource::LoadBlock()
{
    if (exhausted_)
        return false;
    // Asks only for what remains of the known size; once size_ bytes are loaded, wanted is 0 and
    // nothing is read.
    const int wanted = static_cast<int>(std::min<std::int64_t>(BlockSize, size_ - loaded_));
    int got = 0;
    if (wanted > 0) {
        std::string failure;
        if (zip_) {
            got = ReadZipMember(archive_, block_.data(), static_cast<unsigned>(wanted));
            if (got < 0)
                failure = ZipErrorText(got);
        } else {
            got = static_cast<int>(std::fread(block_.data(), 1, static_cast<size_t>(wanted), file_));
            if (got < wanted && std::ferror(file_))
                failure = std::strerror(errno);
        }
        // A short read without a stream error means the data ended early; for example, size 3000
        // with 2048 loaded and 452 got gives "after 2500 of 3000 bytes".
        if (failure.empty() && got < wanted)
            failure = "the data ended after " + std::to_string(loaded_ + std::max(got, 0)) + " of " +
                      std::to_string(size_) + " bytes";
        if (!failure.empty()) {
            // Nothing more is read until the reader is rewound.
            exhausted_ = true;
            blockSize_ = blockIndex_ = 0;
            ThrowReadError(failure);
        }
    }
    loaded_ += got;
    blockSize_ = got;
    blockIndex_ = 0;
    if (loaded_ >= size_) {
        exhausted_ = true;
        // The checksum of a member is known once it was read whole.
        if (zip_ && CloseZipMember(archive_) == UNZ_CRCERROR) {
            blockSize_ = 0;
            ThrowReadError(ZipErrorText(UNZ_CRCERROR));
        }
    }
    // False when this call brought no bytes, which Peek takes as the end of the data.
    return got > 0;
}

int TDataSource::Peek()
{
    // A loop, because a block is refilled until it holds a byte or LoadBlock reports the end.
    while (blockIndex_ >= blockSize_) {
        if (!LoadBlock())
            return -1;
    }
    return static_cast<unsigned char>(block_[static_cast<size_t>(blockIndex_)]);
}

int TDataSource::ReadLine(char* buffer)
{
    int length = 0;
    return ReadLine(buffer, length);
}

int TDataSource::ReadLine(char* buffer, int& length)
{
    length = 0;
    if (buffer)
        buffer[0] = '\0';
    if (openFailed_ || !buffer)
        return 0;
    // consumed_ at the start lets the result count every byte taken, line ends included.
    const std::int64_t start = consumed_;
    ++lineNumber_;
    auto take = [this] {
        ++blockIndex_;
        ++consumed_;
    };
    // At most line length bytes, up to and including a line feed; a line that crosses
    // a block boundary continues in the next block.
    int taken = 0;
    while (taken < lineLength_) {
        const int c = Peek();
        if (c < 0)
            break;
        line_[static_cast<size_t>(taken++)] = static_cast<char>(c);
        take();
        if (c == '\n')
            break;
    }
    // Nothing was left, so the line count is undone and messages keep naming the last real line.
    if (taken == 0) {
        --lineNumber_;
        return 0;
    }
    // Both a trailing LF and a CR before it are dropped: "ab" followed by CR LF gives the line
    // "ab".
    if (line_[static_cast<size_t>(taken - 1)] == '\n')
        --taken;
    if (taken > 0 && line_[static_cast<size_t>(taken - 1)] == '\r')
        --taken;
    // The line end that may still follow a line cut at the line length (or a blank line).
    const int next = Peek();
    // With line length 5 and "abcde" then CR LF then "fg", the first call takes "abcde", then the
    // CR and LF here, and answers 7; after "ab" LF LF, the second LF is taken too, so the blank
    // line is never returned.
    if (next == '\r' || next == '\n') {
        take();
        if (Peek() == '\n')
            take();
    }
    // strnlen stops at an embedded NUL byte, so the reported length ends there even when more
    // bytes were taken.
    length = static_cast<int>(::strnlen(line_.data(), static_cast<size_t>(taken)));
    // The rest of line_ up to the line length becomes blanks for length 80 and zeros otherwise, so
    // no bytes of an earlier, longer line remain.
    if (lineLength_ == 80)
        std::fill(line_.begin() + length, line_.begin() + lineLength_, ' ');
    else
        std::fill(line_.begin() + length, line_.end(), '\0');
    // buffer gets the full padded line, then the terminator is placed at length.
    std::memcpy(buffer, line_.data(), static_cast<size_t>(lineLength_));
    buffer[length] = '\0';
    // A blank line read on its own still consumed its line end, so only the end of the data
    // answers 0.
    return static_cast<int>(consumed_ - start);
}

}  // namespace App
