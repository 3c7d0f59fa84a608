// Every writer of the program, handed a name where a named pipe stands: a writer's open()
// of a pipe waits for a reader, so a writer that took it would hold the window (or the
// run) until something read it. Each refuses it at once, by name where it tells the
// person, moves no byte through it and leaves it as it is. A missing file is made.
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "framework/app/Istreamsource.h"
#include "framework/gui/Graphicsutils.h"
#include "framework/gui/Textfiles.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "network/Obslist.h"
#include "output/Outputreport.h"
#include "plot/DataTableForm.h"
#include "support/Pipereadend.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace {

namespace fs = std::filesystem;

std::string Joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& text : texts)
        all += text + "\n";
    return all;
}

// What a core writer that answers only true or false tells its caller, who names the file.
std::string ReasonOf(bool written, const fs::path& path)
{
    return written ? std::string() : Utils::FileAccessReason(path.string());
}

struct PipeWriter {
    const char* name;
    const char* fileName;  // the pipe stands where this file is written
    // Writes over the pipe in the file's place; answers what the person (or, for a writer
    // that answers only true or false, its caller) was told: empty when it wrote.
    std::function<std::string(const fs::path& path)> write;
    bool namesIt;  // the answer names the pipe; otherwise the caller names it
};

const std::vector<PipeWriter>& PipeWriters()
{
    static const std::vector<PipeWriter> writers{
        {"TheOpener", "out.txt",
         [](const fs::path& path) {
             std::FILE* file = Utils::OpenPlainFileToWrite(path.string());
             if (file != nullptr) {
                 std::fputs("text\r\n", file);
                 std::fclose(file);
             }
             return ReasonOf(file != nullptr, path);
         },
         false},
        {"TheWholeFileWriter", "out.txt",
         [](const fs::path& path) { return ReasonOf(Utils::WritePlainFile(path.string(), "text\r\n"), path); },
         false},
        {"TheReplacingWriter", "Survey.sps",
         [](const fs::path& path) {
             return ReasonOf(Utils::WriteFileReplacing(path.string(), "text\r\n"), path);
         },
         false},
        {"TheLinesWriter", "tla.txt",
         [](const fs::path& path) { return ReasonOf(Utils::WriteLinesToFile(path, {"a", "b"}, false), path); },
         false},
        {"TheLinesAppender", "tla.txt",
         [](const fs::path& path) { return ReasonOf(Utils::WriteLinesToFile(path, {"a", "b"}, true), path); },
         false},
        {"TheSourceCopy", "copy.txt",
         [](const fs::path& path) {
             const fs::path from = path.parent_path() / "from.txt";
             TestSupport::WriteFile(from, "one\ntwo\n");
             const auto source = App::CreateStreamSource(from.string());
             EXPECT_TRUE(source && source->IsOpen());
             return ReasonOf(source && source->SaveToFile(path), path);
         },
         false},
        {"TheComputeReport", "Survey.rep",
         [](const fs::path& path) {
             TestSupport::ScopedRecordingMessageService boxes;
             tessor_parms_struct parms;
             std::vector<comparmset_struct> compSets(1);
             std::vector<rejparmset_struct> rejSets(1);
             std::vector<receiver_struct> receivers;
             WriteComputeReport(path, parms, compSets, rejSets, receivers, [] { return 45000.0; });
             return Joined(boxes.Texts());
         },
         true},
        {"ThePlotTable", "table.csv",
         [](const fs::path& path) {
             const DataTable::Cells cells{{"Point", "E"}, {"1", "2.0"}};
             return ReasonOf(DataTable::SaveToFile(cells, ',', path.string()), path);
         },
         false},
        {"TheObservationList", "list.csv",
         [](const fs::path& path) {
             const std::vector<std::string> row{"1", "2"};
             return ReasonOf(ObsList::WriteCsv(path.string(), {"A", "B"}, {&row}), path);
         },
         false},
        {"TheTextWindows", "notes.txt",
         [](const fs::path& path) {
             std::string error;
             const bool written = Gui::WriteTextFile(path.string(), QStringLiteral("kept"), error);
             EXPECT_EQ(written, error.empty());
             return error;
         },
         false},
        {"TheBitmaps", "plot.bmp",
         [](const fs::path& path) {
             QImage image(4, 4, QImage::Format_RGB32);
             image.fill(Qt::white);
             errno = 0;
             return ReasonOf(Gui::SaveBitmapFile(image, path.string()), path);
         },
         false},
    };
    return writers;
}

class NotPlainWriters : public ::testing::TestWithParam<std::size_t> {
protected:
    const PipeWriter& Writer() const { return PipeWriters()[GetParam()]; }
    TestSupport::TempDir dir;
};

TEST_P(NotPlainWriters, APipeIsRefusedAtOnceAndNothingGoesThroughIt)
{
    const fs::path pipe = dir / Writer().fileName;
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    std::string said;
    std::size_t moved = 0;
    bool waited = false;
    {
        TestSupport::PipeReadEnd reader(pipe);
        ASSERT_TRUE(reader.IsOpen());
        said = Writer().write(pipe);
        moved = reader.Stop();
        waited = reader.LetGo();
    }
    EXPECT_FALSE(waited) << "the writer waited on the pipe";
    EXPECT_EQ(moved, 0u) << "bytes went through the pipe";
    if (Writer().namesIt) {
        EXPECT_NE(said.find(pipe.string()), std::string::npos) << said;
    }
    EXPECT_NE(said.find("not a plain file"), std::string::npos) << said;
    struct stat st {};
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";
}

// The file the writer makes where nothing stood.
TEST_P(NotPlainWriters, AMissingFileIsMade)
{
    const fs::path path = dir / Writer().fileName;
    EXPECT_EQ(Writer().write(path), "");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_GT(st.st_size, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, NotPlainWriters, ::testing::Range<std::size_t>(0, PipeWriters().size()),
                         [](const auto& info) { return std::string(PipeWriters()[info.param].name); });

}  // namespace
