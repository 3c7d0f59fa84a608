/*
 * Exercises the Dialogutils path helpers and the QFileDialog set-up functions on a real temporary
 * tree. ResolveDialogFolder and SplitDialogPath turn a possibly stale, padded or archive-member
 * path into the folder, and the proposed name, that a dialog should open on. The Prepare functions
 * apply that result to open, save and folder dialogs, and the filter helpers turn pipe-separated
 * name|pattern lists into Qt name filters. ExecuteSaveDialog runs through the scripted modal
 * runner, and a last test checks how the dialog types files.
 */
#include <QAbstractFileIconProvider>
#include <QFileDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "framework/gui/Dialogutils.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Testutils.h"

using namespace Gui;
using namespace TestSupport;

TEST(DialogFolders, ResolveAndSplitOnATree)
{
    // Builds root/data/a.sps so the cases can tell apart an existing file, an existing folder and
    // a path under a missing folder.
    TempDir dir;
    const std::string root = dir.Path().string();
    const std::string data = root + "/data";
    std::filesystem::create_directories(data);
    WriteFile(dir / "data" / "a.sps", "S");
    const std::string file = data + "/a.sps";

    struct Resolve {
        std::string path, defaultFolder, expected;
    };
    // The rule across the rows: use the path's own folder if it exists, else the default if it
    // exists, else an empty string. Paths with wildcards or control characters go straight to the
    // default.
    const Resolve resolves[] = {
        {file, "", data},                                  // an existing file: its folder
        {data, "", data},                                  // an existing folder: itself
        {data + "/new.sps", "", data},                     // a new file: its folder
        {root + "/gone/new.sps", data, data},              // folder gone: the default
        {root + "/gone/new.sps", root + "/gone", ""},      // nothing exists
        {"", data, data},
        {"", "", ""},
        {"  " + data + "  ", "", data},                    // trimmed
        {data + "/*.sps", root, root},                     // wildcards are invalid
        {data + "/a\tb", root, root},                      // so are control characters
        {file + " > member.txt", root, data},              // a zip member: the archive's folder
    };
    for (const Resolve& r : resolves)
        EXPECT_EQ(ResolveDialogFolder(r.path, r.defaultFolder), r.expected) << r.path << " | " << r.defaultFolder;

    // SplitDialogPath gives a file name only when the path names a file, existing or new; a bare
    // existing folder has none. The folder follows the same fallback as ResolveDialogFolder, so a
    // missing default leaves it empty while the name is still proposed.
    struct Split {
        std::string path, defaultFolder, fileName, folder;
    };
    const Split splits[] = {
        {data, root, "", data},
        {file, root, "a.sps", data},
        {root + "/gone/out.R01", data, "out.R01", data},   // the name proposed in the default folder
        {root + "/gone/out.R01", root + "/x", "out.R01", ""},
        {"", data, "", data},
        {"", "", "", ""},
    };
    for (const Split& s : splits) {
        const DialogPathParts parts = SplitDialogPath(s.path, s.defaultFolder);
        EXPECT_EQ(parts.FileName, s.fileName) << s.path;
        EXPECT_EQ(parts.Folder, s.folder) << s.path;
    }
}

TEST(DialogFolders, PrepareDialogs)
{
    TempDir dir;
    const std::string root = dir.Path().string();
    WriteFile(dir / "p.zip", "z");
    QFileDialog open;
    SetUpFileDialog(open, QFileDialog::AcceptOpen);
    // With an empty path, the open dialog starts in the default folder and leaves the name field
    // blank.
    PrepareOpenDialog(open, "", root);
    EXPECT_EQ(open.directory().absolutePath().toStdString(), root);
    // fileNameEdit is the name field of Qt's widget-based file dialog. The ASSERT fails if the
    // dialog has no such child.
    auto* name = open.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->text().isEmpty());
    QFileDialog openMember;
    SetUpFileDialog(openMember, QFileDialog::AcceptOpen);
    // For an archive-member path, the open dialog starts in the archive's folder even with no
    // default given.
    PrepareOpenDialog(openMember, root + "/p.zip > a.sps", "");
    EXPECT_EQ(openMember.directory().absolutePath().toStdString(), root);

    QFileDialog save;
    SetUpFileDialog(save, QFileDialog::AcceptSave);
    // The save dialog proposes the path's file name even though that file does not exist yet.
    PrepareSaveDialog(save, root + "/project.fbp", "");
    EXPECT_EQ(save.directory().absolutePath().toStdString(), root);
    EXPECT_EQ(save.findChild<QLineEdit*>("fileNameEdit")->text(), "project.fbp");

    QFileDialog folder;
    // PrepareFolderDialog sets the title, switches the dialog to directory mode and opens it on
    // the given folder.
    PrepareFolderDialog(folder, "Select Directory", root);
    EXPECT_EQ(folder.windowTitle(), "Select Directory");
    EXPECT_EQ(folder.fileMode(), QFileDialog::Directory);
    EXPECT_EQ(folder.directory().absolutePath().toStdString(), root);

    QFileDialog filtered;
    SetUpFileDialog(filtered, QFileDialog::AcceptSave);
    // Each name|pattern pair becomes "name (patterns)", with *.* shown as *. The trailing pipe
    // adds no empty entry, and the index 2 passed in is the one GetFileDialogFilterIndex reads
    // back.
    SetFileDialogFilter(filtered, "Text files|*.txt|Rich Text Files|*.rtf|All files|*.*|", 2);
    EXPECT_EQ(filtered.nameFilters(),
              QStringList({"Text files (*.txt)", "Rich Text Files (*.rtf)", "All files (*)"}));
    EXPECT_EQ(GetFileDialogFilterIndex(filtered), 2);
    // A name that already shows its patterns shows them once.
    SetFileDialogFilter(filtered, "FB Project (*.fbp)|*.fbp|Bitmaps (*.bmp;*.dib)|*.bmp;*.dib|All files (*.*)|*.*");
    // Patterns separated by ';' are shown separated by spaces.
    EXPECT_EQ(filtered.nameFilters(),
              QStringList({"FB Project (*.fbp)", "Bitmaps (*.bmp *.dib)", "All files (*)"}));
}

TEST(DialogFolders, ExecuteSaveDialogTakesTheChosenPath)
{
    TempDir dir;
    const std::string root = dir.Path().string();
    ScriptedModalRunner runner;
    // The first script checks what the dialog was prepared with, then chooses a file. The second
    // run is escaped.
    runner.Expect("SaveDialog", {Do([&](QDialog& d) {
                                     auto& dialog = static_cast<QFileDialog&>(d);
                                     EXPECT_EQ(dialog.windowTitle(), "Select CSV File Path");
                                     EXPECT_EQ(dialog.directory().absolutePath().toStdString(), root);
                                     EXPECT_EQ(dialog.findChild<QLineEdit*>("fileNameEdit")->text(), "Obs_1.csv");
                                 }),
                                 ChooseFile(root + "/chosen.csv")})
        .Expect("SaveDialog", {PressKey(Qt::Key_Escape)});
    FileDialogParms parms;
    parms.Title = "Select CSV File Path";
    parms.DefaultFolder = root;
    parms.ProposeFileName = true;
    // The folder "gone" does not exist, which sends the dialog to DefaultFolder. ProposeFileName
    // still puts Obs_1.csv in the name field.
    std::string path = root + "/gone/Obs_1.csv";
    EXPECT_TRUE(ExecuteSaveDialog(parms, path));
    EXPECT_EQ(path, root + "/chosen.csv");
    // On Escape, ExecuteSaveDialog returns false and leaves path as the first run set it.
    EXPECT_FALSE(ExecuteSaveDialog(parms, path));
    EXPECT_EQ(path, root + "/chosen.csv");
}

// A file is typed by its name alone: reading it to type it blocks the window on a kernel
// file or a dead network share in the folder shown.
TEST(DialogFolders, FilesAreTypedByNameNotContents)
{
    TempDir dir;
    // The file's contents look like a PDF header while its suffix is .dat. The expected type "DAT
    // File" must therefore come from the suffix alone.
    WriteFile(dir / "scan.dat", "%PDF-1.4\n");
    QFileDialog dialog;
    SetUpFileDialog(dialog, QFileDialog::AcceptOpen);
    const QAbstractFileIconProvider* icons = dialog.iconProvider();
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->type(QFileInfo(QString::fromStdString((dir / "scan.dat").string()))), "DAT File");
    // The folder itself is typed as "Folder" without being opened.
    EXPECT_EQ(icons->type(QFileInfo(QString::fromStdString(dir.Path().string()))), "Folder");
}
