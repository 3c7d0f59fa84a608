#pragma once
// Typed access to one INI file, with the system's conventions: texts that keep their
// blanks ("<<" ">>"), lists as a count key plus numbered keys, reals with a fixed number
// of decimals and "." as separator, ISO 8601 date-times, window placements as six keys.
//
// The whole file is held in memory: construction reads it (and, unless read-only, creates
// it when it is missing), destruction saves. A save writes only what this object changed,
// laid over the file as it is then, so two objects on one file never lose a change. Section
// and key names match without regard to ASCII case and keep their first spelling and
// order. Text in memory is UTF-8; a file keeps the encoding of its byte-order mark. A file
// without one is UTF-8 when its bytes are valid UTF-8 and hold more than ASCII (as editors
// on Linux save it), else Windows-1252 (written as UTF-8 with a mark when the text holds
// characters Windows-1252 cannot hold).
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/utils/Definitions.h"

namespace App {

enum class IniEncoding { Windows1252, Utf8, Utf8Bom, Utf16LeBom, Utf16BeBom };

class IniSettings {
public:
    // An empty path stands for GetDefaultPath(). A read-only object never creates,
    // rewrites or touches the file (nor its folder).
    explicit IniSettings(const std::string& path = std::string(), bool readOnly = false,
                         std::int32_t defaultListLength = 100);
    // A copy that starts empty and belongs to no file: nothing is read, saved or touched;
    // Bytes() gives what a save would write.
    struct Unattached {};
    explicit IniSettings(Unattached, std::int32_t defaultListLength = 100);
    virtual ~IniSettings();
    IniSettings(const IniSettings&) = delete;
    IniSettings& operator=(const IniSettings&) = delete;

    const std::string& FilePath() const { return filePath_; }
    // False once preparing or saving the file failed.
    bool IsValid() const { return isValid_; }
    bool ReadOnly() const { return readOnly_; }
    IniEncoding Encoding() const { return encoding_; }
    // The encoding the next save writes in (a save over a file that is there takes the
    // file's own again).
    void SetEncoding(IniEncoding encoding) { encoding_ = encoding; }
    // The encoding named by the byte-order mark at the start of the bytes, or of the plain
    // file at path; none without a mark (or a file that is not there or cannot be read).
    static std::optional<IniEncoding> ByteOrderMarkOf(std::string_view bytes);
    static std::optional<IniEncoding> ByteOrderMarkOfFile(const std::string& path);
    // Why the last save or load failed; empty when it did not.
    const std::string& LastError() const { return lastError_; }

    // Reads the file again, lays the keys this object changed since its last save over it
    // (a missing file gets the whole copy), writes that to a temporary file beside the file
    // and renames it over the file, so a failed save leaves the old file intact. True
    // without writing when nothing changed; false (and not valid) when the save failed or
    // the object is read-only or holds no data.
    bool Save();

    // Default location of the application's own INI file: the per-user folder of the
    // application (created when missing); the program's folder only when there is no
    // per-user folder at all.
    static std::string GetDefaultFolder();
    static std::string GetDefaultFileName();
    static std::string GetDefaultPath();
    // The choice behind GetDefaultFolder, for given folders.
    static std::string ChooseDefaultFolder(const std::string& userFolder,
                                           const std::string& programFolder,
                                           const std::string& fileName);

    // Sections and keys.
    bool SectionExists(std::string_view section) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(std::string_view section) const;  // key names
    void EraseSection(std::string_view section);
    // True when the key exists, or its list's first element key + "_0" does.
    bool ValueExists(std::string_view section, std::string_view key) const;
    void DeleteKey(std::string_view section, std::string_view key);

    // Texts. A line break inside a value is written as a blank: it would end the line.
    void WriteString(std::string_view section, std::string_view key, std::string_view value,
                     bool quote = false);
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue, bool unquote = false) const;
    // Copies at most size - 1 bytes (never a partial character) and terminates.
    void ReadString(std::string_view section, std::string_view key, const char* defaultValue,
                    char* buffer, std::size_t size, bool unquote = false) const;

    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    // Decimal or "0x" hexadecimal; the default for anything else.
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t defaultValue) const;
    void WriteShort(std::string_view section, std::string_view key, std::int16_t value);
    std::int16_t ReadShort(std::string_view section, std::string_view key,
                           std::int16_t defaultValue) const;

    // Exactly `decimals` decimals, rounded half away from zero.
    void WriteFloat(std::string_view section, std::string_view key, float value, int decimals);
    // The default when missing, empty or not a number.
    float ReadFloat(std::string_view section, std::string_view key, float defaultValue) const;
    void WriteDouble(std::string_view section, std::string_view key, double value, int decimals);
    // The default when missing or empty; 0.0 when not a number.
    double ReadDouble(std::string_view section, std::string_view key, double defaultValue) const;

    void WriteBool(std::string_view section, std::string_view key, bool value);
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // "yyyy-mm-ddThh:nn:ss.zzzZ" from the value's own fields, no time-zone conversion.
    void WriteDateTime(std::string_view section, std::string_view key, double value);
    // ISO 8601 to UTC; the default when missing, empty or not convertible.
    double ReadDateTime(std::string_view section, std::string_view key, double defaultValue) const;

    // Lists: key + "_Count" and key + "_0", key + "_1", ...
    static std::string GetCountKey(std::string_view key);
    void WriteStringList(std::string_view section, std::string_view key,
                         const std::vector<std::string>& list);
    std::vector<std::string> ReadStringList(std::string_view section, std::string_view key) const;
    void WriteIntegerList(std::string_view section, std::string_view key,
                          const std::vector<std::int32_t>& list);
    std::vector<std::int32_t> ReadIntegerList(std::string_view section, std::string_view key) const;
    // Removes element keys 0 .. max(DefaultListLength, count) - 1; the count key stays.
    void DeleteList(std::string_view section, std::string_view key);

    void WriteWindowPlacement(std::string_view section, std::string_view prefix,
                              const win_parms_struct& placement);
    win_parms_struct ReadWindowPlacement(std::string_view section, std::string_view prefix,
                                         const win_parms_struct& defaults) const;

    // The file content as it would be saved (UTF-8, CR LF).
    std::string ToText() const;
    // The same in the file's encoding, as Save writes it (Windows-1252 that cannot hold a
    // character turns to UTF-8 with a byte-order mark).
    std::string Bytes();

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::list<Entry> entries;
        std::unordered_map<std::string, std::list<Entry>::iterator> index;  // by folded key
    };

    const Section* FindSection(std::string_view section) const;
    Section* FindSection(std::string_view section);
    Section& AddSection(std::string_view section);
    // One change since the last save, replayed over the file's current content.
    struct Change {
        enum Kind { Set, Delete, Erase } kind;
        std::string section;
        std::string key;
        std::string value;  // as stored
    };
    // The changes without their record; each answers whether anything changed.
    bool SetStored(std::string_view section, std::string_view key, std::string value);
    bool RemoveKey(std::string_view section, std::string_view key);
    bool RemoveSection(std::string_view section);
    void Apply(const Change& change);
    const std::string* FindValue(std::string_view section, std::string_view key) const;
    bool KeyExists(std::string_view section, std::string_view key) const;
    // Indexes below bound of the list's element keys the section holds, ascending.
    std::vector<std::int32_t> ListIndexes(std::string_view section, std::string_view key, std::int32_t bound) const;
    void Parse(const std::string& utf8Text);
    bool Load();

    std::string filePath_;
    bool isValid_ = true;
    bool readOnly_ = false;
    bool hasData_ = false;
    bool modifiedSinceSave_ = false;
    std::int32_t defaultListLength_ = 100;
    IniEncoding encoding_ = IniEncoding::Windows1252;
    std::string lastError_;
    std::vector<Change> changes_;
    std::list<Section> sections_;
    std::unordered_map<std::string, std::list<Section>::iterator> sectionIndex_;
};

}  // namespace App
