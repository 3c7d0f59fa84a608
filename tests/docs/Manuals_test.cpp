// The documents of the main window's Help menu exist and are PDF files with pages. This
// program is built into the program's own folder, so its Help menu resolves the documents
// exactly as the program's does; each entry is clicked and the file it opens is read.
#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/Inisettings.h"
#include "framework/gui/Controlutils.h"
#include "framework/utils/Versioninfo.h"
#include "shell/Fbmainform.h"
#include "shell/Sessionwait.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace fs = std::filesystem;

namespace {

// Takes the files the desktop would open, so no PDF reader starts.
class FileCatcher : public QObject {
    Q_OBJECT
public:
    FileCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~FileCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    std::vector<std::string> opened;

public slots:
    void Open(const QUrl& url) { opened.push_back(url.toLocalFile().toStdString()); }
};

// What a PDF reader needs to find the pages of a file.
struct PdfPages {
    bool header = false;       // starts with "%PDF-"
    bool end = false;          // its last lines hold "%%EOF"
    int pageObjects = 0;       // objects of "/Type /Page"
    int pageTreeCount = -1;    // "/Count" of the page tree
};

PdfPages ReadPdf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PdfPages pdf;
    pdf.header = bytes.rfind("%PDF-", 0) == 0;
    pdf.end = bytes.find("%%EOF", bytes.size() > 1024 ? bytes.size() - 1024 : 0) != std::string::npos;
    // Every "/Type /Page" is a page; "/Type /Pages" is the page tree with its "/Count".
    for (std::size_t at = bytes.find("/Type"); at != std::string::npos; at = bytes.find("/Type", at + 1)) {
        const std::size_t name = bytes.find_first_not_of(" \r\n\t", at + 5);
        if (name == std::string::npos || bytes.compare(name, 5, "/Page") != 0)
            continue;
        const char next = name + 5 < bytes.size() ? bytes[name + 5] : ' ';
        if (next == 's') {
            const std::size_t count = bytes.find("/Count", name);
            if (count != std::string::npos && pdf.pageTreeCount < 0)
                pdf.pageTreeCount = std::atoi(bytes.c_str() + count + 6);
        } else if (!std::isalpha(static_cast<unsigned char>(next))) {
            ++pdf.pageObjects;
        }
    }
    return pdf;
}

// A started main window, as the program shows it, in an empty folder of its own (so no
// project is moved); it never looks for updates.
struct StartedWindow {
    StartedWindow()
    {
        const std::string settings = (work / "tessor.ini").string();
        {
            App::IniSettings file(settings);
            file.WriteInteger("APPLICATION", "UpdateCheckFrequency", 4);
        }
        window = std::make_unique<TFBMain>();
        window->StartUp({}, work.Path().string(), settings);
        TestSupport::WaitIdle(*window);
    }
    TestSupport::TempDir work;
    std::unique_ptr<TFBMain> window;
};

struct DocumentCase {
    const char* entry;  // the Help menu entry's object name
    const char* file;   // where the build writes the document, in the program's folder
};

const DocumentCase Documents[] = {
    {"HelpMenuManual", "Manual/Tessor_Manual.pdf"},
    {"HelpMenuMultiplotManual", "Manual/MultiPlot_Manual.pdf"},
    {"HelpMenuReleaseNotes", "Tessor_Release.pdf"},
};

// The entries that open something other than a document.
bool IsCommandEntry(const QAction* action)
{
    return action->isSeparator() || action->objectName() == "HelpMenuCheckForUpdates" ||
           action->objectName() == "HelpMenuAbout";
}

}  // namespace

TEST(HelpDocuments, TheTestRunsFromTheProgramsFolder)
{
    ASSERT_TRUE(fs::exists(TESSOR_PROGRAM_PATH));
    EXPECT_TRUE(fs::equivalent(fs::path(TESSOR_PROGRAM_PATH).parent_path(), Utils::GetApplicationFolder()));
}

TEST(HelpDocuments, EveryDocumentEntryOpensAPdfWithPages)
{
    TestSupport::ScopedRecordingMessageService messages;
    StartedWindow s;
    FileCatcher files;
    auto* help = s.window->findChild<QMenu*>(QStringLiteral("MainMenuHelpMenu"));
    ASSERT_NE(help, nullptr);
    std::vector<std::string> entries;
    for (QAction* action : help->actions()) {
        if (IsCommandEntry(action))
            continue;
        entries.push_back(action->objectName().toStdString());
        const std::size_t before = files.opened.size();
        action->trigger();
        ASSERT_EQ(files.opened.size(), before + 1)
            << action->text().toStdString() << " opened nothing: "
            << (messages.Texts().empty() ? std::string() : messages.Texts().back());
        const fs::path opened = files.opened.back();
        const PdfPages pdf = ReadPdf(opened);
        SCOPED_TRACE(opened.string());
        EXPECT_TRUE(pdf.header);
        EXPECT_TRUE(pdf.end);
        // A title page and at least one page of text.
        EXPECT_GE(pdf.pageObjects, 2);
        EXPECT_EQ(pdf.pageTreeCount, pdf.pageObjects);
    }
    for (const std::string& text : messages.Texts())
        ADD_FAILURE() << "message box: " << text;
    // The menu names exactly the documents the build writes, under their names.
    ASSERT_EQ(entries.size(), std::size(Documents));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i], Documents[i].entry);
        EXPECT_EQ(fs::weakly_canonical(files.opened[i]),
                  fs::weakly_canonical(fs::path(Utils::GetApplicationFolder()) / Documents[i].file));
    }
}

// A desktop with no program for PDF files: each document entry says so, naming the file.
TEST(HelpDocuments, WithoutAPdfReaderEachEntryNamesItsFile)
{
    TestSupport::ScopedRecordingMessageService messages;
    StartedWindow s;
    std::vector<std::string> handed;
    const Gui::DesktopOpener previous = Gui::SetDesktopOpener([&](const QUrl& url) {
        handed.push_back(url.toLocalFile().toStdString());
        return false;
    });
    for (const DocumentCase& c : Documents) {
        SCOPED_TRACE(c.entry);
        auto* entry = s.window->findChild<QAction*>(QLatin1String(c.entry));
        ASSERT_NE(entry, nullptr);
        const std::size_t asked = messages.Texts().size();
        entry->trigger();
        ASSERT_FALSE(handed.empty());
        const fs::path file = fs::path(Utils::GetApplicationFolder()) / c.file;
        EXPECT_TRUE(fs::equivalent(handed.back(), file));
        ASSERT_EQ(messages.Texts().size(), asked + 1);
        EXPECT_EQ(messages.Texts().back(), "Unable to open file:\n\n" + Utils::GetApplicationFolder() + "/" + c.file +
                                               "\n\nNo program on this computer is set up to open it.");
    }
    Gui::SetDesktopOpener(previous);
}

#include "Manuals_test.moc"
