/*
 * Checks that the main window's file list, transponder list and adjustment page show their texts
 * whole. Each test builds a TFBMain at a fixed size, changes receivers or rows, calls
 * RefreshTransponderList and then runs processEvents so that queued layout and column resizing
 * happen before any width is read. A column fits when its width reaches the header's section size
 * hint, the view's size hint for the column or index, or the font advance of each cell text.
 * Screenshots are saved at the main states, and each transponder test empties the receiver list at
 * the end.
 */
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "Windowcontrols.h"
#include "shell/Fbmainform.h"
#include "shell/Filelistitems.h"
#include "shell/Transponderpanel.h"
#include "support/Recordingmessageservice.h"
#include "support/Screenshots.h"

namespace {

// The column shows its whole header and its whole values.
void ExpectFits(QAbstractItemView& view, QHeaderView& header, int column, const char* name)
{
    // Names the column in any failure, since one test checks several columns through this helper.
    SCOPED_TRACE(name);
    // Confirms that the index still belongs to the named header, so a reordered model fails here
    // instead of measuring the wrong column.
    EXPECT_EQ(view.model()->headerData(column, Qt::Horizontal).toString(), QLatin1String(name));
    // The section size hint covers the header text, and the column size hint in the next check
    // covers the widest value the view measures.
    EXPECT_GE(header.sectionSize(column), header.sectionSizeHint(column));
    EXPECT_GE(header.sectionSize(column), view.sizeHintForColumn(column));
}

}  // namespace

// Covers three cases: first fill with no stored widths, statuses that arrive after the first fill,
// and widths the project stored, which must be left alone.
TEST(MainWindowColumns, FileAndTransponderListsFitWhenFirstFilled)
{
    TestSupport::ScopedRecordingMessageService messages;
    TFBMain window;
    // A fixed window size keeps the widths and screenshots comparable between runs.
    window.resize(980, 635);
    window.show();

    // A used data file with its format, as a project open fills the list.
    FileRow row;
    row.name = "survey_obs_001.txt";
    row.modified = 46000.75;
    row.size = 123456;
    row.extra = "Synthetic transponder format";
    FileListItems::Append(*Child<QTreeWidget>(window, "XDstList"), row);
    // Lets the resize that the append queues take effect before the widths are measured.
    QApplication::processEvents();
    ExpectFits(*Child<QTreeWidget>(window, "XDstList"), *Child<QTreeWidget>(window, "XDstList")->header(), 1, "Modified");
    ExpectFits(*Child<QTreeWidget>(window, "XDstList"), *Child<QTreeWidget>(window, "XDstList")->header(), 3, "Format");

    // A project without stored column widths: the transponder list fits its columns.
    window.mainParms.Transponder_Col_Widths.clear();
    // Three receivers with five-digit RMD and three-digit TLA counts, so values as well as headers
    // have to fit in columns 2 to 4.
    for (int k = 0; k < 3; ++k) {
        receiver_struct r;
        r.linenum = 1001;
        r.num = 2001 + k;
        r.sps_index = 1;
        r.rmd_count = 12345;
        r.tla_count = 678;
        window.receivers.push_back(r);
    }
    window.RefreshTransponderList();
    QApplication::processEvents();
    // The header is read once and reused for the three columns below.
    QHeaderView& header = *Child<QTableView>(window, "TransponderList")->horizontalHeader();
    ExpectFits(*Child<QTableView>(window, "TransponderList"), header, 2, "Failures");
    ExpectFits(*Child<QTableView>(window, "TransponderList"), header, 3, "RMD");
    ExpectFits(*Child<QTableView>(window, "TransponderList"), header, 4, "TLA");
    TestSupport::SaveScreenshot(window, "main-window-fitted-columns.png");

    // A list first filled before any movement detection, whose statuses come with a later
    // run, or opened with the column's width stored narrow: every status shows whole.
    for (const std::vector<std::int32_t>& stored : {std::vector<std::int32_t>{}, std::vector<std::int32_t>{150, 58, 135, 30, 40}}) {
        SCOPED_TRACE(stored.empty() ? "fitted" : "stored narrow");
        // The list is emptied and refreshed first so that the fill below counts as a first fill.
        window.receivers.clear();
        window.RefreshTransponderList();
        // The widths are set both in the parameters and on the panel; an empty vector means none
        // are stored, and the narrow one gives the status column only 30.
        window.mainParms.Transponder_Col_Widths = stored;
        window.Transponders().SetColumnWidths(stored);
        for (int k = 0; k < 4; ++k) {
            receiver_struct r;
            r.linenum = 1001;
            r.num = 2001 + k;
            // At first fill only row 0 has a status, so any fitting done then sees short texts;
            // the later run below must widen the column.
            r.rmd_status = k == 0 ? RmdStatus::Ok : RmdStatus::None;
            window.receivers.push_back(r);
        }
        window.RefreshTransponderList();
        QApplication::processEvents();
        // Four different statuses, one per row, so the widest status text, whichever it is, is
        // among them.
        const RmdStatus run[] = {RmdStatus::Ok, RmdStatus::Incomplete, RmdStatus::Fail, RmdStatus::Winsize};
        for (int k = 0; k < 4; ++k) {
            window.receivers[static_cast<std::size_t>(k)].rmd_status = run[k];
            window.receivers[static_cast<std::size_t>(k)].rmd_count = 12;
        }
        window.RefreshTransponderList();
        QApplication::processEvents();
        QTableView& list = *Child<QTableView>(window, "TransponderList");
        for (int k = 0; k < 4; ++k) {
            const QString text = list.model()->index(k, 3).data().toString();
            SCOPED_TRACE(text.toStdString());
            // Each status text plus 8 pixels must fit in column 3, for both the fitted and the
            // stored narrow widths.
            EXPECT_GE(list.columnWidth(3), list.fontMetrics().horizontalAdvance(text) + 8);
        }
        // The cast calls the size hint through the public base-class method; the call still
        // dispatches to QTableView's override.
        EXPECT_GE(list.columnWidth(3), static_cast<QAbstractItemView&>(list).sizeHintForColumn(3));
        Child<QTabWidget>(window, "PageControl")->setCurrentWidget(Child<QWidget>(window, "OptionsPage"));
        TestSupport::SaveScreenshot(window, stored.empty() ? "main-window-rmd-column.png" : "main-window-rmd-column-stored.png");
    }

    // Widths the project stored stay as the person left them.
    window.receivers.clear();
    window.RefreshTransponderList();
    // Narrow stored widths (30 for Failures), applied directly to the view before any row exists.
    window.mainParms.Transponder_Col_Widths = {120, 60, 30, 30, 30};
    for (int column = 0; column < 5; ++column)
        Child<QTableView>(window, "TransponderList")->setColumnWidth(column, window.mainParms.Transponder_Col_Widths[column]);
    receiver_struct r;
    r.linenum = 1001;
    r.num = 2001;
    window.receivers.push_back(r);
    window.RefreshTransponderList();
    QApplication::processEvents();
    // Adding a row and refreshing must not refit a stored width: column 2 stays at 30 even though
    // its header needs more.
    EXPECT_EQ(Child<QTableView>(window, "TransponderList")->columnWidth(2), 30);
    window.receivers.clear();
    window.RefreshTransponderList();
}

// For each of three test names, the label must be wide enough for its text, and its right edge
// must stay inside the scroll area's viewport.
TEST(MainWindowTexts, AdjustmentPageShowsTheWholeTestName)
{
    TestSupport::ScopedRecordingMessageService messages;
    TFBMain window;
    window.resize(980, 635);
    window.show();
    auto* used = window.findChild<QLabel*>(QStringLiteral("StatTestUsed"));
    // Stops here if the label is missing rather than dereferencing null below.
    ASSERT_NE(used, nullptr);
    for (const char* shown : {"None", "Auto Rej", "Auto Wt"}) {
        used->setText(QLatin1String(shown));
        QApplication::processEvents();
        SCOPED_TRACE(shown);
        EXPECT_GE(used->width(), used->fontMetrics().horizontalAdvance(used->text()));
        const QWidget* viewport = Child<QScrollArea>(window, "ParmsScrollBox")->viewport();
        // Maps the label's right edge into viewport coordinates, so clipping by the scroll area
        // shows up as an x past the viewport width.
        EXPECT_LE(used->mapTo(viewport, QPoint(used->width(), 0)).x(), viewport->width()) << "inside the column";
    }
}

// Every row's caption and failures show whole: rows out of view when the list was fitted
// (the later indexes), failures a run gives after the list was first filled, and a list
// opened with widths stored narrow.
TEST(MainWindowColumns, CaptionsAndFailuresShowWholeInEveryRow)
{
    TestSupport::ScopedRecordingMessageService messages;
    TFBMain window;
    window.resize(980, 635);
    window.show();
    Child<QTabWidget>(window, "PageControl")->setCurrentWidget(Child<QWidget>(window, "OptionsPage"));
    // Stored narrow gives the caption column 120 and the failures column 30.
    for (const std::vector<std::int32_t>& stored : {std::vector<std::int32_t>{}, std::vector<std::int32_t>{120, 60, 30, 30, 30}}) {
        SCOPED_TRACE(stored.empty() ? "fitted" : "stored narrow");
        window.receivers.clear();
        window.RefreshTransponderList();
        window.mainParms.Transponder_Col_Widths = stored;
        window.Transponders().SetColumnWidths(stored);
        for (int k = 0; k < 40; ++k) {
            receiver_struct r;
            r.linenum = 1001;
            // Numbers cycle 2001 to 2008 and the index rises every third row, so row 39 gets ID
            // 2008 and index 14, as checked below.
            r.num = 2001 + k % 8;
            r.sps_index = 1 + k / 3;  // up to index 14, far below the rows in view
            window.receivers.push_back(r);
        }
        window.RefreshTransponderList();
        QApplication::processEvents();
        // The run: the adjustment fails some receivers, one for several reasons.
        for (int k = 0; k < 40; k += 3) {
            receiver_struct& r = window.receivers[static_cast<std::size_t>(k)];
            r.status = ReceiverStatus::Failed;
            r.failflags.Include(7);  // Geometry
            if (k % 2 == 0)
                r.failflags.Include(2);  // Convergence
        }
        window.RefreshTransponderList();
        QApplication::processEvents();
        QTableView& list = *Child<QTableView>(window, "TransponderList");
        EXPECT_EQ(list.model()->index(39, 0).data().toString(), QStringLiteral("Line 1001 ID 2008 Index 14"));
        EXPECT_EQ(list.model()->index(36, 2).data().toString(), QStringLiteral("Convergence, Geometry"));
        // Every row is checked, including rows outside the visible area when the list was fitted,
        // for the caption and failures columns.
        for (int row = 0; row < 40; ++row)
            for (int column : {0, 2}) {
                const QModelIndex index = list.model()->index(row, column);
                SCOPED_TRACE(index.data().toString().toStdString());
                EXPECT_GE(list.columnWidth(column), static_cast<QAbstractItemView&>(list).sizeHintForIndex(index).width());
            }
        // Scrolls so that the screenshot shows the last, longest captions.
        list.scrollToBottom();
        TestSupport::SaveScreenshot(window, stored.empty() ? "main-window-failures.png" : "main-window-failures-stored.png");
    }
    // Leaves the window with no receivers before it is destroyed.
    window.receivers.clear();
    window.RefreshTransponderList();
}
