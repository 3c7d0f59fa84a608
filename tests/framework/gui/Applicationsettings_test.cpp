/*
 * Checks the options dialog: how the stored update-check frequency maps to its combo box, that the
 * options command writes only on OK or Enter, how the disk threshold is validated, and that a
 * refused OK keeps the dialog open. AllPanels turns on every optional row, while a default record
 * shows only the updates row. Modal runs are scripted with ScriptedModalRunner, and error messages
 * are captured by ScopedRecordingMessageService so tests can count and read them.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "framework/gui/Applicationsettingsform.h"
#include "framework/gui/Applicationsettingsframe.h"
#include "model/Settings.h"
#include "support/Recordingmessageservice.h"
#include "support/Screenshots.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Testutils.h"

using namespace TestSupport;

namespace {

// The text shown when the threshold is a number that is not below 100.
const char* const ThresholdMessage = "Please enter a disk warning threshold less than 100%";

std::string ShownFrequency(const Gui::TApplicationSettingsForm& form)
{
    return form.Frame->UpdateCheckFrequencySelection->currentText().toStdString();
}

// All optional rows on, the way another product of the library shows the dialog.
App::ApplicationSettings AllPanels(const std::string& databases)
{
    // The databases path is passed in so a test can choose a folder that exists or one that does
    // not.
    App::ApplicationSettings settings;
    settings.ShowDatabasesPanel = true;
    settings.ShowAppDataPanel = true;
    settings.ShowLaunchOnStartupPanel = true;
    settings.ShowDiskUsagePanel = true;
    settings.DatabasesPath = databases;
    return settings;
}

}  // namespace

TEST(Applicationsettings, StoredFrequencyPicksTheEntryAndUnknownValuesShowNever)
{
    struct Case {
        int stored;
        const char* shown;
        int tag;
    };
    // Stored values 0 to 4 map one to one to the five entries. Out-of-range values such as 7 and
    // -1 show Never and read back as 4, so the value is normalised when it is read back.
    for (const Case& c : {Case{0, "Always", 0}, Case{1, "Daily", 1}, Case{3, "Monthly", 3}, Case{4, "Never", 4},
                          Case{7, "Never", 4}, Case{-1, "Never", 4}}) {
        App::ApplicationSettings settings;
        settings.UpdateCheckFrequency = c.stored;
        Gui::TApplicationSettingsForm form(nullptr, settings);
        EXPECT_EQ(ShownFrequency(form), c.shown) << c.stored;
        EXPECT_EQ(form.GetSettings().UpdateCheckFrequency, c.tag) << c.stored;
        EXPECT_EQ(form.Frame->UpdateCheckFrequencySelection->count(), 5);
    }
}

TEST(Applicationsettings, OptionsCommandStoresOnlyTheFrequencyOnOk)
{
    TempDir dir;
    const std::string file = (dir / "tessor.ini").string();
    // Seeds the file with Monthly, which the dialog is expected to show when it opens.
    App::Settings(file).SetUpdateCheckFrequency(3);

    struct Case {
        const char* name;
        std::vector<ModalAction> actions;
        int stored;
    };
    // Only OK and Enter write the new choice. Cancel, the close box and Escape leave the stored 3.
    const std::vector<Case> cases = {
        {"Never and OK", {SelectIndex("UpdateCheckFrequencySelection", 4), Click("OKBtn")}, 4},
        {"Never and Cancel", {SelectIndex("UpdateCheckFrequencySelection", 4), Click("CancelBtn")}, 3},
        {"Never and close box", {SelectIndex("UpdateCheckFrequencySelection", 4), CloseWindow()}, 3},
        {"Never and Escape", {SelectIndex("UpdateCheckFrequencySelection", 4), PressKey(Qt::Key_Escape)}, 3},
        {"Daily and Enter", {SelectIndex("UpdateCheckFrequencySelection", 1), PressKey(Qt::Key_Return, "OKBtn")}, 1},
    };
    for (const Case& c : cases) {
        // Reset before each case so that a change saved by an earlier case cannot carry over.
        App::Settings(file).SetUpdateCheckFrequency(3);
        ScopedRecordingMessageService messages;
        ScriptedModalRunner runner;
        // This check runs before each case's own steps, which are appended after it.
        std::vector<ModalAction> actions = {Do([](QDialog& dialog) {
            auto* form = qobject_cast<Gui::TApplicationSettingsForm*>(&dialog);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->windowTitle().toStdString(), "Options");
            EXPECT_EQ(ShownFrequency(*form), "Monthly");
            // In this program only the update row shows.
            EXPECT_FALSE(form->Frame->UpdatesPanel->isHidden());
            for (QWidget* panel : {form->Frame->DatabasesPanel, form->Frame->AppDataPanel,
                                   form->Frame->LaunchOnStartupPanel, form->Frame->DiskUsagePanel})
                EXPECT_TRUE(panel->isHidden()) << panel->objectName().toStdString();
        })};
        actions.insert(actions.end(), c.actions.begin(), c.actions.end());
        runner.Expect("TApplicationSettingsForm", actions);
        // The dialog writes through this object; a fresh Settings on the same file reads the value
        // back, proving it reached the file.
        App::Settings settings(file);
        Gui::ShowOptionsDialog(settings);
        EXPECT_EQ(App::Settings(file).GetUpdateCheckFrequency(), c.stored) << c.name;
        // No path through the dialog shows a message.
        EXPECT_TRUE(messages.Texts().empty()) << c.name;
    }
}

TEST(Applicationsettings, ThresholdRuleAndDiskChecks)
{
    TempDir dir;
    ScopedRecordingMessageService messages;
    // The temporary folder exists, so only threshold messages can appear.
    Gui::TApplicationSettingsForm form(nullptr, AllPanels(dir.Path().string()));
    Gui::TApplicationSettingsFrame& frame = *form.Frame;
    EXPECT_FALSE(frame.DiskSpaceWarningThreshold->isHidden());
    // The threshold starts at 95.
    EXPECT_EQ(frame.DiskSpaceWarningThreshold->text().toStdString(), "95");

    struct Case {
        const char* text;
        bool valid;
        int read;
    };
    // Text that is no percentage is refused too, naming the field and the text.
    for (const Case& c : {Case{"100", false, 100}, Case{"99", true, 99}, Case{"abc", false, 0}, Case{"-5", false, -5},
                          Case{"250", false, 250}}) {
        // GetSettings returns what it parsed even when Validate refuses it. Unparsable text reads
        // as 0, and each refusal adds exactly one message.
        frame.DiskSpaceWarningThreshold->setText(QString::fromLatin1(c.text));
        const std::size_t before = messages.Texts().size();
        EXPECT_EQ(frame.Validate(), c.valid) << c.text;
        EXPECT_EQ(messages.Texts().size(), before + (c.valid ? 0 : 1)) << c.text;
        EXPECT_EQ(frame.GetSettings().DiskSpaceWarningThreshold, c.read) << c.text;
        if (std::string(c.text) == "abc")
            EXPECT_EQ(messages.Texts().back(),
                      "\"abc\" is not a value for Warning threshold (%).\n\nEnter a whole number from 0 to 99.");
    }
    // The last case, 250, gets the fixed message, not the "not a value" text given for unparsable
    // input.
    EXPECT_EQ(messages.Texts().back(), ThresholdMessage);

    // Monitoring off: the threshold hides and any value passes.
    frame.DiskSpaceWarningActive->click();
    EXPECT_TRUE(frame.DiskSpaceWarningThreshold->isHidden());
    EXPECT_TRUE(frame.DiskSpaceWarningThresholdLabel->isHidden());
    frame.DiskSpaceWarningThreshold->setText(QStringLiteral("100"));
    EXPECT_TRUE(frame.Validate());
    EXPECT_FALSE(frame.GetSettings().DiskSpaceWarningActive);
    frame.DiskSpaceWarningActive->click();
    EXPECT_FALSE(frame.DiskSpaceWarningThreshold->isHidden());

    // Hidden panels keep the record's values.
    App::ApplicationSettings hidden;
    hidden.ShowDatabasesPanel = false;
    hidden.DiskSpaceWarningThreshold = 120;
    hidden.UseAppDataPath = true;
    Gui::TApplicationSettingsForm plain(nullptr, hidden);
    plain.Frame->DiskSpaceWarningThreshold->setText(QStringLiteral("5"));
    plain.Frame->UseAppDataPath->setChecked(false);
    EXPECT_TRUE(plain.Frame->Validate());
    EXPECT_EQ(plain.GetSettings().DiskSpaceWarningThreshold, 120);
    EXPECT_TRUE(plain.GetSettings().UseAppDataPath);
    EXPECT_TRUE(plain.Frame->DiskSpaceWarningThreshold->isHidden());
}

TEST(Applicationsettings, RefusedOkKeepsTheDialogOpenWithBothMessages)
{
    TempDir dir;
    // A folder that does not exist, so the first OK fails on the databases path as well as on the
    // threshold of 100.
    const std::string missing = (dir / "no such folder").string();
    App::ApplicationSettings settings = AllPanels(missing);
    settings.DiskSpaceWarningThreshold = 100;

    ScopedRecordingMessageService messages;
    ScriptedModalRunner runner;
    Gui::TApplicationSettingsForm form(nullptr, settings);
    // The first OK gives two messages, the folder error first and of kind Error. Closing
    // re-validates, adds two more and stays open. The steps then fix the threshold, browse to the
    // existing folder, and the final OK accepts.
    runner.Expect("TApplicationSettingsForm",
                  {Click("OKBtn"), Do([&](QDialog& dialog) {
                       EXPECT_TRUE(dialog.isVisible());
                       ASSERT_EQ(messages.Texts().size(), 2u);
                       EXPECT_EQ(messages.Texts()[0], "Unable to find database directory:\n\n" + missing);
                       EXPECT_EQ(messages.Texts()[1], ThresholdMessage);
                       EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Error);
                       // The close box after a refused OK checks again.
                       dialog.close();
                       EXPECT_TRUE(dialog.isVisible());
                       EXPECT_EQ(messages.Texts().size(), 4u);
                   }),
                   SetText("DiskSpaceWarningThreshold", "99"), Click("BrowseDatabasesFolder"),
                   Do([&](QDialog&) {
                       EXPECT_EQ(form.Frame->DatabasesPath->text().toStdString(), dir.Path().string());
                   }),
                   Click("OKBtn")});
    // The browse button's folder dialog.
    runner.Expect("FileOpenDialog", {Do([&](QDialog& dialog) {
                                         EXPECT_EQ(dialog.windowTitle().toStdString(), "Select Databases Folder");
                                     }),
                                     ChooseFile(dir.Path().string())});
    // Shown only to take a screenshot of every row, then hidden again before the modal run.
    form.show();
    SaveScreenshot(form, "options_all_rows.png");
    form.hide();
    Gui::ExecModal(form);
    EXPECT_TRUE(form.IsAccepted());
    // Still four messages, so the final OK added none.
    EXPECT_EQ(messages.Texts().size(), 4u);
    EXPECT_EQ(form.GetSettings().DatabasesPath, dir.Path().string());
    EXPECT_EQ(form.GetSettings().DiskSpaceWarningThreshold, 99);
}

TEST(Applicationsettings, ScreenshotOfThisProgramsDialog)
{
    App::ApplicationSettings settings;
    settings.ShowDatabasesPanel = false;
    Gui::TApplicationSettingsForm form(nullptr, settings);
    form.show();
    // With only the updates row shown, the dialog is still at least 300 wide.
    EXPECT_GE(form.width(), 300);
    EXPECT_TRUE(SaveScreenshot(form, "options.png"));
}
