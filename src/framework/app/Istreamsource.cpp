/*
 * Serves a plain file or one zip member as a byte stream, and turns that stream into lines, fixed
 * 80-byte records and raw reads. StreamSource keeps a window of up to BufferSize bytes, refilled
 * through an IStreamFilter (UncompressedStreamFilter or ZlibStreamFilter, chosen by
 * CreateStreamFilter). A zip archive is opened by minizip through callbacks that read it with
 * pread via a 64 KiB in-memory window (ArchiveFile). A zip member only decompresses forwards, so
 * seeking backwards reopens it and skips forward. Filters keep an error text, and StreamSource
 * turns failed loads into Exception naming the source and line.
 */
#include "framework/app/Istreamsource.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Exception.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"

namespace App {

namespace {

// Seek skips forward through a scratch buffer of at most this size, so a far seek does not
// allocate the whole distance: a 25,000,000-byte skip reads 10M, 10M, then 5M into one 10M buffer.
constexpr std::int64_t ZipSeekChunk = 10'000'000;
// Large reads from a member are split so that a read error loses little of what was
// decompressed before it.
constexpr std::int64_t ZipReadPiece = 64 * 1024;
// unzLocateFile: 1 compares exactly, 2 ignores the case of ASCII letters.
constexpr int ZipExactCase = 1;
constexpr int ZipAnyCase = 2;

}  // namespace

// Known minizip and zlib codes get a sentence; any other code gives its number, e.g. -104 becomes
// "zip error -104".
std::string ZipErrorText(int code)
{
    switch (code) {
    case UNZ_ERRNO: return "the archive could not be read";
    case UNZ_CRCERROR: return "the member's checksum does not match its data";
    case UNZ_BADZIPFILE: return "the archive is damaged";
    case Z_DATA_ERROR: return "the compressed data is corrupt";
    case Z_MEM_ERROR: return "out of memory while decompressing";
    case Z_BUF_ERROR:
    case Z_STREAM_ERROR: return "the compressed data is truncated or corrupt";
    default: return "zip error " + std::to_string(code);
    }
}

// ---------------------------------------------------------------------------------
// Names of zip members

bool HasArchiveMember(const std::string& text)
{
    // Any '>' counts, so a plain path containing '>' is also split into archive and member.
    return text.find('>') != std::string::npos;
}

std::string GetArchivePath(const std::string& text)
{
    std::string left, right;
    Utils::SplitAtFirst(text, left, right, '>', true);
    // Without '>' the text comes back whole, as given; "survey.zip > R.sps" gives "survey.zip".
    return HasArchiveMember(text) ? left : text;
}

std::string GetArchiveMemberName(const std::string& text)
{
    std::string left, right;
    Utils::SplitAtFirst(text, left, right, '>', true);
    return HasArchiveMember(text) ? right : text;
}

bool IsZipFile(const std::string& path)
{
    return Utils::SameTextAscii(Utils::GetExtensionWithoutDot(path), "zip");
}

std::unique_ptr<IStreamFilter> CreateStreamFilter(const std::string& path)
{
    if (path.empty())
        return nullptr;
    const std::string archive = GetArchivePath(path);
    if (IsZipFile(archive)) {
        // Without a member the member is the archive's name minus its extension: "data/survey.zip"
        // reads member "survey".
        std::string member = HasArchiveMember(path) ? GetArchiveMemberName(path) : Utils::GetFileNameWithoutExtension(path);
        return std::make_unique<ZlibStreamFilter>(archive, std::move(member));
    }
    // Any path whose archive part does not end in .zip, even one holding '>', is opened as a plain
    // file under the whole text.
    return std::make_unique<UncompressedStreamFilter>(path);
}

std::unique_ptr<IStreamSource> CreateStreamSource(const std::string& path)
{
    if (path.empty())
        return nullptr;
    // A source is returned even when opening fails; the caller must test IsOpen.
    return std::make_unique<StreamSource>(path);
}

std::string DecodeBom(std::string text)
{
    // The UTF-8 mark is removed first and the two-byte check then runs on what remains; a
    // three-byte line holding only the mark becomes empty.
    if (text.size() > 2 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
        text.erase(0, 3);
    if (text.size() > 1) {
        const auto a = static_cast<unsigned char>(text[0]);
        const auto b = static_cast<unsigned char>(text[1]);
        // Both byte orders of the UTF-16 mark are dropped as two bytes; the rest of the line is
        // not converted.
        if ((a == 0xFE && b == 0xFF) || (a == 0xFF && b == 0xFE))
            text.erase(0, 2);
    }
    return text;
}

// ---------------------------------------------------------------------------------
// Plain files

UncompressedStreamFilter::UncompressedStreamFilter(std::string path) : path_(std::move(path))
{
    // A folder opens on Linux but cannot be read, and a pipe would wait for a writer.
    fd_ = Utils::OpenPlainFileForReading(path_.c_str());
    // On any failure open_ stays false and error_ empty, so IsOpen is the only sign of it.
    if (fd_ < 0)
        return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // The size is fixed here: Read never goes past it even if the file grows, and reports a
    // shortfall if the file shrinks.
    size_ = st.st_size;
    open_ = true;
}

UncompressedStreamFilter::~UncompressedStreamFilter()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void UncompressedStreamFilter::Seek(std::int64_t position)
{
    // Negative positions become 0; a position past the end is kept, and Read there returns 0. A
    // closed filter ignores the call.
    if (open_)
        position_ = std::max<std::int64_t>(0, position);
}

std::int64_t UncompressedStreamFilter::Read(void* buffer, std::int64_t count)
{
    if (!open_ || count <= 0)
        return 0;
    // Caps the request at the bytes left before size_; at or past the end this is zero or less,
    // the loop does not run and 0 is returned without error.
    const std::int64_t wanted = std::min(count, size_ - position_);
    auto* out = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < wanted) {
        // pread takes an explicit offset, so the descriptor's own offset is never used; the loop
        // repeats because pread may deliver fewer bytes than asked.
        const ssize_t n =
            ::pread(fd_, out + done, static_cast<size_t>(wanted - done), static_cast<off_t>(position_ + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error_ = std::strerror(errno);
            // Bytes already read are handed back with the error text kept; the next call starts
            // after them and returns -1 if the error persists.
            if (done == 0)
                return -1;
            break;
        }
        if (n == 0) {
            // The file shrank below the size taken at opening: with size 1000 cut to 600, a read
            // from 0 gets 600 bytes and the text "ended after 600 of 1000".
            error_ = "the file ended after " + std::to_string(position_ + done) + " of " + std::to_string(size_) +
                     " bytes (it was changed while being read)";
            break;
        }
        done += n;
    }
    // The position advances by what was copied, also on a short read.
    position_ += done;
    return done;
}

double UncompressedStreamFilter::GetFileDate() const
{
    return Utils::GetFileDateTime(path_);
}

std::string UncompressedStreamFilter::Describe() const
{
    return "file \"" + path_ + "\"";
}

// ---------------------------------------------------------------------------------
// Archive files

namespace {

// minizip reads an archive's directory a few bytes at a time and seeks before every read;
// through stdio each seek is a system call, and a damaged directory can ask for tens of
// thousands of them. The archive is read through a window of it held in memory instead:
// a seek only moves the position, a read outside the window loads the next piece.
struct ArchiveFile {
    // Window capacity; OpenArchiveFile sizes the buffer to this or to the file size when smaller,
    // never below 1 byte.
    static constexpr std::int64_t WindowSize = 64 * 1024;

    int fd = -1;
    std::int64_t size = 0;  // taken at opening, as the line source takes its size
    // Where the next read starts; may lie past size after a seek.
    std::int64_t position = 0;
    std::vector<char> window;  // the window's size, or the whole file when it is smaller
    std::int64_t windowStart = 0;
    std::int64_t windowLength = 0;
    // errno of the last failed pread, or EIO when the file ended before its opening size; it is
    // never cleared.
    int error = 0;
};

// Loads the window so that it holds the byte at position: from it onwards, or, when the
// position lies before the window (the directory is searched from the end backwards),
// ending with the bytes wanted there.
bool LoadArchiveWindow(ArchiveFile& file, std::int64_t wanted)
{
    const auto capacity = static_cast<std::int64_t>(file.window.size());
    std::int64_t start = file.position;
    // Only a backward jump ends the window at the wanted bytes. With capacity 65,536, size
    // 1,000,000 and a 22-byte read at 940,000 below the window, start is 940,022 - 65,536 =
    // 874,486, so further backward reads stay inside.
    if (file.windowLength > 0 && file.position < file.windowStart)
        start = std::max<std::int64_t>(0, std::min(file.position + wanted, file.size) - capacity);
    // Keeps the position itself inside the window when the request is larger than the capacity,
    // where the line above would start past it.
    start = std::min(start, file.position);
    file.windowStart = start;
    file.windowLength = 0;
    // Callers only load below size, and start never exceeds the position, so at least one byte is
    // asked for.
    const std::int64_t length = std::min(capacity, file.size - start);
    while (file.windowLength < length) {
        const ssize_t n = ::pread(file.fd, file.window.data() + file.windowLength,
                                  static_cast<size_t>(length - file.windowLength),
                                  static_cast<off_t>(start + file.windowLength));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            file.error = n < 0 ? errno : EIO;  // an error, or the file shrank
            break;
        }
        file.windowLength += n;
    }
    // A partial window counts as success; the reader copies what is there and loads again for the
    // rest.
    return file.windowLength > 0;
}

voidpf ZCALLBACK OpenArchiveFile(voidpf, const void* path, int mode)
{
    // Only plain reading opens; any write mode is refused by returning null.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    const int fd = Utils::OpenPlainFileForReading(static_cast<const char*>(path));
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    // Nothing may be thrown through minizip: a failed allocation is a file that did not open.
    auto* file = new (std::nothrow) ArchiveFile;
    // resize can throw bad_alloc; the catch lets the code below free the object and descriptor
    // instead.
    try {
        if (file) {
            file->fd = fd;
            file->size = st.st_size;
            file->window.resize(
                static_cast<std::size_t>(std::clamp<std::int64_t>(file->size, 1, ArchiveFile::WindowSize)));
            return file;
        }
    } catch (const std::bad_alloc&) {
    }
    delete file;
    ::close(fd);
    return nullptr;
}

uLong ZCALLBACK ReadArchiveFile(voidpf, voidpf stream, void* buffer, uLong count)
{
    auto& file = *static_cast<ArchiveFile*>(stream);
    auto* out = static_cast<char*>(buffer);
    // The directory is read a field at a time: most reads lie inside the window.
    const std::int64_t at = file.position - file.windowStart;
    // Fast path for reads lying wholly inside the window: a 4-byte field at windowStart + 10 is
    // copied with no load.
    if (at >= 0 && static_cast<std::uint64_t>(at) + count <= static_cast<std::uint64_t>(file.windowLength)) {
        std::memcpy(out, file.window.data() + at, count);
        file.position += static_cast<std::int64_t>(count);
        return count;
    }
    uLong done = 0;
    // Stops at size, so a read reaching past the end returns only the bytes before it, and 0 from
    // beyond it.
    while (done < count && file.position < file.size) {
        const bool inWindow =
            file.position >= file.windowStart && file.position < file.windowStart + file.windowLength;
        // The remaining count is passed so a backward load ends just after the bytes still wanted.
        if (!inWindow && !LoadArchiveWindow(file, static_cast<std::int64_t>(count - done)))
            break;
        const std::int64_t offset = file.position - file.windowStart;
        const auto n = static_cast<uLong>(
            std::min<std::int64_t>(static_cast<std::int64_t>(count - done), file.windowLength - offset));
        std::memcpy(out + done, file.window.data() + offset, n);
        done += n;
        file.position += static_cast<std::int64_t>(n);
    }
    // A count below the one asked for tells minizip the read failed; the cause is in file.error.
    return done;
}

uLong ZCALLBACK WriteArchiveFile(voidpf, voidpf, const void*, uLong)
{
    // Answering 0 makes every write attempt fail.
    return 0;  // archives are only read
}

ZPOS64_T ZCALLBACK TellArchiveFile(voidpf, voidpf stream)
{
    return static_cast<ZPOS64_T>(static_cast<ArchiveFile*>(stream)->position);
}

// As fseek: the offset may be negative from the current position or the end, and a
// position past the end is allowed (reads there find nothing).
long ZCALLBACK SeekArchiveFile(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    // The position moves without any read; a window load happens only when a later read falls
    // outside the window.
    auto& file = *static_cast<ArchiveFile*>(stream);
    std::int64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = file.position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = file.size; break;
    // Unknown origins are refused.
    default: return -1;
    }
    const auto delta = static_cast<std::int64_t>(offset);
    // Refuses results below 0 and sums beyond INT64_MAX; any position from 0 upward is accepted.
    if ((delta < 0 && base + delta < 0) || (delta > 0 && base > INT64_MAX - delta))
        return -1;
    file.position = base + delta;
    return 0;
}

int ZCALLBACK CloseArchiveFile(voidpf, voidpf stream)
{
    auto* file = static_cast<ArchiveFile*>(stream);
    // The descriptor and the window go together; the result of close is what minizip gets back.
    const int rc = ::close(file->fd);
    delete file;
    return rc;
}

int ZCALLBACK ArchiveFileError(voidpf, voidpf stream)
{
    // Nonzero after a failed window load, so minizip can tell a short read from the end.
    return static_cast<ArchiveFile*>(stream)->error;
}

unzFile OpenArchive(const std::string& path)
{
    // Zero-initialised, then every callback is set; the callbacks ignore opaque, so it stays null.
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenArchiveFile;
    functions.zread_file = ReadArchiveFile;
    functions.zwrite_file = WriteArchiveFile;
    functions.ztell64_file = TellArchiveFile;
    functions.zseek64_file = SeekArchiveFile;
    functions.zclose_file = CloseArchiveFile;
    functions.zerror_file = ArchiveFileError;
    functions.opaque = nullptr;
    // Null when the file does not open or minizip rejects the archive; otherwise the caller owns
    // the handle and must close it with unzClose.
    return unzOpen2_64(path.c_str(), &functions);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Zip members

ZlibStreamFilter::ZlibStreamFilter(std::string archivePath, std::string memberName)
    : archivePath_(std::move(archivePath)), memberName_(std::move(memberName))
{
    // Any failed step leaves open_ false; archive_ may still be set, and the destructor closes it.
    archive_ = OpenArchive(archivePath_);
    if (!archive_)
        return;
    // Member names are matched ignoring ASCII case here, unlike the block reader's helpers.
    if (unzLocateFile(archive_, memberName_.c_str(), ZipAnyCase) != UNZ_OK)
        return;
    // This first call fetches only the fixed fields: name length, sizes and date.
    if (unzGetCurrentFileInfo64(archive_, &info_, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return;
    // Messages name the member as the archive spells it.
    std::string stored(info_.size_filename, '\0');
    // The length passed counts the terminator slot std::string keeps after its characters; if this
    // call fails the name as asked stays in messages.
    if (unzGetCurrentFileInfo64(archive_, nullptr, stored.data(), static_cast<uLong>(stored.size() + 1), nullptr, 0,
                                nullptr, 0) == UNZ_OK)
        memberName_ = std::move(stored);
    if (unzOpenCurrentFile(archive_) != UNZ_OK)
        return;
    // memberOpen_ says whether unzCloseCurrentFile is still owed; open_ stays true for the
    // object's life.
    memberOpen_ = true;
    open_ = true;
}

ZlibStreamFilter::~ZlibStreamFilter()
{
    // The member is closed before the archive that holds it.
    if (archive_) {
        if (memberOpen_)
            unzCloseCurrentFile(archive_);
        unzClose(archive_);
    }
}

std::int64_t ZlibStreamFilter::GetSize() const
{
    // Taken from the directory entry, not from the data; Read reports it if the data ends earlier.
    return static_cast<std::int64_t>(info_.uncompressed_size);
}

bool ZlibStreamFilter::IsEof() const
{
    return position_ >= GetSize();
}

void ZlibStreamFilter::Fail(int code, std::string text)
{
    // failure_ is sticky: Read returns it without trying again until Reopen clears it.
    failure_ = code;
    error_ = std::move(text);
}

bool ZlibStreamFilter::Reopen()
{
    // Position and error are reset first, so even a failed reopen leaves the filter at 0.
    position_ = 0;
    failure_ = 0;
    error_.clear();
    if (!archive_)
        return false;
    // The close reports a checksum error of a member read to its end; that was
    // already reported by the read, and must not keep the member from reopening.
    if (memberOpen_)
        unzCloseCurrentFile(archive_);
    memberOpen_ = false;
    if (unzLocateFile(archive_, memberName_.c_str(), ZipAnyCase) != UNZ_OK ||
        unzOpenCurrentFile(archive_) != UNZ_OK) {
        // A failed reopen makes every later Read return UNZ_BADZIPFILE.
        Fail(UNZ_BADZIPFILE, "the member could not be opened again");
        return false;
    }
    memberOpen_ = true;
    return true;
}

std::int64_t ZlibStreamFilter::Read(void* buffer, std::int64_t count)
{
    // A filter that never opened answers -1; a failed one its stored negative code; one whose
    // member was closed after its last byte answers 0.
    if (!open_)
        return -1;
    if (failure_ != 0)
        return failure_;
    if (count <= 0 || !memberOpen_)
        return 0;
    const std::int64_t size = GetSize();
    auto* out = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        // Pieces of at most 64 KiB also fit the unsigned count unzReadCurrentFile takes.
        const auto piece = static_cast<unsigned>(std::min(count - done, ZipReadPiece));
        const int n = unzReadCurrentFile(archive_, out + done, piece);
        if (n < 0) {
            // Bytes gathered before the error are still counted and handed back below.
            Fail(n, ZipErrorText(n));
            break;
        }
        if (n == 0) {
            if (position_ + done < size)
                Fail(UNZ_BADZIPFILE, "the member ended after " + std::to_string(position_ + done) + " of " +
                                         std::to_string(size) + " bytes");
            break;
        }
        done += n;
    }
    position_ += done;
    if (failure_ == 0 && position_ >= size) {
        // The checksum is only known once the member was read whole.
        const int rc = unzCloseCurrentFile(archive_);
        // Closed either way, so a later Seek must reopen the member.
        memberOpen_ = false;
        if (rc != UNZ_OK) {
            Fail(rc, ZipErrorText(rc));
            // Every byte of this read is suspect: none is handed on.
            position_ -= done;
            // The bytes are in the caller's buffer, but the negative answer tells it not to use
            // them.
            return failure_;
        }
    }
    if (done == 0 && failure_ != 0)
        return failure_;
    return done;
}

void ZlibStreamFilter::Seek(std::int64_t position)
{
    if (!open_)
        return;
    // Unlike the plain file, the target is clamped to the member's size.
    const std::int64_t target = std::clamp<std::int64_t>(position, 0, GetSize());
    // Forward from where the decompressor stands; backwards only from the start.
    if (failure_ != 0 || !memberOpen_ || target < position_) {
        // Reopens after a failure, after the member was read to its end, or for a backward target:
        // going from 5000 to 3000 restarts at 0 and decompresses 3000 bytes.
        if (!Reopen())
            return;
    }
    if (target == position_)
        return;
    // The scratch never exceeds ZipSeekChunk and is sized to the distance when shorter.
    std::vector<char> scratch(static_cast<size_t>(std::min(target - position_, ZipSeekChunk)));
    while (position_ < target) {
        const std::int64_t want = std::min<std::int64_t>(target - position_, static_cast<std::int64_t>(scratch.size()));
        // Read may close the member on reaching the end; that is harmless here, as the target is
        // then reached.
        const std::int64_t got = Read(scratch.data(), want);
        if (got != want) {
            // A damaged member: start over rather than leave the decompressor mid-stream.
            // The reason stays for the caller's message; reading from the start still works.
            const std::string reason = error_.empty() ? "the member could not be read up to the position" : error_;
            // Reopen clears error_, hence the copy; the position ends at 0, which FillBuffer sees
            // as a failed move.
            Reopen();
            error_ = reason;
            return;
        }
    }
}

double ZlibStreamFilter::GetFileDate() const
{
    // The date comes from the member's directory entry as minizip unpacks it, not from the archive
    // file.
    const tm_unz& d = info_.tmu_date;
    int year = static_cast<int>(d.tm_year);
    int month = static_cast<int>(d.tm_mon) + 1;  // counted from 0 in the archive
    int day = static_cast<int>(d.tm_mday);
    int hour = static_cast<int>(d.tm_hour);
    int minute = static_cast<int>(d.tm_min);
    double second = static_cast<double>(d.tm_sec);
    // The parts are normalised before encoding; the seconds are then passed as a whole number.
    Utils::NormaliseDateTimeParts(year, month, day, hour, minute, second);
    return Utils::EncodeDateTime(year, month, day, hour, minute, static_cast<int>(second), 0);
}

std::string ZlibStreamFilter::Describe() const
{
    return "member \"" + memberName_ + "\" of archive \"" + archivePath_ + "\"";
}

// ---------------------------------------------------------------------------------
// Line source

StreamSource::StreamSource(const std::string& path)
{
    // The filter is null only for an empty path, which leaves open_ false.
    filter_ = CreateStreamFilter(path);
    open_ = filter_ && filter_->IsOpen();
    if (!open_)
        return;
    // Both filters take their size once, at opening.
    size_ = filter_->GetSize();
    // A 300-byte file gets a 300-byte buffer, an empty one 1 byte, anything larger BufferSize.
    buffer_.reset(new char[static_cast<std::size_t>(std::clamp<std::int64_t>(size_, 1, BufferSize))]);
    try {
        // Counts line feeds in the first min(1000, size) bytes and leaves those bytes buffered for
        // the first ReadLine. An empty file, or one with no line feed there, switches ReadLine to
        // 80-byte records.
        hasLineBreaks_ = CountLinesTo(std::min<std::int64_t>(1000, GetSize())) > 0;
    } catch (const Exception&) {
        // Unreadable from the start: the first read reports it with the line number.
        hasLineBreaks_ = true;
        bufferLength_ = 0;
    }
}

StreamSource::~StreamSource() = default;

bool StreamSource::IsValidPosition(std::int64_t position) const
{
    // size_ is -1 when not open, so then no position is valid; the size itself is valid as the
    // end.
    return position >= 0 && position <= GetSize();
}

bool StreamSource::SetPosition(std::int64_t position)
{
    if (!IsValidPosition(position))
        return false;
    position_ = position;
    // Only a return to 0 restarts the line count; any other move keeps the old number.
    if (position == 0)
        lineNumber_ = 0;
    return true;
}

double StreamSource::GetFileDate() const
{
    return filter_ ? filter_->GetFileDate() : 0.0;
}

bool StreamSource::IsBuffered(std::int64_t position) const
{
    // The window covers [bufferStart_, bufferStart_ + bufferLength_); an empty window holds
    // nothing.
    return bufferLength_ > 0 && position >= bufferStart_ && position < bufferStart_ + bufferLength_;
}

std::int64_t StreamSource::BufferOffset(std::int64_t position) const
{
    // -1 outside the window; callers load first.
    return IsBuffered(position) ? position - bufferStart_ : -1;
}

void StreamSource::ThrowReadError(const std::string& what) const
{
    std::string message = "Error reading " + filter_->Describe();
    if (lineNumber_ > 0)
        message += " at line " + std::to_string(lineNumber_);
    message += ": " + what;
    throw Exception(message);
}

std::int64_t StreamSource::FillBuffer(std::int64_t position, std::int64_t count)
{
    if (!open_)
        return 0;
    // Nothing of an earlier load may survive a failed one.
    bufferLength_ = 0;
    // Set before anything can fail, so a throw leaves an empty window at the asked position.
    bufferStart_ = position;
    // Loads that follow on from the last one skip Seek, which for a zip member could mean
    // decompressing again.
    if (filter_->GetPosition() != position) {
        filter_->Seek(position);
        if (filter_->GetPosition() != position) {
            const std::string reason = filter_->GetErrorText();
            ThrowReadError(reason.empty() ? "cannot move to byte " + std::to_string(position) : reason);
        }
    }
    // Bounded by the request, the buffer and the bytes left; at the end this is 0 and the call
    // returns 0 without error, which callers read as the end.
    const std::int64_t wanted = std::min({count, BufferSize, GetSize() - position});
    if (wanted <= 0)
        return 0;
    const std::int64_t got = filter_->Read(buffer_.get(), wanted);
    // A load that could deliver bytes and got none always throws.
    if (got <= 0) {
        const std::string reason = filter_->GetErrorText();
        ThrowReadError(reason.empty() ? "the data ended before byte " + std::to_string(position + wanted) : reason);
    }
    if (!filter_->IsOpen())
        return -1;
    // A short read keeps what arrived; the next load reports why the rest did not.
    bufferLength_ = got;
    return got;
}

std::int64_t StreamSource::CountLinesTo(std::int64_t to)
{
    return CountLines(0, to);
}

// Counts line feeds in [from, to); -1 for an invalid or reversed range, or when the first load
// finds no data.
std::int64_t StreamSource::CountLines(std::int64_t from, std::int64_t to)
{
    if (!IsValidPosition(from) || !IsValidPosition(to) || from > to)
        return -1;
    std::int64_t lines = 0;
    std::int64_t pos = from;
    // Runs at least once, so from == to still loads the window at from.
    do {
        if (!IsBuffered(pos) && FillBuffer(pos, BufferSize) <= 0)
            return -1;
        const char* begin = buffer_.get() + BufferOffset(pos);
        // Stops at to or the window's end: to 2,000,000 from 0 counts 1,048,576 bytes, then loads
        // from there for the rest.
        const std::int64_t span = std::min(to, bufferStart_ + bufferLength_) - pos;
        lines += std::count(begin, begin + span, '\n');
        pos += span;
    } while (pos < to);
    return lines;
}

// Searches backwards from position - 1; a line feed at the position itself is not found.
std::int64_t StreamSource::FindLineBreakBefore(std::int64_t position)
{
    const std::int64_t size = GetSize();
    // The position must lie inside the data; an empty source never has one.
    if (size <= 0 || position < 0 || position >= size)
        return -1;
    std::int64_t end = position;  // the window holds the bytes before this one
    while (end > 0) {
        // Steps back one buffer at a time: from 3,000,000 the first window is 1,951,424 up to
        // 2,999,999.
        const std::int64_t start = std::max<std::int64_t>(0, end - BufferSize);
        // Reloads unless the whole span is already buffered; a short load throws, as a gap would
        // hide a line feed.
        if (!(IsBuffered(start) && IsBuffered(end - 1)) && FillBuffer(start, end - start) < end - start)
            ThrowReadError(filter_->GetErrorText());
        const char* base = buffer_.get() + BufferOffset(start);
        for (std::int64_t i = end - start - 1; i >= 0; --i)
            if (base[i] == '\n')
                return start + i;
        end = start;
    }
    return -1;
}

std::int64_t StreamSource::FindLineStart(std::int64_t position)
{
    const std::int64_t lineBreak = FindLineBreakBefore(position);
    if (lineBreak < 0 || lineBreak + 1 > GetSize())
        return -1;
    // In "ab\ncd" position 4 finds the break at 2 and answers 3; a position just after a line feed
    // answers itself.
    return lineBreak + 1;
}

std::string StreamSource::ReadLine()
{
    std::string text;
    ReadLine(text);
    return text;
}

void StreamSource::ReadLine(std::string& text)
{
    // Counts every call, including one at the end or one that throws, so messages name the line
    // being read.
    ++lineNumber_;
    text.clear();
    if (!hasLineBreaks_) {
        // Record mode: 80 bytes padded with spaces, ending early at a line feed.
        text = ReadChars(80);
        return;
    }
    try {
        ReadLineBytes(text);
    } catch (...) {
        text.clear();  // a part of a line is never handed on
        throw;
    }
}

void StreamSource::ReadLineBytes(std::string& text)
{
    // At the end of the data the text stays empty and the position unchanged; a read error throws.
    if (!IsBuffered(position_) && FillBuffer(position_, BufferSize) <= 0)
        return;
    std::int64_t pos = position_;
    for (;;) {
        const std::int64_t offset = BufferOffset(pos);
        const char* begin = buffer_.get() + offset;
        const std::int64_t available = bufferLength_ - offset;
        // Searches only the window's bytes from pos on; the line may go on in the next load.
        const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', static_cast<size_t>(available)));
        if (lf) {
            position_ = pos + (lf - begin) + 1;
            if (text.empty()) {
                // The usual case: the whole line is in the buffer.
                const char* end = (lf > begin && lf[-1] == '\r') ? lf - 1 : lf;
                // A CR directly before the LF is dropped.
                text.assign(begin, end);
            } else {
                text.append(begin, lf);
                // Also catches a CR that ended the previous window while its LF opened this one,
                // since an empty part is appended.
                if (text.back() == '\r')
                    text.pop_back();
            }
            if (bomDecoding_)
                text = DecodeBom(std::move(text));
            return;
        }
        text.append(begin, static_cast<size_t>(available));
        // The next load follows straight on from the window, so the filter reads on without
        // seeking.
        pos = bufferStart_ + bufferLength_;
        if (FillBuffer(pos, BufferSize) <= 0) {
            // The last line, without a line feed: handed on as it stands.
            position_ = pos;
            // A CR ending such a last line is kept.
            return;
        }
    }
}

std::string StreamSource::ReadChars(std::int32_t count)
{
    if (count <= 0)
        return {};
    // At the end of the data the answer is empty, not padded.
    if (!IsBuffered(position_) && FillBuffer(position_, BufferSize) <= 0)
        return {};
    // Loads on demand; false only at the end, since a failed load throws.
    auto ensure = [this](std::int64_t p) { return IsBuffered(p) || FillBuffer(p, BufferSize) > 0; };
    std::string text;
    std::int64_t pos = position_;
    while (static_cast<std::int32_t>(text.size()) < count && ensure(pos)) {
        const std::int64_t offset = BufferOffset(pos);
        const char* begin = buffer_.get() + offset;
        const auto span = static_cast<size_t>(
            std::min<std::int64_t>(count - static_cast<std::int64_t>(text.size()), bufferLength_ - offset));
        const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', span));
        // Stops before a line feed, so a record ends early at a line end.
        const size_t taken = lf ? static_cast<size_t>(lf - begin) : span;
        text.append(begin, taken);
        pos += static_cast<std::int64_t>(taken);
        if (lf)
            break;
    }
    // Past the line end after the record: CR LF, CR or LF.
    if (ensure(pos)) {
        // A CR LF, a lone CR or a lone LF after the record is skipped. "ABC\r\nDEF" with count 80
        // takes "ABC\r", skips the LF, trims the CR and pads "ABC" to 80.
        const char c = buffer_[static_cast<size_t>(pos - bufferStart_)];
        if (c == '\r') {
            ++pos;
            if (ensure(pos) && buffer_[static_cast<size_t>(pos - bufferStart_)] == '\n')
                ++pos;
        } else if (c == '\n') {
            ++pos;
        }
    }
    position_ = pos;
    // Also removes a CR kept before the line feed, and the mark when decoding is on.
    text = TrimLineEnd(std::move(text));
    if (static_cast<std::int32_t>(text.size()) < count)
        text.append(static_cast<size_t>(count) - text.size(), ' ');
    return text;
}

std::string StreamSource::TrimLineEnd(std::string text) const
{
    // At most two bytes go, so "AB\r\n" gives "AB" and a third line end byte stays.
    for (int i = 0; i < 2 && !text.empty() && (text.back() == '\r' || text.back() == '\n'); ++i)
        text.pop_back();
    if (bomDecoding_)
        text = DecodeBom(std::move(text));
    return text;
}

// Raw bytes from the current position with no line handling; the line number is not touched.
std::int32_t StreamSource::Read(void* buffer, std::int32_t length)
{
    if (!buffer || length <= 0 || !open_)
        return 0;
    auto* out = static_cast<char*>(buffer);
    const std::int64_t size = GetSize();
    std::int64_t pos = position_;
    std::int32_t copied = 0;
    while (copied < length && pos < size) {
        if (!IsBuffered(pos)) {
            // Near the end the window ends with the data, so backward steps stay buffered.
            const std::int64_t start = size - pos < BufferSize ? std::max<std::int64_t>(0, size - BufferSize) : pos;
            // Near the end the window is aligned to the data's end: size 5,000,000 and pos
            // 4,500,000 load from 3,951,424.
            if (FillBuffer(start, BufferSize) <= 0)
                break;
            if (!IsBuffered(pos)) {
                // The data stopped short of the position (a damaged or cut member): what
                // arrived goes first, the next read says why there is no more.
                if (copied > 0)
                    break;
                // No bytes came for this call at all: the cause, or a generic text, is thrown.
                const std::string reason = filter_->GetErrorText();
                ThrowReadError(reason.empty() ? "the data ended before byte " + std::to_string(pos + 1) : reason);
            }
        }
        const std::int64_t offset = BufferOffset(pos);
        // Copies what the window holds past pos, up to what is still wanted.
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(length - copied, bufferLength_ - offset));
        std::memcpy(out + copied, buffer_.get() + offset, static_cast<size_t>(n));
        copied += n;
        pos += n;
    }
    position_ = pos;
    return copied;
}

bool StreamSource::SaveToFile(const std::filesystem::path& path)
{
    // fclose is attached, so an exception from ReadLine still closes the file.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(Utils::OpenPlainFileToWrite(path.string()), &std::fclose);
    if (!file)
        return false;
    // Rewinds and restarts the line count; afterwards the source stands at its end.
    SetPosition(0);
    bool ok = true;
    while (!IsEof()) {
        std::string line = ReadLine();
        line += "\r\n";
        // fwrite runs before the test of ok, so writing goes on after a failure while the result
        // stays false.
        ok = std::fwrite(line.data(), 1, line.size(), file.get()) == line.size() && ok;
    }
    // A full disk shows at the latest when the file is closed.
    return std::fclose(file.release()) == 0 && ok;
}

// ---------------------------------------------------------------------------------
// Zip helpers of the block reader

std::vector<std::string> ListZipMembers(const std::string& archivePath)
{
    // Empty when the archive cannot be opened.
    std::vector<std::string> names;
    unzFile archive = OpenArchive(archivePath);
    if (!archive)
        return names;
    // Visits entries in directory order and stops at the first one whose details fail, keeping
    // names found so far.
    for (int rc = unzGoToFirstFile(archive); rc == UNZ_OK; rc = unzGoToNextFile(archive)) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        // The length passed again counts the terminator slot after the characters.
        std::string name(info.size_filename, '\0');
        if (unzGetCurrentFileInfo64(archive, nullptr, name.data(), static_cast<uLong>(name.size() + 1), nullptr, 0,
                                    nullptr, 0) != UNZ_OK)
            break;
        names.push_back(std::move(name));
    }
    unzClose(archive);
    return names;
}

// Any failure after the archive opens leaves handle set, so the caller must close it with
// CloseZipArchive.
bool OpenZipMember(const std::string& archivePath, const std::string& memberName, unzFile& handle,
                   unz_file_info64& info)
{
    handle = OpenArchive(archivePath);
    if (!handle)
        return false;
    // Exact comparison, unlike the line source.
    if (unzLocateFile(handle, memberName.c_str(), ZipExactCase) != UNZ_OK)
        return false;
    if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    return unzOpenCurrentFile(handle) == UNZ_OK;
}

int ReadZipMember(unzFile handle, void* buffer, unsigned count)
{
    // Passed straight to minizip: bytes read, 0 at the end, negative on error.
    return unzReadCurrentFile(handle, buffer, count);
}

int CloseZipMember(unzFile handle)
{
    return unzCloseCurrentFile(handle);
}

void CloseZipArchive(unzFile handle)
{
    // A null handle is ignored.
    if (handle)
        unzClose(handle);
}

int RewindZipMember(unzFile handle, const std::string& memberName)
{
    // The result of closing is dropped, so a checksum error from a member read to its end does not
    // stop the rewind.
    unzCloseCurrentFile(handle);
    // The member is found by its exact name again before it reopens at byte 0.
    const int rc = unzLocateFile(handle, memberName.c_str(), ZipExactCase);
    if (rc != UNZ_OK)
        return rc;
    return unzOpenCurrentFile(handle);
}

}  // namespace App
