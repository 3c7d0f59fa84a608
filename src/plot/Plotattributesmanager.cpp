/*
 * Reads and writes the binary plot-attribute file as a run of entries. Each entry holds a 64-byte
 * zero-padded name, nine 32-bit little-endian values, one zero word, and then the selected-series
 * and overlay indices. ReadFile and WriteFile convert between that file and an AttributeMap keyed
 * by the text after a plot name's first blank. Load matches each plot of the window to a map
 * entry, filters its indices and mirrors its overlays into data_->Overlays. Save copies those
 * overlays back, merges the current plots into what the file already holds and rewrites the file.
 * Both first limit the plot count with UsablePlotCount, so Plots, PlotNames and Overlays can be
 * indexed.
 */
#include "plot/Plotattributesmanager.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "framework/app/Messageservice.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"

namespace fs = std::filesystem;

namespace {

// Bytes of an entry before its index lists: 64 for the name, 36 for nine 32-bit values, and 4 for
// a word written as zero and never read.
constexpr std::size_t HeadSize = 104;

std::u16string ToUtf16(const std::string& utf8)
{
    // The bytes are taken as little-endian pairs, and an odd last byte, if any, is dropped by the
    // halving below.
    const std::string bytes = Utils::Utf8ToUtf16(utf8, false);
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return units;
}

std::int32_t GetInt(const unsigned char* p)
{
    // Four bytes lowest first, reinterpreted as signed, so the bytes FF FF FF FF give -1.
    const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                            (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(v);
}

float GetFloat(const unsigned char* p)
{
    // The stored bit pattern becomes the float unchanged; memcpy copies the bits without a
    // type-punning cast.
    const std::uint32_t v = static_cast<std::uint32_t>(GetInt(p));
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

void PutInt(std::string& out, std::int32_t value)
{
    // Appends the four bytes lowest first, the inverse of GetInt.
    const auto v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void PutFloat(std::string& out, float value)
{
    std::uint32_t v;
    std::memcpy(&v, &value, sizeof v);
    PutInt(out, static_cast<std::int32_t>(v));
}

// Takes over what an entry of the file (or of a plot) carries into another record.
void CopyStoredValues(single_plot_attribute_struct& target, const single_plot_attribute_struct& source)
{
    target.SelectedSeries = source.SelectedSeries;
    target.OverlayPlots = source.OverlayPlots;
    target.ScaleBy = source.ScaleBy;
    target.ScaleMin = source.ScaleMin;
    target.ScaleMax = source.ScaleMax;
    target.MeanRange = source.MeanRange;
    target.NominalRange = source.NominalRange;
    target.Reserved1 = source.Reserved1;
    target.SelectedCount = source.SelectedCount;
    target.OverlayCount = source.OverlayCount;
    target.Reserved2 = source.Reserved2;
}

}  // namespace

bool PlotAttributesManager::KeyLess::operator()(const std::string& a, const std::string& b) const
{
    // Both keys are converted on every comparison, so the map order, and with it the order
    // WriteFile writes entries in, follows 16-bit code units.
    return ToUtf16(a) < ToUtf16(b);
}

std::string PlotAttributesManager::PlotKey(const std::string& plotName)
{
    std::string left, right;
    // For "3 Flow rate" the key is "Flow rate", so two names that differ only before the first
    // blank share one entry.
    Utils::SplitAtFirst(plotName, left, right, ' ', true);
    return Utils::TrimText(right);
}

void PlotAttributesManager::SetEntryName(char (&name)[64], const std::string& key)
{
    std::string ansi;
    Utils::Utf8ToCp1252(key, ansi);
    std::memset(name, 0, sizeof name);
    // Byte 63 is never copied over, so the name always ends in a zero byte that ReadFile's strnlen
    // stops at; a 70-byte converted key keeps its first 63 bytes.
    std::memcpy(name, ansi.data(), std::min<std::size_t>(ansi.size(), sizeof name - 1));
}

void PlotAttributesManager::SetDefaults(std::int32_t plot, std::int32_t seriesCount)
{
    // Callers pass an index below UsablePlotCount; the record itself is not checked. Only series 0
    // is selected, and ScaleBy takes the series count.
    single_plot_parms_struct& record = data_->Plots[static_cast<std::size_t>(plot)];
    single_plot_attribute_struct& a = record.Attributes;
    a.ScaleMin = 0.0f;
    a.ScaleMax = 1000.0f;
    a.MeanRange = 10.0f;
    a.NominalRange = 10.0f;
    a.SelectedSeries.assign(1, 0);
    a.ScaleBy = seriesCount;
    record.ReferenceSeries = 0;
}

bool PlotAttributesManager::ReadFile(const std::string& path, AttributeMap& map, bool* damaged)
{
    std::error_code ec;
    // An empty path or a missing file returns false and leaves the map untouched; the error_code
    // form of exists does not throw.
    if (path.empty() || !fs::exists(fs::path(path), ec))
        return false;
    // A pipe in the file's place would hold the window until something wrote to it.
    std::string bytes;
    if (!Utils::ReadPlainFile(path, bytes))
        return false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t pos = 0;
    // Entries are read back to back; an empty file returns true with no entries added.
    while (pos < size) {
        // A tail shorter than a head cannot start an entry. It is reported through damaged, and
        // the entries before it stay in the map.
        if (size - pos < HeadSize) {
            if (damaged)
                *damaged = true;
            break;
        }
        const unsigned char* head = data + pos;
        single_plot_attribute_struct a;
        a.ScaleBy = GetInt(head + 64);
        a.ScaleMin = GetFloat(head + 68);
        a.ScaleMax = GetFloat(head + 72);
        a.MeanRange = GetFloat(head + 76);
        a.NominalRange = GetFloat(head + 80);
        a.Reserved1 = GetInt(head + 84);
        a.SelectedCount = GetInt(head + 88);
        a.OverlayCount = GetInt(head + 92);
        a.Reserved2 = GetInt(head + 96);
        // Values beyond the limits are skipped, never taken for the next head.
        const std::size_t storedSelected = static_cast<std::size_t>(std::max(a.SelectedCount, 0));
        const std::size_t storedOverlays = static_cast<std::size_t>(std::max(a.OverlayCount, 0));
        // The step to the next entry uses the counts as stored, before ClampAttributeCounts may
        // lower them, and a negative stored count counts as zero. With counts 2 and 1 the entry
        // spans 104 + 4 * 3 = 116 bytes.
        ClampAttributeCounts(a);
        const std::size_t entrySize = HeadSize + 4 * (storedSelected + storedOverlays);
        if (size - pos < entrySize) {
            if (damaged)
                *damaged = true;
            break;
        }
        const unsigned char* values = head + HeadSize;
        // Only the first SelectedCount values, as clamped, are kept; the rest are stepped over.
        for (std::size_t k = 0; k < storedSelected; ++k)
            if (k < static_cast<std::size_t>(std::max(a.SelectedCount, 0)))
                a.SelectedSeries.push_back(GetInt(values + 4 * k));
        values += 4 * storedSelected;
        for (std::size_t k = 0; k < storedOverlays; ++k)
            if (k < static_cast<std::size_t>(std::max(a.OverlayCount, 0)))
                a.OverlayPlots.push_back(GetInt(values + 4 * k));
        const auto* name = reinterpret_cast<const char*>(head);
        // The name ends at its first zero byte, or after all 64 bytes if it has none.
        const std::string key = Utils::Cp1252ToUtf8(std::string_view(name, strnlen(name, 64)));
        // A later entry with the same name replaces the values of the earlier one; map entries
        // under other names stay.
        CopyStoredValues(map[key], a);
        pos += entrySize;
    }
    return true;
}

bool PlotAttributesManager::WriteFile(const std::string& path, const AttributeMap& map)
{
    if (path.empty())
        return false;
    std::string out;
    for (const auto& [key, stored] : map) {
        single_plot_attribute_map_struct entry;
        entry.Attributes = stored;
        single_plot_attribute_struct& a = entry.Attributes;
        // Counts are recomputed and clamped on a copy, so the given map is not changed. The loops
        // below then write exactly SelectedCount and OverlayCount values, the same numbers
        // ReadFile later steps by.
        UpdateAttributeCounts(a);
        ClampAttributeCounts(a);
        SetEntryName(entry.Name, key);
        out.append(entry.Name, sizeof entry.Name);
        PutInt(out, a.ScaleBy);
        PutFloat(out, a.ScaleMin);
        PutFloat(out, a.ScaleMax);
        PutFloat(out, a.MeanRange);
        PutFloat(out, a.NominalRange);
        PutInt(out, a.Reserved1);
        PutInt(out, a.SelectedCount);
        PutInt(out, a.OverlayCount);
        PutInt(out, a.Reserved2);
        // Fills bytes 100 to 103 of the head.
        PutInt(out, 0);
        for (std::int32_t k = 0; k < a.SelectedCount; ++k)
            PutInt(out, a.SelectedSeries[static_cast<std::size_t>(k)]);
        for (std::int32_t k = 0; k < a.OverlayCount; ++k)
            PutInt(out, a.OverlayPlots[static_cast<std::size_t>(k)]);
    }
    // The whole file is rebuilt from the map; an empty map gives zero bytes to write.
    return Utils::WriteFileReplacing(path, out);
}

std::int32_t PlotAttributesManager::UsablePlotCount(std::int32_t plotCount) const
{
    // Asked for 12 plots with 10 records and 8 names, 8 are usable; a negative count gives 0.
    const std::size_t limit = std::min(data_->Plots.size(), data_->PlotNames.size());
    const std::int32_t usable = std::clamp<std::int32_t>(plotCount, 0, static_cast<std::int32_t>(limit));
    // Overlays only grows, so Load and Save can index it for every usable plot.
    if (data_->Overlays.size() < static_cast<std::size_t>(usable))
        data_->Overlays.resize(static_cast<std::size_t>(usable));
    return usable;
}

bool PlotAttributesManager::Load(const std::string& path, std::int32_t plotCount, std::int32_t seriesCount)
{
    plotCount = UsablePlotCount(plotCount);
    std::error_code ec;
    if (path.empty() || !fs::exists(fs::path(path), ec)) {
        // Without a file, every usable plot gets defaults and the result is false.
        for (std::int32_t i = 0; i < plotCount; ++i)
            SetDefaults(i, seriesCount);
        return false;
    }
    AttributeMap map;
    bool damaged = false;
    if (!ReadFile(path, map, &damaged))
        return false;
    // The warning comes once for the file, and the complete entries before the cut are still
    // applied.
    if (damaged)
        App::ShowWarningMessage("The plot attribute file " + path +
                                " ends inside an entry; that entry was skipped.");
    for (std::int32_t i = 0; i < plotCount; ++i) {
        const auto found = map.find(PlotKey(data_->PlotNames[static_cast<std::size_t>(i)]));
        if (found == map.end()) {
            // A plot whose key is not in the file gets defaults.
            SetDefaults(i, seriesCount);
            continue;
        }
        single_plot_attribute_struct& a = data_->Plots[static_cast<std::size_t>(i)].Attributes;
        CopyStoredValues(a, found->second);
        // Stored indices from another plot set must never index this window's series or plots.
        std::erase_if(a.SelectedSeries, [&](std::int32_t s) { return s < 0 || s >= seriesCount; });
        // Overlays keep only indices of this window's plots, each once, in first-seen order: with
        // 5 plots, [2, 2, -1, 9, 0] becomes [2, 0].
        std::vector<std::int32_t> overlays;
        for (const std::int32_t p : a.OverlayPlots)
            if (p >= 0 && p < plotCount && std::find(overlays.begin(), overlays.end(), p) == overlays.end())
                overlays.push_back(p);
        a.OverlayPlots = overlays;
        // The filtered list is mirrored into Overlays, which Save reads back.
        data_->Overlays[static_cast<std::size_t>(i)] = a.OverlayPlots;
    }
    return true;
}

void PlotAttributesManager::Save(const std::string& path, std::int32_t plotCount)
{
    if (path.empty())
        return;
    plotCount = UsablePlotCount(plotCount);
    AttributeMap map;
    // Existing entries are read first so plots of other windows keep theirs. A missing or
    // unreadable file leaves the map empty, and a cut-off tail is lost when the file is rewritten.
    ReadFile(path, map);
    for (std::int32_t i = 0; i < plotCount; ++i) {
        single_plot_attribute_struct& a = data_->Plots[static_cast<std::size_t>(i)].Attributes;
        // Overlays holds the live overlay list, so it goes into the record before the record goes
        // into the map.
        a.OverlayPlots = data_->Overlays[static_cast<std::size_t>(i)];
        // When two plots share a key, the later plot's values are the ones stored.
        CopyStoredValues(map[PlotKey(data_->PlotNames[static_cast<std::size_t>(i)])], a);
    }
    // The result of the write is not checked.
    WriteFile(path, map);
}
