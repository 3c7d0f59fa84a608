/*
 * Builds the inputs the observation readers take: shot and preplot records, file formats,
 * fixed-width SPS records, and a Context that owns every list the read context is built from. A
 * test fills sources, adds data files with AddFile and then runs a reader on context, after which
 * it inspects transponders, the messages and the recorded boxes. AddFile writes each file into the
 * Context's own temp folder and appends its format, so a file's format index always names the
 * format it was added with.
 */
#pragma once
// A reading context over small lists and data files written into a temp folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "import/Fbfiles.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace ObsReaderTest {

// The tests pass a time of 33693, which is 09:21:33 in seconds (9·3600 + 21·60 + 33), the time
// their records carry.
inline source_struct Shot(double line, double point, int day, double time, double e = 0.0, double n = 0.0, int index = 1)
{
    source_struct s;
    s.linenum = line;
    s.num = point;
    s.sps_index = index;
    s.day = day;
    s.time = time;
    s.E = e;
    s.N = n;
    return s;
}

inline receiver_struct Preplot(double line, double point, int index = 1, double offset = NullDoubleValue)
{
    receiver_struct r;
    r.linenum = line;
    r.num = point;
    r.sps_index = index;
    r.offset = offset;
    return r;
}

inline fbformat_struct Format(int preset, const std::string& text, int fieldType = 0, const std::string& delimiter = "",
                              bool merge = false, int skipLines = 0)
{
    fbformat_struct f;
    f.Fileformat = preset;
    f.Format = text;
    f.Fieldtype = fieldType;
    f.Delimiter = delimiter;
    f.Ignoreconsecdelim = merge;
    f.SkipLines = skipLines;
    return f;
}

// The fixed-width record of the SPS V2.1 preset
// "SSSSSSSSSS ssssssssss ddd hhhhhhhh RRRRRRRRRR rrrrrrrrrr n T xxxxxxx".
inline std::string SpsV21Record(double sline, double spoint, int day, const std::string& time, double rline,
                                double rpoint, int index, char type, const std::string& value)
{
    // The widths add up to 68 characters, so 128 bytes holds a record; for example a line of 1001
    // prints as "   1001.00".
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%10.2f %10.2f %3d %8s %10.2f %10.2f %1d %c %7s", sline, spoint, day,
                  time.c_str(), rline, rpoint, index, type, value.c_str());
    return buffer;
}

inline const char* SpsV21Format = "SSSSSSSSSS ssssssssss ddd hhhhhhhh RRRRRRRRRR rrrrrrrrrr n T xxxxxxx";

class Context {
public:
    Context() : context(project, files, sources, preplot, transponders) {}

    // Writes a data file and lists it with the format (appended to the project's list).
    file_attributes_struct& AddFile(const std::string& name, const std::string& text, const fbformat_struct& format)
    {
        TestSupport::WriteFile(dir / name, text);
        project.Fb_Formats.push_back(format);
        file_attributes_struct file((dir / name).string());
        // Ids start at 11: the first file gets 11 and the second 12, since the size is taken
        // before the push.
        file.id = static_cast<int>(files.size()) + 11;
        file.type = 2;
        // Status 2 is what the reader tests expect on a file that was not read, and 4 on one that
        // was.
        file.status = 2;
        file.fb_format_idx = static_cast<int>(project.Fb_Formats.size()) - 1;
        files.push_back(file);
        // The reference points into files and is valid only until the next push; the tests copy
        // it.
        return files.back();
    }

    const receiver_struct* Transponder(double line, double point, int index = 1) const
    {
        // Lines, points and index must match exactly; nullptr when no transponder does.
        for (const receiver_struct& t : transponders)
            if (t.linenum == line && t.num == point && t.sps_index == index) return &t;
        return nullptr;
    }

    std::vector<std::string> BoxTexts() const { return boxes.Texts(); }
    bool MessagesContain(const std::string& part) const
    {
        return std::any_of(context.parms.messages.begin(), context.parms.messages.end(),
                           [&](const std::string& m) { return m.find(part) != std::string::npos; });
    }

    TestSupport::TempDir dir;
    TestSupport::ScopedRecordingMessageService boxes;
    tessor_parms_struct project;
    std::vector<file_attributes_struct> files;
    std::vector<source_struct> sources;
    std::vector<receiver_struct> preplot;
    std::vector<receiver_struct> transponders;
    // Declared last, so the project and the lists it is constructed from already exist when it is
    // built.
    fb_read_context_struct context;
};

}  // namespace ObsReaderTest
