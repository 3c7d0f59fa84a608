// Project files as other tools write them, run from the project file without windows: one a
// script wrote with only the sections that decide the reading, and one an editor saved as
// UTF-8 without a byte-order mark naming a file beyond ASCII.
#include "Surveygen.h"
#include "runner/Runproject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Testutils.h"

namespace {

using namespace SurveyGen;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

// The SPS files a run wrote, by name.
std::vector<std::pair<std::string, std::string>> SpsFilesOf(const run_report_struct& report)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& file : report.spsFiles)
        files.emplace_back(fs::path(file).filename().string(), ReadFile(file));
    std::sort(files.begin(), files.end());
    return files;
}

// The text without the lines that begin with any of the prefixes, nor the headers of the
// sections named.
std::string Without(const std::string& text, const std::vector<std::string>& prefixes,
                    const std::vector<std::string>& sections)
{
    std::string kept;
    bool skipping = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        start = end;
        if (line.starts_with("["))
            skipping = std::find_if(sections.begin(), sections.end(), [&line](const std::string& s) {
                           return line.starts_with("[" + s + "]");
                       }) != sections.end();
        const bool dropped = std::any_of(prefixes.begin(), prefixes.end(),
                                         [&line](const std::string& p) { return line.find(p) != std::string::npos; });
        if (!skipping && !dropped)
            kept += line;
    }
    return kept;
}

struct Generated {
    TempDir dir;
    Survey survey;
    written_survey_struct written;
    run_report_struct fresh;

    static survey_spec_struct Spec()
    {
        survey_spec_struct spec;
        spec.receiverLines = 2;
        spec.receiversPerLine = 3;
        spec.observationsPerReceiver = 12;
        return spec;
    }

    Generated() : survey(Spec())
    {
        written = WriteSurveyProject(survey, dir.Path());
        run_options_struct options;
        options.workFolder = dir / "Run-saved";
        fresh = RunProject(written.projectFile, options);
    }

    run_report_struct Run(const std::string& name)
    {
        run_options_struct options;
        options.workFolder = dir / ("Run-" + name);
        return RunProject(written.projectFile, options);
    }
};

TEST(ProjectFileRead, AProjectWrittenByAScriptRunsWithDefaultsForWhatItLeavesOut)
{
    Generated g;
    ASSERT_TRUE(g.fresh.ok) << g.fresh.error;
    // Version 6.10, without the window and time-lapse settings and the formats' aux names.
    for (const fs::path& file : {g.written.projectFile, g.written.rmdFile})
        WriteFile(file, Without(ReadFile(file), {"_Aux1_Name=", "_Aux2_Name="}, {"FORM_SETTINGS", "AUTOINDEX_SETTINGS"}));
    ASSERT_EQ(ReadFile(g.written.projectFile).find("[FORM_SETTINGS]"), std::string::npos);

    const run_report_struct run = g.Run("script");
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(SpsFilesOf(run), SpsFilesOf(g.fresh));
    // Said once per file, naming what was left out.
    const auto said = std::count_if(run.messages.begin(), run.messages.end(), [](const std::string& m) {
        return m.find("lacks [FORM_SETTINGS], [AUTOINDEX_SETTINGS]") != std::string::npos &&
               m.find("0_Aux1_Name") != std::string::npos && m.find("take their defaults") != std::string::npos;
    });
    EXPECT_EQ(said, 2);

    // Cut in its last line, the same file is refused and nothing is run.
    const std::string whole = ReadFile(g.written.projectFile);
    WriteFile(g.written.projectFile, whole.substr(0, whole.find_last_not_of("\r\n") - 2));
    const run_report_struct cut = g.Run("cut");
    EXPECT_FALSE(cut.ok);
    EXPECT_NE(cut.error.find("its last line has no line end; the file may have been cut short"), std::string::npos)
        << cut.error;
}

TEST(ProjectFileRead, AUtf8ProjectFileWithoutAMarkFindsAFileNamedBeyondAscii)
{
    Generated g;
    ASSERT_TRUE(g.fresh.ok) << g.fresh.error;
    const std::string oldName = g.written.sourceFile.filename().string();
    const std::string newName = "S\xC3\xBCrvey " + oldName;
    fs::rename(g.written.sourceFile, g.written.sourceFile.parent_path() / newName);
    for (const fs::path& file : {g.written.projectFile, g.written.rmdFile}) {
        std::string text = ReadFile(file);
        const std::size_t at = text.find("=" + oldName + "\r\n");
        ASSERT_NE(at, std::string::npos) << file;
        text.replace(at + 1, oldName.size(), newName);
        WriteFile(file, text);
    }

    const run_report_struct run = g.Run("utf8");
    ASSERT_TRUE(run.ok) << run.error;
    for (const std::string& message : run.messages)
        EXPECT_EQ(message.find("not found"), std::string::npos) << message;
    EXPECT_EQ(SpsFilesOf(run), SpsFilesOf(g.fresh));
}

}  // namespace
