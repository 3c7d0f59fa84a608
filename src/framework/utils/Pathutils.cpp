/*
 * Splits paths into folder, name and extension by scanning for '/' or '\' and a drive prefix. It
 * also builds numbered file names, finds the program's and the user's folders, and opens, reads
 * and writes files only when they are plain files. The open helpers open without blocking, check
 * the type with fstat on the descriptor, and then make it blocking again. The stdio, read and
 * write helpers are built on them and put errno back after any cleanup, so FileAccessReason still
 * sees the failure's own error. WriteFileReplacing follows links, writes a temporary file beside
 * the target, syncs it, renames it over the target and syncs the folder.
 */
#include "framework/utils/Pathutils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Definitions.h"
#include "framework/utils/Stringutils.h"

namespace fs = std::filesystem;

namespace Utils {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A letter and a colon only, so "c:x" counts as well as "C:\x".
bool HasDrivePrefix(std::string_view path)
{
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::size_t LastSeparator(std::string_view path)
{
    // i runs from size down to 1 and reads i - 1, so it never wraps below 0; an empty path gives
    // npos.
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1]))
            return i - 1;
    return std::string_view::npos;
}

// Where the file name starts: after the last separator, or after a drive prefix "X:".
std::size_t NameStart(std::string_view path)
{
    const std::size_t sep = LastSeparator(path);
    if (sep != std::string_view::npos)
        return sep + 1;
    // "C:file" starts its name at 2, "file" at 0.
    return HasDrivePrefix(path) ? 2 : 0;
}

std::string NumberedCandidate(std::string_view base, std::string_view ext, int n)
{
    // The %.*s forms take the views' lengths, since a string_view need not end in NUL. For base
    // "run", ext "txt": n = 3 gives "run.03.txt", n = 10 gives "run.10.txt".
    return FormatText(n <= 9 ? "%.*s.%02d.%.*s" : "%.*s.%d.%.*s", static_cast<int>(base.size()),
                      base.data(), n, static_cast<int>(ext.size()), ext.data());
}

bool PathExists(const std::string& path)
{
    std::error_code ec;
    // The error_code overload makes a path that cannot be looked at answer false instead of
    // throwing.
    return fs::exists(fs::path(path), ec);
}

}  // namespace

std::string GetFileNameOrEmpty(std::string_view path)
{
    // "C:\dir/a.b.txt" gives "a.b.txt"; "dir/" gives "".
    return std::string(path.substr(NameStart(path)));
}

std::string GetFileNameOf(std::string_view path) { return GetFileNameOrEmpty(path); }

std::string GetFileNameWithoutExtension(std::string_view path)
{
    const std::string name = GetFileNameOrEmpty(path);
    // The last dot only: "a.b.txt" gives "a.b", and ".hidden" gives the empty text.
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string GetFolderOf(std::string_view path)
{
    const std::size_t sep = LastSeparator(path);
    if (sep == std::string_view::npos)
        return HasDrivePrefix(path) ? std::string(path.substr(0, 2)) : std::string();
    // Separators running before the name are all dropped: "/a//b" gives "/a".
    std::size_t end = sep;
    while (end > 0 && IsSeparator(path[end - 1]))
        --end;
    // "/x" backs up to 0, so the folder is the root "/".
    if (end == 0)
        return std::string(path.substr(0, 1));  // the root
    // "C:\x" keeps "C:\": without the separator, "C:" would mean the drive's current folder.
    if (end == 2 && HasDrivePrefix(path))
        return std::string(path.substr(0, 3));  // a drive root keeps its separator
    return std::string(path.substr(0, end));
}

std::string GetFullPath(std::string_view path)
{
    if (path.empty())
        return {};
    std::error_code ec;
    // absolute() only prefixes the current folder, and lexically_normal then removes "." and ".."
    // as text, without reading the disk or resolving links.
    fs::path full = fs::absolute(fs::path(std::string(path)), ec);
    if (ec)
        return std::string(path);
    std::string text = full.lexically_normal().string();
    // "/a/b/.." normalises to "/a/": the folder itself, without the separator.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::string CanonicalPath(std::string_view path)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(std::string(path)), ec);
    if (ec)
        return std::string(path);
    // weakly_canonical resolves links for the part that exists; if that fails, the absolute path
    // is only normalised as text.
    const fs::path resolved = fs::weakly_canonical(absolute, ec);
    return (ec ? absolute.lexically_normal() : resolved).string();
}

std::string GetFullPathWithoutExtension(std::string_view path)
{
    if (path.empty())
        return {};
    // The extension is removed before the path is made full, so a dot in a folder name is left
    // alone.
    return GetFullPath(GetPathWithoutExtension(path));
}

std::string GetExtensionWithoutDot(std::string_view path)
{
    const std::string name = GetFileNameOrEmpty(path);
    const std::size_t dot = name.rfind('.');
    // Looked for in the name alone: "a.tar.gz" gives "gz", and "dir.d/file" gives "".
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string GetPathWithoutExtension(std::string_view path)
{
    const std::string folder = GetFolderOf(path);
    const std::string name = GetFileNameWithoutExtension(path);
    if (folder.empty())
        return name;
    // "C:a.txt" gives "C:a", not "C:/a", which would name the drive's root instead.
    if (folder.size() == 2 && HasDrivePrefix(folder))
        return folder + name;  // "X:name"
    // JoinPath adds '/', so "dir\a.txt" comes back as "dir/a".
    return JoinPath(folder, name);
}

std::string RemoveExtension(std::string_view path) { return GetPathWithoutExtension(path); }

std::string JoinPath(std::string_view folder, std::string_view name)
{
    if (folder.empty())
        return std::string(name);
    std::string out(folder);
    // folder is not empty here, so back() is valid; "/" + "a" gives "/a" with no doubled
    // separator.
    if (!IsSeparator(out.back()))
        out += '/';
    out += name;
    return out;
}

std::string ChangeExtension(std::string_view path, std::string_view ext)
{
    if (path.empty())
        return {};
    std::string out = GetPathWithoutExtension(path);
    // ext is given without its dot: "a/b.txt" with "csv" gives "a/b.csv".
    if (!ext.empty()) {
        out += '.';
        out += ext;
    }
    return out;
}

std::string AddExtensionIfMissing(std::string_view path, std::string_view ext)
{
    if (path.empty())
        return {};
    // An exact comparison: "a.TXT" with "txt" gives "a.TXT.txt".
    if (ext.empty() || GetExtensionWithoutDot(path) == ext)
        return std::string(path);
    std::string out(path);
    out += '.';
    out += ext;
    return out;
}

void GetBaseNameInPlace(char* path)
{
    if (path == nullptr)
        return;
    // The name without its extension is a piece of the path, never longer than it, so copying it
    // with its NUL stays inside the caller's buffer.
    const std::string name = GetFileNameWithoutExtension(path);
    std::memcpy(path, name.c_str(), name.size() + 1);
}

void GetExtensionInPlace(char* path)
{
    if (path == nullptr)
        return;
    const std::string name = GetFileNameOrEmpty(path);
    const std::size_t dot = name.rfind('.');
    // The extension with its dot is also a piece of the path, so the copy fits; it is empty when
    // the name has no dot.
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    std::memcpy(path, ext.c_str(), ext.size() + 1);
}

void RemoveExtensionInPlace(char* path)
{
    if (path == nullptr)
        return;
    const std::string_view view(path);
    const std::size_t start = NameStart(view);
    const std::size_t dot = view.rfind('.');
    // dot >= start keeps a dot in a folder name: "a.d/file" is left whole, "a.d/f.txt" ends as
    // "a.d/f".
    if (dot != std::string_view::npos && dot >= start)
        path[dot] = '\0';
}

std::string GetExePath()
{
    std::vector<char> buffer(4096);
    // readlink writes no NUL, so its length n is what marks the end.
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return {};
    return GetFullPath(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
}

std::string GetApplicationName() { return GetFileNameWithoutExtension(GetExePath()); }

std::string GetExeFolder() { return GetFolderOf(GetExePath()); }

std::string GetUserAppDataFolder()
{
    // Only absolute values count; an empty or relative setting falls through to the next source.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return JoinPath(home, ".config");
    passwd pw{};
    passwd* result = nullptr;
    std::vector<char> buffer(16384);
    // The password entry is asked only when neither variable gives an absolute folder.
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 &&
        result != nullptr && pw.pw_dir != nullptr && pw.pw_dir[0] == '/')
        return JoinPath(pw.pw_dir, ".config");
    return {};
}

std::string GetMakerAppDataFolder(std::string_view sub)
{
    const std::string user = GetUserAppDataFolder();
    // An unknown user folder gives the empty text, so no relative path is built from
    // MakerShortName.
    if (user.empty())
        return {};
    return JoinPath(JoinPath(user, MakerShortName), sub);
}

bool EnsureFolderExists(std::string_view folder)
{
    if (folder.empty())
        return false;
    const fs::path path{std::string(folder)};
    std::error_code ec;
    if (!fs::exists(path, ec))
        fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

bool SetCurrentFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    std::error_code ec;
    fs::current_path(folder, ec);
    return !ec;
}

ScopedCurrentFolder::ScopedCurrentFolder(const std::string& folder)
{
    std::error_code ec;
    // If the current folder cannot be read, before_ stays empty and the destructor leaves the
    // current folder alone.
    before_ = fs::current_path(ec);
    entered_ = SetCurrentFolder(folder);
}

ScopedCurrentFolder::~ScopedCurrentFolder()
{
    // Nothing is restored when the constructor did not enter the folder; a failure to go back is
    // ignored.
    if (!entered_ || before_.empty())
        return;
    std::error_code ec;
    fs::current_path(before_, ec);
}

std::string MakeSafeFileName(std::string_view name, std::string_view replacement)
{
    static const char* const kReserved[] = {
        "CON",  "PRN",  "AUX",  "CLOCK$", "NUL",  "COM0", "COM1", "COM2", "COM3",
        "COM4", "COM5", "COM6", "COM7",   "COM8", "COM9", "LPT0", "LPT1", "LPT2",
        "LPT3", "LPT4", "LPT5", "LPT6",   "LPT7", "LPT8", "LPT9"};
    std::string out(name);
    const std::string upper = UpperCaseAscii(name);
    for (const char* reserved : kReserved) {
        // The whole name is compared, so "con" becomes "_con_" but "con.txt" stays as it is.
        if (upper == reserved) {
            out = "_" + out + "_";
            break;
        }
    }
    // One pass for each forbidden character; replacement may be longer than one character, or
    // empty.
    for (const char bad : std::string_view("\\/:*?\"<>|")) {
        std::string replaced;
        replaced.reserve(out.size());
        for (const char c : out) {
            if (c == bad)
                replaced += replacement;
            else
                replaced += c;
        }
        out = std::move(replaced);
    }
    return out;
}

std::string GetNumberedFileName(std::string_view base, std::string_view ext, bool lastUsed)
{
    int n = 0;
    std::string candidate = NumberedCandidate(base, ext, n);
    // With run.00.txt and run.01.txt present, this stops at n = 2. The counter stops at 999999,
    // and that name is answered even when it exists.
    while (PathExists(candidate) && n < 999999)
        candidate = NumberedCandidate(base, ext, ++n);
    // lastUsed then gives run.01.txt. When even run.00.txt is free, both modes answer run.00.txt.
    if (lastUsed && n > 0)
        return NumberedCandidate(base, ext, n - 1);
    return candidate;
}

std::string StepFileNumber(std::string_view path, int step)
{
    if (path.empty())
        return {};
    // A name without a dot has no number to step.
    if (GetFileNameOrEmpty(path).find('.') == std::string::npos)
        return std::string(path);
    const std::string ext = GetExtensionWithoutDot(path);
    const std::string stem = GetPathWithoutExtension(path);
    const std::string numberText = GetExtensionWithoutDot(stem);
    // For "run.07.txt": ext "txt", stem "run.07", numberText "07", value 8. The sum is taken in 64
    // bits, so a large number plus step cannot wrap.
    const std::int64_t value = static_cast<std::int64_t>(GetTrailingNumber(numberText)) + step;
    if (value < 0 || value > INT32_MAX)
        return std::string(path);
    // The width keeps one or two digits as written; longer numbers are padded to three at least.
    // "07" gives width 2, so the result is "run.08.txt".
    const int width = numberText.size() == 1 ? 1 : numberText.size() == 2 ? 2 : 3;
    return GetPathWithoutExtension(stem) + FormatText(".%0*lld.", width, static_cast<long long>(value)) +
           ext;
}

std::string NextNumberedFileName(std::string_view path) { return StepFileNumber(path, +1); }

std::string PreviousNumberedFileName(std::string_view path) { return StepFileNumber(path, -1); }

std::int64_t GetFileSize(std::FILE* file)
{
    if (file == nullptr)
        return 0;
    // The position is saved and put back after seeking to the end, so the caller's reads go on
    // where they were.
    const off_t here = ::ftello(file);
    if (here < 0 || ::fseeko(file, 0, SEEK_END) != 0)
        return 0;
    const off_t size = ::ftello(file);
    ::fseeko(file, here, SEEK_SET);
    return size < 0 ? 0 : static_cast<std::int64_t>(size);
}

std::int64_t GetFileSize(const std::string& path)
{
    struct stat st {};
    // Only a regular file has a size here: a folder or a failed stat gives 0.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<std::int64_t>(st.st_size);
}

double GetFileDateTime(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0.0;
    // Nanoseconds are cut to whole milliseconds and added as a fraction of a day: 500000000 ns is
    // 500 ms, or 500 / 86400000 of a day.
    return UnixTimeToLocalDateTime(st.st_mtim.tv_sec) +
           static_cast<double>(st.st_mtim.tv_nsec / 1000000) / 86400000.0;
}

int CloseFileHandle(std::FILE** file)
{
    if (file == nullptr || *file == nullptr)
        return 0;
    const int result = std::fclose(*file);
    *file = nullptr;
    return result;
}

// errno is read at the call, so it has to come straight after the failing call.
std::string FileAccessReason(const std::string& path) { return FileAccessReason(path, errno); }

std::string FileAccessReason(const std::string& path, int error)
{
    struct stat st {};
    // The entry's type comes first, whatever error was given: a folder is named as such even when
    // the error number says something else.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a plain file";
    if (error == 0)
        return "the system gave no reason";
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);
}

std::string FileAccessErrorText(const std::string& path)
{
    // With no error number set there is no reason to give, only the path.
    if (errno <= 0)
        return "Unable to access file - " + path;
    return "File: " + path + " - " + FileAccessReason(path);
}

bool IsPlainFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int OpenPlainFileForReading(const char* path)
{
    // Without O_NONBLOCK, open() of a pipe waits for a writer; the type is known only
    // after the open, since the entry may change between a check and the open.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // close may change errno, so fstat's error is saved and put back.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        // The same numbers NotPlainError gives, so readers and writers report one wording.
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Blocking is restored so reads wait for data as usual; non-blocking was needed only for the
    // open.
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::FILE* OpenPlainFile(const std::string& path)
{
    const int fd = OpenPlainFileForReading(path.c_str());
    if (fd < 0)
        return nullptr;
    // On success the stream owns fd; on failure fd is closed here and fdopen's errno kept.
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

bool CanOpenPlainFile(const std::string& path)
{
    const int fd = OpenPlainFileForReading(path.c_str());
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

namespace {

// errno for an entry that is not a plain file: EISDIR for a folder, ENODEV for the rest.
int NotPlainError(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : ENODEV; }

// Whether nothing or a plain file stands at the path; errno says what else stands there.
bool NothingOrPlainFileAt(const char* path)
{
    struct stat st {};
    // A stat failure, such as a missing file, counts as nothing there; open then reports its own
    // error.
    if (::stat(path, &st) != 0 || S_ISREG(st.st_mode))
        return true;
    errno = NotPlainError(st);
    return false;
}

bool WriteAll(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop goes on from done; EINTR is retried.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing is given ENOSPC, so the caller still has a reason.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int OpenPlainFileForWriting(const char* path, bool append)
{
    // A writer's open() of a pipe waits for a reader, and a device may act on being
    // opened: an entry already there is looked at before it is opened, and the opened one
    // again (without waiting), since the entry may change in between.
    if (!NothingOrPlainFileAt(path))
        return -1;
    // No O_TRUNC: an entry that turns out not to be plain is not cut. The 0666 is reduced by the
    // process's mask.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : 0), 0666);
    if (fd < 0)
        return -1;
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        const int error = known ? NotPlainError(st) : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Truncation comes only after the type check.
    if (!append && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

std::FILE* OpenPlainFileToWrite(const std::string& path, bool append)
{
    const int fd = OpenPlainFileForWriting(path.c_str(), append);
    if (fd < 0)
        return nullptr;
    // fdopen does not truncate, so "wb" relies on the truncation already done.
    std::FILE* file = ::fdopen(fd, append ? "ab" : "wb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

bool WritePlainFile(const std::string& path, std::string_view bytes)
{
    const int fd = OpenPlainFileForWriting(path.c_str());
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, bytes);
    // The write's errno is saved before close can change it; close's own error is used only when
    // the writes went well.
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    errno = error;
    return ok;
}

bool ReadPlainFileStart(const std::string& path, std::size_t most, std::string& bytes)
{
    // bytes is cleared first. On a read error it holds what was read until then.
    bytes.clear();
    const int fd = OpenPlainFileForReading(path.c_str());
    if (fd < 0)
        return false;
    char chunk[65536];
    while (bytes.size() < most) {
        // Never more than most in all: with most = 10 and a 4-byte file, one read gives 4 and the
        // next gives 0, which answers true.
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, most - bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return n == 0;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool ReadPlainFile(const std::string& path, std::string& bytes)
{
    // With the largest size_t, the loop ends only at end of file or on an error.
    return ReadPlainFileStart(path, std::numeric_limits<std::size_t>::max(), bytes);
}

namespace {

// The name that finally holds a link's bytes: links followed one by one, a relative one
// from its own folder, so a link that points nowhere yet still names the file to make.
bool FollowLinks(std::string& path)
{
    // After 40 links the chain counts as a loop and ELOOP is given.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        // One byte more than lstat's size (255 when it reports 0), so a buffer that readlink fills
        // completely shows the target was cut.
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (static_cast<std::size_t>(n) >= buffer.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string target(buffer.data(), static_cast<std::size_t>(n));
        if (target.empty()) {
            errno = ENOENT;
            return false;
        }
        // A relative target is joined to the link's own folder, with no normalising: "/d/link" to
        // "../x" gives "/d/../x".
        path = target.front() == '/' ? target : (fs::path(path).parent_path() / target).string();
    }
    errno = ELOOP;
    return false;
}

// The process's file-creation mask, read once while the program starts, before any worker
// exists: reading it means setting it, and a file another thread made in between would
// take a mask of 0. Linux tells it without changing it.
mode_t ReadProcessUmask()
{
    // The "Umask:" line gives the mask in octal.
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask & 0777);
    }
    // Without the status line, the mask can only be read by setting it, so it is put straight
    // back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Set during static initialisation, before main starts any thread.
const mode_t ProcessUmask = ReadProcessUmask();

// Makes a rename in the folder durable: without it a crash can bring back the old file, or
// none. A file system that cannot sync a folder has nothing to make durable.
bool SyncFolder(const std::string& folder)
{
    // A target named without a folder lives in the current folder, ".".
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // These errors mean the file system cannot sync a folder; they count as success.
    if (rc != 0 && (error == EINVAL || error == ENOTSUP || error == EROFS))
        rc = 0;
    errno = error;
    return rc == 0;
}

}  // namespace

bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string* error)
{
    std::string target = path;
    int fd = -1;
    std::string temporary;
    // Each step answers false with errno; the reason is taken from it once, at the end.
    const bool placed = [&] {
        if (!FollowLinks(target) || !NothingOrPlainFileAt(target.c_str()))
            return false;
        const fs::path file(target);
        // The temporary sits in the target's folder, so the rename stays within one file system
        // and replaces the target in a single step.
        temporary = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
        // mkostemp replaces XXXXXX in temporary itself and opens the new file, which starts with
        // mode 0600; fchmod below sets the intended mode.
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            return false;
        // The new file takes the old one's permissions, or those a newly made file gets.
        struct stat st {};
        mode_t mode = 0;
        if (::stat(target.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            mode = 0666 & ~ProcessUmask;
        }
        return ::fchmod(fd, mode) == 0;
    }();
    // The bytes must reach the disk before the rename; otherwise a crash could leave the new name
    // pointing at an empty or partial file.
    bool ok = placed && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // errno is taken once here, before close, rename or the folder sync can overwrite it.
    int reason = errno;
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        reason = errno;
    }
    // After the rename the temporary name no longer exists, so a later sync failure must not
    // unlink anything.
    const bool renamed = ok;
    if (ok && !SyncFolder(fs::path(target).parent_path().string())) {
        ok = false;
        reason = errno;
    }
    if (!ok) {
        // fd >= 0 means mkostemp created the temporary, so there is a file to remove.
        if (fd >= 0 && !renamed)
            ::unlink(temporary.c_str());
        // FileAccessReason reads errno, so the saved reason is set first, and set again afterwards
        // because its stat may change errno.
        errno = reason;
        if (error != nullptr)
            *error = FileAccessReason(target);
        errno = reason;
    }
    return ok;
}

}  // namespace Utils
