#include "import/Recordcursor.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/utils/Bytedigest.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "import/Inputfiles.h"

namespace PositionRecords {

// The bytes of a plain file as the stream reads them, each digested the first time it is
// read: a reader that steps back and reads again leaves the digest as it was.
struct DigestedBytes {
    int fd = -1;
    std::int64_t size = 0;  // when opened
    std::int64_t position = 0;
    std::int64_t digested = 0;
    bool failed = false;
    Utils::ByteDigest digest;

    static ssize_t Read(void* cookie, char* buffer, size_t count)
    {
        auto& d = *static_cast<DigestedBytes*>(cookie);
        ssize_t n;
        do {
            n = ::read(d.fd, buffer, count);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            d.failed = true;
            return -1;
        }
        const std::int64_t end = d.position + n;
        if (d.position <= d.digested && end > d.digested) {
            const std::int64_t skip = d.digested - d.position;
            d.digest.Add(buffer + skip, static_cast<std::size_t>(n - skip));
            d.digested = end;
        }
        d.position = end;
        return n;
    }
    static int Seek(void* cookie, off64_t* offset, int whence)
    {
        auto& d = *static_cast<DigestedBytes*>(cookie);
        const off_t at = ::lseek(d.fd, static_cast<off_t>(*offset), whence);
        if (at < 0)
            return -1;
        *offset = at;
        d.position = at;
        return 0;
    }
    static int Close(void* cookie)
    {
        auto& d = *static_cast<DigestedBytes*>(cookie);
        const int result = d.fd >= 0 ? ::close(d.fd) : 0;
        d.fd = -1;
        return result;
    }
};

TextInput::TextInput() = default;
TextInput::~TextInput() = default;

std::int64_t TextInput::ContentDigest() const
{
    return bytes ? WholeReadDigest(bytes->digest, bytes->size, !bytes->failed) : 0;
}

namespace {

// A plain file opened as a stream that digests its bytes as they are read; errno tells why not.
FilePtr OpenDigestedFile(const std::string& path, TextInput& input)
{
    auto bytes = std::make_unique<DigestedBytes>();
    bytes->fd = Utils::OpenPlainFileForReading(path.c_str());
    if (bytes->fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(bytes->fd, &st) != 0) {
        const int error = errno;
        ::close(bytes->fd);
        errno = error;
        return nullptr;
    }
    bytes->size = st.st_size;
    const cookie_io_functions_t io{DigestedBytes::Read, nullptr, DigestedBytes::Seek, DigestedBytes::Close};
    FilePtr file(::fopencookie(bytes.get(), "rb", io));
    if (!file) {
        ::close(bytes->fd);
        return nullptr;
    }
    input.bytes = std::move(bytes);
    return file;
}

}  // namespace

// Opens a file for the line readers with a large stream buffer; errno tells why not. A
// folder is refused as such rather than read as an empty file, a pipe without waiting.
bool OpenTextFile(const std::filesystem::path& path, TextInput& input)
{
    FilePtr file = OpenDigestedFile(path.string(), input);
    if (!file)
        return false;
    std::setvbuf(file.get(), nullptr, _IOFBF, 1 << 20);
    ::flockfile(file.get());
    char head[512];
    const std::size_t got = std::fread(head, 1, sizeof head, file.get());
    const Utils::text_encoding_struct encoding = Utils::DetectTextEncoding(std::string_view(head, got));
    if (encoding.encoding == Utils::TextEncoding::Utf16Le || encoding.encoding == Utils::TextEncoding::Utf16Be) {
        std::string bytes(head, got);
        char chunk[65536];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
            bytes.append(chunk, n);
        input.decoded = Utils::Utf16ToRecordText(std::string_view(bytes).substr(encoding.markLength),
                                                 encoding.encoding == Utils::TextEncoding::Utf16Be);
        if (!input.decoded.empty()) {
            input.positionScale = static_cast<double>(bytes.size()) / static_cast<double>(input.decoded.size());
            FilePtr memory(::fmemopen(input.decoded.data(), input.decoded.size(), "rb"));
            if (!memory)
                return false;
            ::flockfile(memory.get());
            input.file = std::move(memory);
            return true;
        }
        // Nothing to read: the file stays at its end.
    } else {
        std::rewind(file.get());
        for (std::size_t i = 0; i < encoding.markLength; ++i)
            getc_unlocked(file.get());
    }
    input.file = std::move(file);
    return true;
}

}  // namespace PositionRecords
