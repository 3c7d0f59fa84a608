#pragma once
// Carries each plot's display attributes from one multiplot window to the next through
// the binary plot-attribute file, keyed by the part of the plot name after its first blank.
#include <cstdint>
#include <map>
#include <string>

#include "plot/Multiplotdefinitions.h"

class PlotAttributesManager {
public:
    // Keys ordered by their UTF-16 code units (case-sensitive, no locale).
    struct KeyLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using AttributeMap = std::map<std::string, single_plot_attribute_struct, KeyLess>;

    explicit PlotAttributesManager(MultiplotData* data) : data_(data) {}

    // True when the file was read. A damaged file gives one warning naming it.
    bool Load(const std::string& path, std::int32_t plotCount, std::int32_t seriesCount);
    // Silent: a file that cannot be written is left as it was.
    void Save(const std::string& path, std::int32_t plotCount);

    // Adds or replaces one map entry per whole file entry; damaged is set when the end of
    // the file cut an entry short (that entry is dropped).
    static bool ReadFile(const std::string& path, AttributeMap& map, bool* damaged = nullptr);
    static bool WriteFile(const std::string& path, const AttributeMap& map);
    void SetDefaults(std::int32_t plot, std::int32_t seriesCount);
    static std::string PlotKey(const std::string& plotName);
    // The key in Windows-1252, cut after 63 bytes, zero-filled.
    static void SetEntryName(char (&name)[64], const std::string& key);

private:
    // The plot count limited to the records the data holds.
    std::int32_t UsablePlotCount(std::int32_t plotCount) const;

    MultiplotData* data_;
};
