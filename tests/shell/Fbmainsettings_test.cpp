/*
 * Tests for the settings side of the main window TFBMain. Each test builds a window, sets child
 * widgets named by their object names, then calls a settings handler or clicks a control. It then
 * checks the parameter sets mainParms and rmdParms, widget visibility and enabled state, and the
 * recorded messages. The ControlRows tables drive the first test: every listed control is filled
 * with a value of its kind and read back from the parameters through ShownValue. Recording and
 * scripted-modal helpers capture messages and dialogs instead of showing them. Values must be put
 * in the controls before the handler that copies them into a parameter set runs.
 */
#include <QAbstractButton>
#include <QWheelEvent>
#include <QTabWidget>
#include <QStatusBar>
#include <QScrollBar>
#include <QScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTest>
#include <QValidator>
#include <gtest/gtest.h>

#include "Windowcontrols.h"
#include "model/Tessorprojectmanager.h"
#include "model/Testlevels.h"
#include "shell/Fbmainform.h"
#include "shell/Projectpanel.h"
#include "shell/Settingspanel.h"
#include "shell/Settingscontrols.h"
#include "support/Recordingmessageservice.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Screenshots.h"
#include "support/Testutils.h"

using namespace TestSupport;

namespace {

// Puts a value of the row's kind in its control.
ControlRows::ControlValue FillControl(TFBMain& window, const ControlRows::ControlRow& row)
{
    // Starts from the default value; only the field matching the control's kind is set below, and
    // ExpectShown compares all three fields, so ShownValue must leave the other two at their
    // defaults as well.
    ControlRows::ControlValue value;
    // If the name finds nothing, the failure is recorded but the function goes on; qobject_cast of
    // a null pointer gives null, so control falls through to the ADD_FAILURE branch.
    QWidget* control = window.findChild<QWidget*>(QLatin1String(row.control));
    EXPECT_NE(control, nullptr) << row.control;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // Number rows get "0.5" and all others "7"; these are the values the named-field checks at
        // the end of the first test expect.
        value.text = row.conversion == ControlRows::Conversion::Number ? "0.5" : "7";
        edit->setText(QString::fromStdString(value.text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // Flipping the current state guarantees the control ends up different from how the window
        // started it, so a control that never reaches its parameter is caught.
        value.checked = !button->isChecked();
        button->setChecked(value.checked);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // The index recorded is always 1, whether or not the combo has that many items.
        value.index = 1;
        combo->setCurrentIndex(1);
    } else {
        ADD_FAILURE() << row.control << " is no edit, check box or list";
    }
    return value;
}

// Reads the row's value back out of the parameter set, not out of the control, and tags each
// mismatch with the control name so the failing row is identified.
void ExpectShown(const ControlRows::ControlRow& row, tessor_parms_struct& parms, const ControlRows::ControlValue& value)
{
    const ControlRows::ControlValue shown = ControlRows::ShownValue(row, parms);
    EXPECT_EQ(shown.text, value.text) << row.control;
    EXPECT_EQ(shown.checked, value.checked) << row.control;
    EXPECT_EQ(shown.index, value.index) << row.control;
}

}  // namespace

// Fills every adjustment and input row, applies them with one handler call, then checks each value
// landed in its parameter.
TEST(TFBMainSettings, EveryControlReachesItsParameter)
{
    // Collects any message the window would show; the test ends by requiring that none appeared.
    ScopedRecordingMessageService messages;
    TFBMain window;
    // Values are kept in row order, so the read-back loops depend on AdjustmentRows and InputRows
    // yielding the same sequence on every call.
    std::vector<ControlRows::ControlValue> adjustment;
    for (const auto& row : ControlRows::AdjustmentRows())
        adjustment.push_back(FillControl(window, row));
    std::vector<ControlRows::ControlValue> input;
    for (const auto& row : ControlRows::InputRows())
        input.push_back(FillControl(window, row));
    // A single call after every control is filled carries all of them into mainParms.
    window.Settings().OptionChange(nullptr);

    // i pairs each row with the value filled for it, in the same order.
    std::size_t i = 0;
    for (const auto& row : ControlRows::AdjustmentRows())
        ExpectShown(row, window.mainParms, adjustment[i++]);
    // The input values sit in their own vector, so the index starts over.
    i = 0;
    for (const auto& row : ControlRows::InputRows())
        ExpectShown(row, window.mainParms, input[i++]);
    // Applying changed settings marks the project as modified.
    EXPECT_TRUE(window.modified);
    EXPECT_TRUE(messages.Texts().empty());

    // Named fields, so a row pointing at the wrong member shows.
    EXPECT_EQ(window.mainParms.Max_Iterations, 7);
    // Exact float equality holds here because 0.5 is exactly representable.
    EXPECT_EQ(window.mainParms.Scale, 0.5f);
    EXPECT_EQ(window.mainParms.Rmd_Parms.RMD_Win_Inc, 7);
    // The same holds for this double field.
    EXPECT_EQ(window.mainParms.Rmd_Parms.RMD_DR_Threshold, 0.5);
    EXPECT_EQ(window.mainParms.Interp_Model, 7);
}

// Checks the input settings StoreInputSettings handles outside the row tables: folders, IDs,
// matching, format, codes and file lists.
TEST(TFBMainSettings, InputSettingsBesideTheRows)
{
    TFBMain window;
    // Blanks around the data folder are trimmed; with the database box checked, the database
    // folder becomes that folder plus "/DB", and the "/elsewhere" text below is ignored.
    Child<QLineEdit>(window, "XFolder")->setText(QStringLiteral("  /data/x\t"));
    Child<QCheckBox>(window, "DBFolderCheckBox")->setChecked(true);
    Child<QLineEdit>(window, "DBFolder")->setText(QStringLiteral("/elsewhere"));
    Child<QLineEdit>(window, "P1ID0")->setText(QStringLiteral("S"));
    // An empty second ID character is stored as a blank, as the check of P1_Id[1] shows.
    Child<QLineEdit>(window, "P1ID1")->clear();
    // With ID matching checked, Source_Matching comes out as 2.
    Child<QCheckBox>(window, "SourceMatchingID")->setChecked(true);
    // Combo index 1 is stored as SPS_Output_Format 2, one more than the index.
    Child<QComboBox>(window, "SPSFormat")->setCurrentIndex(1);
    // Codes are stored as typed, trailing blank included ("H " stays "H ").
    Child<QListWidget>(window, "OutputComponentList")->addItems({QStringLiteral("G1"), QStringLiteral("H ")});
    // The fourth column holds the index: " 2 " is trimmed and stored one lower, giving Rx_Indexes
    // {1}.
    auto* receiverFile = new QTreeWidgetItem(Child<QTreeWidget>(window, "RDstList"), QStringList{"r1.sps", "", "", " 2 "});
    (void)receiverFile;
    // "3" in the fourth column becomes Fb_Index 2.
    new QTreeWidgetItem(Child<QTreeWidget>(window, "XDstList"), QStringList{"d1.txt", "", "", "3"});
    // A blank fourth column is stored as -1.
    new QTreeWidgetItem(Child<QTreeWidget>(window, "XDstList"), QStringList{"d2.txt", "", "", ""});
    window.StoreInputSettings();

    const tessor_parms_struct& p = window.mainParms;
    EXPECT_EQ(p.Db_Folder, "/data/x/DB");
    EXPECT_EQ(p.P1_Id[0], 'S');
    EXPECT_EQ(p.P1_Id[1], ' ');
    EXPECT_EQ(p.Source_Matching, 2);
    EXPECT_EQ(p.SPS_Output_Format, 2);
    EXPECT_EQ(p.Instr_Codes, (std::vector<std::string>{"G1", "H "}));
    EXPECT_EQ(p.Rx_Files, std::vector<std::string>{"r1.sps"});
    EXPECT_EQ(p.Rx_Indexes, std::vector<std::int32_t>{1});
    EXPECT_EQ(p.Fb_Files, (std::vector<std::string>{"d1.txt", "d2.txt"}));
    EXPECT_EQ(p.Fb_Indexes, (std::vector<std::int32_t>{2, -1}));

    // Unchecked, the database folder comes from its own edit instead.
    Child<QCheckBox>(window, "DBFolderCheckBox")->setChecked(false);
    Child<QLineEdit>(window, "DBFolder")->setText(QStringLiteral(" /elsewhere "));
    // The typed " /elsewhere " is trimmed before it is stored.
    window.StoreInputSettings();
    EXPECT_EQ(window.mainParms.Db_Folder, "/elsewhere");

    // Checking "Same as file folder" shows the same folder the store takes.
    Child<QCheckBox>(window, "DBFolderCheckBox")->click();
    // Clicking the box both rewrites the edit and stores the folder at once, with no
    // StoreInputSettings call.
    EXPECT_EQ(Child<QLineEdit>(window, "DBFolder")->text(), QStringLiteral("/data/x/DB"));
    EXPECT_EQ(window.mainParms.Db_Folder, "/data/x/DB");
    // A data folder chosen next carries the database folder along, before any store;
    // once unchecked, it no longer does.
    Child<QLineEdit>(window, "XFolder")->setText(QStringLiteral("/data/y"));
    // While the box is checked, editing the data folder updates the database edit: "/data/y" gives
    // "/data/y/DB".
    EXPECT_EQ(Child<QLineEdit>(window, "DBFolder")->text(), QStringLiteral("/data/y/DB"));
    // Unchecking ends the link, so the next data-folder edit leaves "/data/y/DB" in place.
    Child<QCheckBox>(window, "DBFolderCheckBox")->click();
    Child<QLineEdit>(window, "XFolder")->setText(QStringLiteral("/data/z"));
    EXPECT_EQ(Child<QLineEdit>(window, "DBFolder")->text(), QStringLiteral("/data/y/DB"));
}

// The database folder the window stores and shows is the one the project names, by the
// model's one rule, whatever blanks the edits hold.
TEST(TFBMainSettings, DatabaseFolderStoredAndShownAsTheProjectNamesIt)
{
    // Stores each case's folders, then shows a copy whose folders keep their blanks, and checks
    // both agree with ProjectDatabaseFolder.
    ScopedRecordingMessageService messages;
    TFBMain window;
    // Each case holds the box state, the raw data and database edit texts, and the folder expected
    // after storing.
    struct Case {
        bool isFileFolder;
        const char* dataFolder;
        const char* dbFolder;
        const char* stored;
    };
    // Checked uses the trimmed data folder plus "/DB"; unchecked uses the trimmed database edit; a
    // database edit of only a tab stores an empty folder.
    for (const Case& c : {Case{true, "  /data/x\t", "/elsewhere", "/data/x/DB"},
                          Case{false, "/data/x", " /elsewhere ", "/elsewhere"}, Case{false, "/data/x", "\t", ""}}) {
        // Tags failures with the raw texts so the failing case is visible.
        SCOPED_TRACE(std::string(c.dataFolder) + " | " + c.dbFolder);
        Child<QLineEdit>(window, "XFolder")->setText(QString::fromStdString(c.dataFolder));
        Child<QCheckBox>(window, "DBFolderCheckBox")->setChecked(c.isFileFolder);
        Child<QLineEdit>(window, "DBFolder")->setText(QString::fromStdString(c.dbFolder));
        window.StoreInputSettings();
        // A copy, so the folders can be altered below without touching the window's own set.
        tessor_parms_struct stored = window.mainParms;
        EXPECT_EQ(stored.Db_Folder, c.stored);
        // The stored folder must equal the one the model derives from the same set.
        EXPECT_EQ(stored.Db_Folder, ProjectDatabaseFolder(stored));

        // Shown again from a set whose folders hold blanks: the edit shows the folder the set names.
        stored.Fb_Folder = c.dataFolder;
        // Puts the untrimmed database text back into the copy, as with the data folder on the line
        // before.
        stored.Db_Folder = c.dbFolder;
        window.ShowProjectParms(stored);
        // The edit shows the folder derived from the set, not the raw text the set holds.
        EXPECT_EQ(Child<QLineEdit>(window, "DBFolder")->text().toStdString(), ProjectDatabaseFolder(stored));
    }
}

// While RMD is enabled, settings edits go to rmdParms and leave mainParms alone.
TEST(TFBMainSettings, RmdEnabledEditsGoToTheRmdSet)
{
    TFBMain window;
    // Applies the form first so the snapshot below matches what the controls hold.
    window.Settings().OptionChange(nullptr);
    const tessor_parms_struct before = window.mainParms;
    // setChecked changes the box without a click, so only the OptionChange call below acts on the
    // new state.
    Child<QCheckBox>(window, "RMDEnable")->setChecked(true);
    Child<QLineEdit>(window, "MaxIterations")->setText(QStringLiteral("42"));
    window.Settings().OptionChange(nullptr);
    EXPECT_EQ(window.rmdParms.Max_Iterations, 42);
    // The main set keeps the value it had before RMD was turned on.
    EXPECT_EQ(window.mainParms.Max_Iterations, before.Max_Iterations);

    // Nothing while loading.
    window.loading = true;
    Child<QLineEdit>(window, "MaxIterations")->setText(QStringLiteral("43"));
    window.Settings().OptionChange(nullptr);
    EXPECT_EQ(window.rmdParms.Max_Iterations, 42);
}

// Covers the critical value shown for a confidence level, the test choice enabling the lists, the
// polynomial order edit and the pinger depth box.
TEST(TFBMainSettings, CriticalValuesAndTestChoice)
{
    TFBMain window;
    // Option 1 is the reject test, which leaves the confidence and power lists enabled.
    window.Settings().SetStatTestOption(1);
    Child<QComboBox>(window, "ConfidenceList")->setCurrentIndex(2);  // 95 %
    Child<QComboBox>(window, "PowerList")->setCurrentIndex(4);       // 20 %
    // The confidence list is passed as the control that changed.
    window.Settings().OptionChange(Child<QComboBox>(window, "ConfidenceList"));
    // 1.960 is the two-sided standard normal critical value at 95 % confidence.
    EXPECT_EQ(Child<QLabel>(window, "CriticalVal")->text(), QStringLiteral("1.960"));
    // Derived from the stored confidence and power, with a tolerance of 1e-5.
    EXPECT_NEAR(NonCentralityOf(window.mainParms.Confidence, window.mainParms.Power), 2.802, 1e-5);
    EXPECT_EQ(window.mainParms.Test_Type, 1);
    EXPECT_TRUE(Child<QComboBox>(window, "ConfidenceList")->isEnabled());

    // Choosing no test makes option 0, unchecks the previous choice and disables both lists.
    Child<QRadioButton>(window, "STNone")->click();
    EXPECT_EQ(window.Settings().GetStatTestOption(), 0);
    EXPECT_FALSE(Child<QRadioButton>(window, "STReject")->isChecked());
    EXPECT_FALSE(Child<QComboBox>(window, "ConfidenceList")->isEnabled());
    EXPECT_FALSE(Child<QComboBox>(window, "PowerList")->isEnabled());

    // No number: the order stored stays, and so does the text, for the command that would
    // use it to refuse.
    auto* polyOrder = Child<QLineEdit>(window, "PolyOrder");
    const std::int32_t order = window.mainParms.Poly_Order;
    polyOrder->setText(QStringLiteral("x"));
    window.Settings().OptionChange(polyOrder);
    EXPECT_EQ(polyOrder->text(), QStringLiteral("x"));
    EXPECT_EQ(window.mainParms.Poly_Order, order);
    polyOrder->setText(QStringLiteral("3"));
    window.Settings().OptionChange(polyOrder);
    // A valid number is stored at once.
    EXPECT_EQ(window.mainParms.Poly_Order, 3);

    auto* usePinger = Child<QCheckBox>(window, "UsePingerDepth");
    usePinger->click();
    // After a click, in either direction, the depth edit is enabled exactly when the box is
    // checked.
    EXPECT_EQ(Child<QWidget>(window, "PingerDepth")->isEnabled(), usePinger->isChecked());
}

// Each parameter set keeps its own statistical-test choice through any number of RMD
// toggles and in its file; confidence and power are enabled exactly when the set shown
// tests.
TEST(TFBMainSettings, EachSetKeepsItsTestChoiceThroughRmdToggles)
{
    // Runs all six ordered pairs of distinct test choices for the main and RMD sets, toggles RMD
    // five times, then saves and reloads both files.
    ScopedRecordingMessageService messages;
    TempDir dir;
    TFBMain window;
    // Both project paths sit in a temporary folder, so SaveProject writes the main and RMD files
    // there.
    window.projectPath = (dir / "choices.fbp").string();
    window.rmdPath = (dir / "choices.rmd").string();
    auto* rmd = Child<QCheckBox>(window, "RMDEnable");
    // A button's index is the Test_Type value it stands for, as the Test_Type checks after the
    // toggles show.
    const char* const buttons[3] = {"STNone", "STReject", "STWeight"};
    // Gives the index of the single checked button, -1 if none is checked, and 9 if more than one
    // is, so a double check never matches any expected index.
    auto shownChoice = [&] {
        int shown = -1;
        for (int i = 0; i < 3; ++i)
            if (Child<QRadioButton>(window, buttons[i])->isChecked())
                shown = shown < 0 ? i : 9;  // more than one checked
        return shown;
    };
    struct Choices {
        int main;
        int rmd;
    };
    // All six ordered pairs of different choices, so each set is tested with a choice the other
    // set does not hold.
    const Choices cases[] = {{2, 1}, {0, 1}, {1, 0}, {2, 0}, {0, 2}, {1, 2}};
    for (const Choices& c : cases) {
        SCOPED_TRACE(std::string(buttons[c.main]) + " in the main set, " + buttons[c.rmd] + " in the RMD set");
        // Each case starts with RMD off, so the first choice goes to the main set.
        if (rmd->isChecked())
            rmd->click();
        Child<QRadioButton>(window, buttons[c.main])->click();
        // RMD on: the next choice goes to the RMD set.
        rmd->click();
        Child<QRadioButton>(window, buttons[c.rmd])->click();
        // RMD starts on, so even-numbered toggles show the main set and odd ones the RMD set;
        // after five toggles RMD is off.
        for (int toggle = 0; toggle < 5; ++toggle) {
            rmd->click();
            const int expected = rmd->isChecked() ? c.rmd : c.main;
            EXPECT_EQ(shownChoice(), expected) << "toggle " << toggle;
            EXPECT_EQ(Child<QComboBox>(window, "ConfidenceList")->isEnabled(), expected != 0) << "toggle " << toggle;
            EXPECT_EQ(Child<QComboBox>(window, "PowerList")->isEnabled(), expected != 0) << "toggle " << toggle;
        }
        // Toggling only switches which set is shown; neither set's choice changes.
        EXPECT_EQ(window.mainParms.Test_Type, c.main);
        EXPECT_EQ(window.rmdParms.Test_Type, c.rmd);

        // Saving writes both sets; each file is read back into the same struct, and version is
        // only an output.
        ASSERT_TRUE(window.Project().SaveProject());
        tessor_parms_struct saved;
        double version = 0.0;
        ASSERT_TRUE(LoadProjectFile(window.projectPath, version, saved));
        EXPECT_EQ(saved.Test_Type, c.main);
        ASSERT_TRUE(LoadProjectFile(window.rmdPath, version, saved));
        EXPECT_EQ(saved.Test_Type, c.rmd);
    }
    // The last case shown with RMD on: "Auto weight", its levels enabled.
    rmd->click();
    ASSERT_TRUE(rmd->isChecked());
    window.resize(900, 700);
    Child<QTabWidget>(window, "PageControl")->setCurrentWidget(Child<QWidget>(window, "OptionsPage"));
    // The button is pressed first, then its handler runs, so the statistical-test panel is open
    // for the screenshot.
    Child<QPushButton>(window, "StatTestBtn")->setChecked(true);
    window.Settings().ParmsBtnClick(Child<QPushButton>(window, "StatTestBtn"));
    SaveScreenshot(*Child<QWidget>(window, "StatTestPanel"), "settings_test_choice_after_rmd_toggles.png");
    EXPECT_TRUE(messages.Texts().empty());
}

// Opening or closing a parameter panel, or turning movement detection on or off, moves
// nothing beside the panels: the results, the transponder list and the page keep their
// places.
TEST(TFBMainSettings, ThePageKeepsItsPlaceWhenPanelsOpenCloseAndRmdTurns)
{
    TFBMain window;
    // Showing the window gives its widgets real geometry to compare.
    window.resize(1180, 780);
    window.show();
    Child<QTabWidget>(window, "PageControl")->setCurrentWidget(Child<QWidget>(window, "OptionsPage"));
    // Lets pending layout events run, then writes the three widgets' positions relative to the
    // window and their sizes into one string, so a single comparison covers all of them.
    auto place = [&window] {
        QApplication::processEvents();
        std::string where;
        for (const char* name : {"ParmsScrollBox", "ResultsPanel", "TransponderList"}) {
            const QWidget* w = Child<QWidget>(window, name);
            const QPoint at = w->mapTo(&window, QPoint(0, 0));
            where += std::string(name) + " " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " " +
                     std::to_string(w->width()) + "x" + std::to_string(w->height()) + "; ";
        }
        return where;
    };
    const std::string start = place();
    auto* rmd = Child<QCheckBox>(window, "RMDEnable");
    // Each button is clicked twice, with RMD turned after each click, so every button and RMD end
    // where they began.
    for (QPushButton* button : ParmsButtons(window))
        for (int click = 0; click < 2; ++click) {
            button->click();
            EXPECT_EQ(place(), start) << button->objectName().toStdString() << " click " << click;
            rmd->click();
            EXPECT_EQ(place(), start) << button->objectName().toStdString() << " click " << click << ", RMD turned";
        }
    // Opens every panel that is still closed.
    for (QPushButton* button : ParmsButtons(window))
        if (!button->isChecked())
            button->click();
    EXPECT_EQ(place(), start) << "every panel open";
    if (!rmd->isChecked())
        rmd->click();
    EXPECT_EQ(place(), start) << "every panel open, RMD on";
    SaveScreenshot(window, "settings_every_panel_rmd_on.png");
    // Closes every open panel, leaving RMD on.
    for (QPushButton* button : ParmsButtons(window))
        if (button->isChecked())
            button->click();
    EXPECT_EQ(place(), start) << "every button up, RMD on";
    SaveScreenshot(window, "settings_every_button_up_rmd_on.png");
}

// Scrolling the adjustment page over its lists scrolls the page; a list changes by the
// wheel only once it has the focus.
TEST(TFBMainSettings, TheWheelScrollsThePageOverUnfocusedLists)
{
    TFBMain window;
    window.resize(900, 400);  // shorter than the page: the page scrolls
    window.show();
    Child<QTabWidget>(window, "PageControl")->setCurrentWidget(Child<QWidget>(window, "OptionsPage"));
    // Opens every panel so the page grows taller than the window and can scroll.
    for (QAbstractButton* button : ParmsButtons(window))
        if (!button->isChecked())
            button->click();
    QApplication::processEvents();
    // Turns a test on so both lists are enabled, picks confidence index 2 and keeps the critical
    // value to show later that no list changed.
    window.Settings().SetStatTestOption(1);
    window.Settings().RefreshAdjustmentControls(nullptr);
    Child<QComboBox>(window, "ConfidenceList")->setCurrentIndex(2);
    window.Settings().OptionChange(Child<QComboBox>(window, "ConfidenceList"));
    const QString critical = Child<QLabel>(window, "CriticalVal")->text();
    QScrollBar* bar = Child<QScrollArea>(window, "ParmsScrollBox")->verticalScrollBar();
    // The page must scroll, or the wheel check below would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    // Sends a synthetic wheel event to the centre of the widget; an angle delta of -120 is one
    // notch downward.
    auto wheel = [](QWidget* target) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    // Focus goes to the status bar so neither list has it.
    Child<QStatusBar>(window, "StatusBar")->setFocus();
    // Each unfocused list keeps its index while the page scroll bar moves down.
    for (QWidget* control : std::initializer_list<QWidget*>{Child<QComboBox>(window, "ConfidenceList"), Child<QComboBox>(window, "PowerList")}) {
        const int before = bar->value();
        const int index = qobject_cast<QComboBox*>(control)->currentIndex();
        wheel(control);
        EXPECT_EQ(qobject_cast<QComboBox*>(control)->currentIndex(), index) << control->objectName().toStdString();
        EXPECT_GT(bar->value(), before) << control->objectName().toStdString();
    }
    // An unchanged critical value confirms the confidence selection was not changed.
    EXPECT_EQ(Child<QLabel>(window, "CriticalVal")->text(), critical);
    // StrongFocus takes focus from tab and click but not from the wheel, so scrolling over a list
    // never focuses it.
    EXPECT_EQ(Child<QComboBox>(window, "ConfidenceList")->focusPolicy(), Qt::StrongFocus);
    // Focused, the list takes the wheel as before.
    window.activateWindow();
    Child<QComboBox>(window, "ConfidenceList")->setFocus();
    // Checked only when the list really holds focus, which needs the window to be active.
    if (Child<QComboBox>(window, "ConfidenceList")->hasFocus()) {
        wheel(Child<QComboBox>(window, "ConfidenceList"));
        EXPECT_NE(Child<QComboBox>(window, "ConfidenceList")->currentIndex(), 2);
    }
}

TEST(TFBMainSettings, PanelButtonsAndTheirGroups)
{
    TFBMain window;
    // The first button and the first panel belong together; the panel starts open, so the first
    // click closes it.
    QAbstractButton* adjustment = ParmsButtons(window)[0];
    QWidget* panel = ParmsPanels(window)[0];
    adjustment->click();  // up
    EXPECT_TRUE(panel->isHidden());
    adjustment->click();  // down
    EXPECT_FALSE(panel->isHidden());
    // An open panel is at least as tall as PanelHeight(0).
    EXPECT_GE(panel->height(), window.Settings().PanelHeight(0));
    adjustment->click();
    EXPECT_TRUE(panel->isHidden());
    adjustment->click();
    EXPECT_FALSE(panel->isHidden());

    QAbstractButton* acoustic = ParmsButtons(window)[2];
    QAbstractButton* constrained = ParmsButtons(window)[3];
    // Guards the button order, since indexes 2 and 3 are assumed to be the acoustic and
    // constrained buttons.
    ASSERT_EQ(constrained->text(), QStringLiteral("Constrained Receiver Parameters"));
    // Raised first, so the click presses it down.
    acoustic->setChecked(false);
    acoustic->click();  // down
    ASSERT_TRUE(acoustic->isChecked());
    constrained->setChecked(false);
    // Pressing the constrained button raises the acoustic one, yet the acoustic panel stays open.
    constrained->click();
    EXPECT_TRUE(constrained->isChecked());
    EXPECT_FALSE(acoustic->isChecked());
    EXPECT_FALSE(Child<QWidget>(window, "AcousticParmsPanel")->isHidden());  // stays as it was
    EXPECT_FALSE(Child<QWidget>(window, "ConstrainedParmsPanel")->isHidden());
}

TEST(TFBMainSettings, InstrumentCodes)
{
    ScopedRecordingMessageService messages;
    TFBMain window;
    {
        // The runner answers the dialog the button opens: it types "G" into Edit1 and presses OK;
        // its scope closes before the list is checked.
        ScriptedModalRunner runner;
        runner.Expect("TDialog", {SetText("Edit1", "G"), Click("OKBtn")});
        Child<QPushButton>(window, "DefineCodeBtn")->click();
    }
    ASSERT_EQ(Child<QListWidget>(window, "OutputComponentList")->count(), 1);
    // A one-letter code is padded with a blank to two characters.
    EXPECT_EQ(Child<QListWidget>(window, "OutputComponentList")->item(0)->text(), QStringLiteral("G "));

    // With nothing selected in the input list, Add only shows a message.
    Child<QPushButton>(window, "AddCodeBtn")->click();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Select instrument codes in input list"});

    Child<QListWidget>(window, "InputComponentList")->addItems({"A1", "A2", "A3"});
    for (int row = 0; row < 3; ++row)
        Child<QListWidget>(window, "InputComponentList")->item(row)->setSelected(true);
    // With the one defined code plus these six, the list holds seven before the three selected
    // codes are added.
    for (int i = 0; i < 6; ++i)
        Child<QListWidget>(window, "OutputComponentList")->addItem(QStringLiteral("Z "));
    Child<QPushButton>(window, "AddCodeBtn")->click();  // 7 + 3
    EXPECT_EQ(Child<QListWidget>(window, "OutputComponentList")->count(), 10);
    EXPECT_EQ(Child<QListWidget>(window, "OutputComponentList")->item(9)->text(), QStringLiteral("A3"));
    // At ten codes both buttons that add codes are disabled.
    EXPECT_FALSE(Child<QPushButton>(window, "AddCodeBtn")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(window, "DefineCodeBtn")->isEnabled());

    Child<QListWidget>(window, "OutputComponentList")->item(0)->setSelected(true);
    // Removing one code brings the list below ten and enables both buttons again.
    Child<QPushButton>(window, "RemoveCodeBtn")->click();
    EXPECT_EQ(Child<QListWidget>(window, "OutputComponentList")->count(), 9);
    EXPECT_TRUE(Child<QPushButton>(window, "AddCodeBtn")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(window, "DefineCodeBtn")->isEnabled());
}

TEST(TFBMainSettings, SmallHandlersOfThePages)
{
    ScopedRecordingMessageService messages;
    TFBMain window;
    // The P1 source format sets P1_Source, unchecks the SPS button and swaps the SPS parse panel
    // for the P1 ID panel.
    Child<QRadioButton>(window, "SFormatP1")->click();
    EXPECT_TRUE(window.mainParms.P1_Source);
    EXPECT_FALSE(Child<QRadioButton>(window, "SFormatSPS")->isChecked());
    EXPECT_TRUE(Child<QWidget>(window, "SPSParsePanel")->isHidden());
    EXPECT_FALSE(Child<QWidget>(window, "P1IDPanel")->isHidden());
    Child<QRadioButton>(window, "SFormatSPS")->click();
    EXPECT_FALSE(window.mainParms.P1_Source);
    EXPECT_TRUE(Child<QWidget>(window, "P1IDPanel")->isHidden());

    // Unchecked first, so the click checks it and shows the column edit; the second click hides
    // the parse edits.
    Child<QCheckBox>(window, "SLineParse")->setChecked(false);
    Child<QCheckBox>(window, "SLineParse")->click();
    EXPECT_FALSE(Child<QLineEdit>(window, "SLineCol")->isHidden());
    Child<QCheckBox>(window, "SLineParse")->click();
    EXPECT_TRUE(Child<QLineEdit>(window, "SLineLen")->isHidden());

    // Receiver output choice 2 hides the interpolation list.
    Child<QComboBox>(window, "OutputReceivers")->setCurrentIndex(2);
    window.Settings().InterpolationChange();
    EXPECT_TRUE(Child<QComboBox>(window, "Interpolation")->isHidden());
    // With choice 0 the list shows, and interpolation 0 hides the distance edit; interpolation 1
    // shows it.
    Child<QComboBox>(window, "OutputReceivers")->setCurrentIndex(0);
    Child<QComboBox>(window, "Interpolation")->setCurrentIndex(0);
    window.Settings().InterpolationChange();
    EXPECT_FALSE(Child<QComboBox>(window, "Interpolation")->isHidden());
    EXPECT_TRUE(Child<QLineEdit>(window, "InterpolateDistance")->isHidden());
    Child<QComboBox>(window, "Interpolation")->setCurrentIndex(1);
    window.Settings().InterpolationChange();
    EXPECT_FALSE(Child<QLineEdit>(window, "InterpolateDistance")->isHidden());

    // Cleared so the checks below can tell whether these handlers mark the project modified.
    window.modified = false;
    Child<QComboBox>(window, "TransponderMatchingOption")->setCurrentIndex(1);
    // The tooltip describes the selected matching option.
    EXPECT_TRUE(Child<QComboBox>(window, "TransponderMatchingOption")->toolTip().startsWith("Match transponders to receivers using ID number"));
    Child<QCheckBox>(window, "SourceMatchingTime")->setChecked(true);
    Child<QCheckBox>(window, "SourceMatchingID")->setChecked(false);
    Child<QCheckBox>(window, "SourceMatchingTime")->click();  // would leave neither
    // Time was about to be unchecked while ID was off, so ID is checked again to keep one matching
    // method.
    EXPECT_TRUE(Child<QCheckBox>(window, "SourceMatchingID")->isChecked());
    // Neither the matching option nor the forced check marked the project modified.
    EXPECT_FALSE(window.modified);

    // 1929 is refused with exactly one message that names 1930.
    Child<QLineEdit>(window, "StartYear")->setText(QStringLiteral("1929"));
    window.Settings().StartYearChange();
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_NE(messages.Texts()[0].find("1930"), std::string::npos);
    window.mainParms.Start_Year = 0;
    // Typed one digit at a time; the partial years raise no new message, and 2024 is stored.
    for (const char* typed : {"2", "20", "202", "2024"}) {
        Child<QLineEdit>(window, "StartYear")->setText(QLatin1String(typed));
        window.Settings().StartYearChange();
    }
    EXPECT_EQ(window.mainParms.Start_Year, 2024);
    EXPECT_EQ(messages.Texts().size(), 1u);

    // The field says what it wants; it takes every key typed (never cut), and a year that is
    // not four digits at most is refused by name by the commands that use it.
    EXPECT_EQ(Child<QLineEdit>(window, "StartYear")->toolTip(), "Year of survey start");
    // The last input row is the start-year row; RowProblem gives an empty text for a year it
    // accepts: up to four digits, with signs, points and letters refused.
    for (const auto& [typed, taken] : {std::pair{"2024", true}, {"19", true}, {"20a4", false},
                                       {"12345", false}, {"-202", false}, {"2.02", false}}) {
        auto* year = Child<QLineEdit>(window, "StartYear");
        year->clear();
        // Typed key by key, and the edit keeps every character.
        QTest::keyClicks(year, QLatin1String(typed));
        EXPECT_EQ(year->text(), QLatin1String(typed));
        EXPECT_EQ(ControlRows::RowProblem(ControlRows::InputRows()[ControlRows::InputRows().size() - 1],
                                          {year->text().toStdString()})
                      .empty(),
                  taken)
            << typed;
    }
    EXPECT_EQ(Child<QCheckBox>(window, "UseCMPrecision")->text(), "Use cm precision");
}

// Without a project the form holds a new project's settings: typed text that is no number
// changes none of them, and Save refuses it before it asks where to save.
TEST(TFBMainSettings, TypedTextThatIsNoNumberIsNotStoredWithoutAProject)
{
    // A runner with nothing scripted, so any dialog opened would show up in Seen.
    ScopedRecordingMessageService messages;
    ScriptedModalRunner runner;
    TFBMain window;
    auto* edit = Child<QLineEdit>(window, "MaxIterations");
    // The edit first shows the stored value.
    EXPECT_EQ(edit->text().toStdString(), std::to_string(window.mainParms.Max_Iterations));
    edit->clear();
    // Each keystroke is applied as it is typed.
    QTest::keyClicks(edit, QStringLiteral("4x"));
    // The "4" typed before the "x" was a number; the "4x" is never 0.
    EXPECT_EQ(window.mainParms.Max_Iterations, 4);
    // Save fails on the invalid text before any dialog asks where to save.
    EXPECT_FALSE(window.Project().MainMenuFileSaveProjectClick());
    EXPECT_TRUE(runner.Seen().empty());
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{
                                    "\"4x\" is not a value for Max iterations.\n\nEnter a whole number from 0 to 999."});
    // The refused text is left in the edit.
    EXPECT_EQ(edit->text(), QStringLiteral("4x"));
}
