/*
 * Checks the rules behind the transponder list and the Qt pieces built on them. The rules cover
 * row texts, the row sets used by the selection commands, the flag commands, solve ticks
 * remembered across work, and the results panel texts. The Qt pieces are TransponderListModel, the
 * TransponderList view helpers and KeyHooks, each tried on a bare QTableView. The rule functions
 * take the receiver vector and row numbers and return rows or texts. The model keeps its own
 * cached copy of the rows, which Refresh and RefreshRow update. Rx builds a receiver with only
 * line, point, index and status set, so each test shows the fields it relies on.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>

#include "shell/Transponderlistmodel.h"
#include "shell/Transponderrows.h"

namespace {

// Every other field keeps its receiver_struct default; for example, compute.solve starts true, as
// the flag commands test shows.
receiver_struct Rx(double line, double point, std::int32_t index, ReceiverStatus status = ReceiverStatus::NotComputed)
{
    receiver_struct r;
    r.linenum = line;
    r.num = point;
    r.sps_index = index;
    r.status = status;
    return r;
}

// --- Rows ------------------------------------------------------------------------------

TEST(Transponderrows, RowTextsAndImages)
{
    // Failed with flags 1 and 4, which read "Insufficient Obs, SMA". Solve is off, with three
    // failing RMDs and four TLAs.
    receiver_struct failed = Rx(1001, 2001.5, 2, ReceiverStatus::Failed);
    failed.failflags.Include(1).Include(4);
    failed.compute.solve = false;
    failed.rmd_count = 3;
    failed.rmd_status = RmdStatus::Fail;
    failed.tla_count = 4;

    receiver_struct incomplete = Rx(1001, 2002, 1, ReceiverStatus::NotComputed);
    incomplete.rmd_status = RmdStatus::Incomplete;

    receiver_struct constrained = Rx(1002.25, 7, 1, ReceiverStatus::NotComputed);
    constrained.compute.constrained = true;
    // Fail flags of a receiver that has not failed give no failure text.
    constrained.failflags.Include(0);  // not failed: no reasons shown

    receiver_struct solved = Rx(1003, 3001, 12, ReceiverStatus::Solved);

    struct Case {
        const receiver_struct* receiver;
        // Row fields in order: caption, constrained, failure text, RMD text, TLA text, solve tick
        // and solved. RMD text is the count and the status word, with nothing in front when the
        // count is zero. TLA text is empty for zero.
        TransponderRow row;
    } cases[] = {
        {&failed, {"Line 1001 ID 2001.5 Index 2", false, "Insufficient Obs, SMA", "3 Fail", "4", false, false}},
        {&incomplete, {"Line 1001 ID 2002 Index 1", false, "", " Incomplete", "", true, false}},
        {&constrained, {"Line 1002.25 ID 7 Index 1", true, "", " ", "", true, false}},
        {&solved, {"Line 1003 ID 3001 Index 12", false, "", " ", "", true, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransponderRowOf(*c.receiver), c.row) << c.row.caption;
    EXPECT_STREQ(TransponderColumnCaption(0), "Transponders");
    EXPECT_STREQ(TransponderColumnCaption(4), "TLA");
}

// --- Selection and flag commands -------------------------------------------------------

std::vector<receiver_struct> Fleet()
{
    // Row 0 is solved, row 1 failed, row 2 never computed and row 3 solved. Row 1 is index 1 and
    // row 2 index 2 of the same point. Each flag below puts rows into a different set in the next
    // test.
    std::vector<receiver_struct> rs{Rx(1, 1, 1, ReceiverStatus::Solved), Rx(1, 2, 1, ReceiverStatus::Failed),
                                    Rx(1, 2, 2, ReceiverStatus::NotComputed), Rx(1, 3, 1, ReceiverStatus::Solved)};
    rs[0].rmd_status = RmdStatus::Ok;
    rs[1].rmd_status = RmdStatus::Fail;
    rs[1].rmd_count = 1;
    rs[2].rmd_status = RmdStatus::None;
    rs[3].rmd_status = RmdStatus::Ok;
    rs[3].rmd_count = 2;
    rs[0].tla_done = true;
    rs[2].tla_done = true;
    rs[2].tla_count = 1;
    // pass is cleared on the solved row 0 so that MarkRowsSolved can be seen keeping it.
    rs[0].pass = false;
    return rs;
}

TEST(Transponderrows, SelectionCommands)
{
    const std::vector<receiver_struct> rs = Fleet();
    using Rows = std::vector<std::int32_t>;
    EXPECT_EQ(AllRows(rs), (Rows{0, 1, 2, 3}));
    EXPECT_EQ(SolvedRows(rs), (Rows{0, 3}));
    EXPECT_EQ(FailureRows(rs), (Rows{1, 2}));  // never computed too
    // Rows whose RMD status is not Ok: Fail on row 1 and None on row 2.
    EXPECT_EQ(RmdIncompleteRows(rs), (Rows{1, 2}));
    // Rows with an RMD count above zero.
    EXPECT_EQ(RmdFoundRows(rs), (Rows{1, 3}));
    // Rows whose tla_done is false.
    EXPECT_EQ(TlaNotDoneRows(rs), (Rows{1, 3}));
    EXPECT_EQ(TlaFoundRows(rs), (Rows{2}));
    // The complement within the given row count. A count of 0 gives nothing.
    EXPECT_EQ(InvertedRows(4, {0, 2}), (Rows{1, 3}));
    EXPECT_EQ(InvertedRows(0, {}), Rows{});
    // Only row 2 has index 2. A number no receiver has gives an empty set that is still a value.
    // Text or a fraction gives no value at all, which the window reports as "not a value for
    // Index".
    EXPECT_EQ(RowsOfIndexText(rs, "2"), Rows{2});
    EXPECT_EQ(RowsOfIndexText(rs, "1"), (Rows{0, 1, 3}));
    EXPECT_EQ(RowsOfIndexText(rs, "9"), Rows{});
    EXPECT_FALSE(RowsOfIndexText(rs, "x").has_value());
    EXPECT_FALSE(RowsOfIndexText(rs, "1.5").has_value());
    EXPECT_TRUE(AllRows({}).empty());
}

TEST(Transponderrows, FlagCommands)
{
    std::vector<receiver_struct> rs = Fleet();
    // Every receiver starts saved, so a later check can show which ones the constrain command
    // unmarks.
    for (receiver_struct& r : rs)
        r.saved = true;

    // Row 9 does not exist and is passed over.
    SetSolveOfRows(rs, {1, 3, 9}, false);
    EXPECT_FALSE(rs[1].compute.solve);
    EXPECT_FALSE(rs[3].compute.solve);
    EXPECT_TRUE(rs[0].compute.solve);
    SetSolveOfRows(rs, {1}, true);
    EXPECT_TRUE(rs[1].compute.solve);
    SetAllReceiversToSolve(rs);
    EXPECT_TRUE(rs[3].compute.solve);

    // Row 0 was already solved and keeps pass false. Row 1 becomes solved and gets pass true.
    MarkRowsSolved(rs, {0, 1});
    EXPECT_EQ(rs[0].status, ReceiverStatus::Solved);
    EXPECT_FALSE(rs[0].pass);  // already solved: pass kept
    EXPECT_EQ(rs[1].status, ReceiverStatus::Solved);
    EXPECT_TRUE(rs[1].pass);
    // Marking a row failed leaves pass as it was, so row 1 keeps true.
    MarkRowsFailed(rs, {1, 2});
    EXPECT_EQ(rs[1].status, ReceiverStatus::Failed);
    EXPECT_TRUE(rs[1].pass);  // unchanged
    EXPECT_EQ(rs[2].status, ReceiverStatus::Failed);

    // Constraining unmarks saved on that row only.
    SetConstrainedOfRows(rs, {2}, true);
    EXPECT_TRUE(rs[2].compute.constrained);
    EXPECT_FALSE(rs[2].saved);
    EXPECT_TRUE(rs[1].saved);
    SetConstrainedOfRows(rs, {2}, false);
    EXPECT_FALSE(rs[2].compute.constrained);
}

// A tick made while work ran lands on the same receiver of the lists the work gives back,
// wherever that receiver now stands; the last tick counts and a receiver gone is passed over.
TEST(Transponderrows, SolveFlagsTickedWhileWorkRanFollowTheirReceivers)
{
    struct Case {
        const char* name;
        std::vector<receiver_struct> back;  // the lists the work gives back, every flag set
        std::vector<bool> solve;            // their flags once the ticks are applied
    };
    const std::vector<receiver_struct> before{Rx(1001, 1, 1), Rx(1001, 2, 1), Rx(1001, 3, 1)};
    // Edits find their receiver by line, point and index, not by position. Point 2 read later at
    // position 2 still gets the false. When the ticked receiver is gone, nothing changes. Index 2
    // of the same point keeps true.
    const Case cases[] = {
        {"the same rows", before, {true, false, true}},
        {"a receiver read in front", {Rx(1000, 9, 1), Rx(1001, 1, 1), Rx(1001, 2, 1), Rx(1001, 3, 1)},
         {true, true, false, true}},
        {"the ticked receiver gone", {Rx(1001, 1, 1), Rx(1001, 3, 1)}, {true, true}},
        {"another index of the point", {Rx(1001, 1, 1), Rx(1001, 2, 1), Rx(1001, 2, 2)}, {true, false, true}},
    };
    // Two notes of the same receiver give one edit, holding its last value, false.
    std::vector<SolveFlagEdit> edits;
    std::vector<receiver_struct> ticked = before;
    ticked[1].compute.solve = true;
    NoteSolveFlagEdit(edits, ticked[1]);
    ticked[1].compute.solve = false;
    NoteSolveFlagEdit(edits, ticked[1]);
    ASSERT_EQ(edits.size(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<receiver_struct> back = c.back;
        // Every flag starts true, so any false comes from an applied edit.
        for (receiver_struct& r : back)
            r.compute.solve = true;
        ApplySolveFlagEdits(back, edits);
        std::vector<bool> solve;
        for (const receiver_struct& r : back)
            solve.push_back(r.compute.solve);
        EXPECT_EQ(solve, c.solve);
    }
}

// --- Results panel ---------------------------------------------------------------------

struct PanelFixture : ::testing::Test {
    receiver_struct r = Rx(1001, 2001.5, 11, ReceiverStatus::Solved);
    tessor_parms_struct parms;
    std::vector<comparmset_struct> comp;
    std::vector<rejparmset_struct> rej;
    std::vector<source_struct> sources;

    void SetUp() override
    {
        r.compute.E0 = 500000.0;
        r.compute.N0 = 6000000.0;
        r.compute.E = 500003.0;
        r.compute.N = 6000004.0;
        r.compute.Z = -101.26;
        r.depth_computed = true;
        r.compute.scale = 1.00012;
        r.compute.co_sc = -0.126;
        r.compute.unit_variance = 1.234;
        r.compute.deg_freedom = 17;
        r.obs_input = 40;
        r.obs_rejected = 3;
        r.compute.num_iterations = 4;
        r.compute.sma = 0.84;
        r.compute.ellipse_f = 0.25;
        r.compute.extrel = 2.5;
        r.compute.coefficients = {1.2345678, -0.5};
        // comp_parm_set 1 picks the second set, b: poly order 3, convergence 0.010 and max Rx
        // interval 12.5. rej_parm_set 0 picks x.
        r.comp_parm_set = 1;
        r.rej_parm_set = 0;
        // Scale and CO show values only while the main parms solve them.
        parms.Solve_Scale = true;
        parms.Solve_CO = true;

        comparmset_struct a;
        a.Poly_Order = 2;
        a.Test_Type = 1;
        a.Confidence = 6;
        a.Power = 4;
        a.Critical_Value = 3.291f;
        a.Default_Fb_Sd = 0.5f;
        comparmset_struct b = a;
        b.Poly_Order = 3;
        b.Convergence = 0.01f;
        b.Rx_Int = 12.5f;
        comp = {a, b};
        rejparmset_struct x;
        x.Max_Extrel = 3.456f;
        x.Min_DoF = 5;
        rej = {x};

        source_struct s;
        s.linenum = 3001;
        s.num = 45;
        s.sps_index = 2;
        sources = {source_struct{}, s};
        FB_struct fb;
        fb.type = 'L';
        fb.s_idx = 1;
        r.fbs = {FB_struct{}, fb};
        r.compute.extrelob = 1;
    }
    ResultsPanelTexts Texts() const { return FormatResultsPanel(r, parms, comp, rej, sources); }
};

TEST_F(PanelFixture, ResultLabels)
{
    const ResultsPanelTexts t = Texts();
    // Worked roundings: 3 rejected of 40 gives 7.5 percent. Depth -101.26 shows as -101.3, scale
    // 1.00012 as 1.000, CO -0.126 as -0.13, SMA 0.84 as 0.8, and the max extrel 3.456 as 3.46.
    const std::pair<const char*, const char*> expected[] = {
        {"Line", "1001"},          {"Station", "2001.5"},  {"IndexNum", "B"},          {"Easting", "500003.0"},
        {"Northing", "6000004.0"}, {"Depth", "-101.3"},    {"Scale", "1.000"},         {"CO", "-0.13"},
        {"DeltaR", "5.0"},         {"DeltaE", "3.0"},      {"DeltaN", "4.0"},          {"UnitVariance", "1.23"},
        {"DegreesFreedom", "17"},  {"PercentRej", "7.5"},  {"NumIterations", "4"},     {"SMA", "0.8"},
        {"EllipseFlat", "0.250"},  {"Extrel", "2.500"},    {"ExtrelOb", "Line 3001 SP 45 index 2"},
        {"PolyOrderUsed", "3"},    {"ConvergenceUsed", "0.010"}, {"MaxRxIntUsed", "12.5"},
        {"StatTestUsed", "Auto Rej"}, {"ConfidenceUsed", "99.9"}, {"PowerUsed", "20"}, {"CriticalValUsed", "3.291"},
        {"MaxExtrelUsed", "3.46"}, {"MinDoFUsed", "5"},
    };
    for (const auto& [name, text] : expected)
        EXPECT_EQ(t.Text(name), text) << name;
    EXPECT_EQ(t.coefficients, (std::vector<std::string>{"1.234 568", "-0.500 000"}));
    // Forty labels in all, whatever their texts.
    EXPECT_EQ(t.labels.size(), 19u + 21u);
}

TEST_F(PanelFixture, NotComputedAndParameterSetChoice)
{
    r.depth_computed = false;
    parms.Solve_Scale = false;  // the main set decides, whatever set computed the receiver
    parms.Solve_CO = false;
    r.comp_parm_set = 7;         // beyond the list: the last set
    ResultsPanelTexts t = Texts();
    EXPECT_EQ(t.Text("Depth"), "not computed");
    EXPECT_EQ(t.Text("Scale"), "not computed");
    EXPECT_EQ(t.Text("CO"), "not computed");
    EXPECT_EQ(t.Text("Easting"), "500003.0");
    // Position 7 is past the two sets, so the last set is used and its poly order 3 shows.
    EXPECT_EQ(t.Text("PolyOrderUsed"), "3");

    parms.Rmd_Parms.RMD_Enable = true;  // RMD on: the first sets
    EXPECT_EQ(Texts().Text("PolyOrderUsed"), "2");
    parms.Rmd_Parms.RMD_Enable = false;

    comp[1].Test_Type = 0;  // no test: its three labels empty
    t = Texts();
    EXPECT_EQ(t.Text("StatTestUsed"), "None");
    EXPECT_EQ(t.Text("ConfidenceUsed"), "");
    EXPECT_EQ(t.Text("PowerUsed"), "");
    EXPECT_EQ(t.Text("CriticalValUsed"), "");

    r.comp_parm_set = -1;  // no valid position, empty lists
    rej.clear();
    t = Texts();
    EXPECT_EQ(t.Text("PolyOrderUsed"), "");
    EXPECT_EQ(t.Text("MinDoFUsed"), "");
    // With no parameter set found, only the set-based labels go empty; the receiver's identity
    // labels still fill.
    EXPECT_EQ(t.Text("Line"), "1001");
}

// A receiver not yet computed shows which receiver it is and no results; computed ones
// (failed ones too) show their results.
TEST_F(PanelFixture, OnlyAComputedReceiverShowsResults)
{
    // Solved, failed and interpolated receivers all get the full formatted panel.
    for (ReceiverStatus status : {ReceiverStatus::Solved, ReceiverStatus::Failed, ReceiverStatus::Interpolated}) {
        r.status = status;
        const ResultsPanelTexts shown = ResultsPanelOf(r, parms, comp, rej, sources);
        EXPECT_EQ(shown.labels, Texts().labels);
        EXPECT_EQ(shown.coefficients, Texts().coefficients);
    }
    r.status = ReceiverStatus::NotComputed;
    const ResultsPanelTexts empty = ResultsPanelOf(r, parms, comp, rej, sources);
    ASSERT_EQ(empty.labels.size(), Texts().labels.size());
    for (std::size_t i = 0; i < empty.labels.size(); ++i) {
        const std::string& name = empty.labels[i].first;
        EXPECT_EQ(name, Texts().labels[i].first);
        // A receiver never computed keeps only Line, Station and IndexNum filled. Every other
        // label is empty and no coefficients are shown.
        const bool identity = name == "Line" || name == "Station" || name == "IndexNum";
        EXPECT_EQ(empty.labels[i].second, identity ? Texts().Text(name) : "") << name;
    }
    EXPECT_EQ(empty.Text("Station"), "2001.5");
    EXPECT_TRUE(empty.coefficients.empty());
}

TEST_F(PanelFixture, ExtrelObservationOnlyForASourceInRange)
{
    const auto extrelOb = [this] { return Texts().Text("ExtrelOb"); };
    r.fbs[1].s_idx = 5;  // outside the sources
    EXPECT_EQ(extrelOb(), "");
    // A sectioned file's observation carries the position of the shot it was matched to:
    // the shot is still named. A pinger position with no shot names none.
    r.fbs[1].s_idx = 1;
    // The observation has a position of its own but is still matched to shot 1, so that shot is
    // named.
    r.fbs[1].has_position = true;
    EXPECT_EQ(extrelOb(), "Line 3001 SP 45 index 2");
    // A position with no matched shot names nothing.
    r.fbs[1].s_idx = -1;
    EXPECT_EQ(extrelOb(), "");
    r.fbs[1].s_idx = 1;
    r.fbs[1].has_position = false;
    // Without a position, type 'E' names no shot even though s_idx is in range.
    r.fbs[1].type = 'E';
    EXPECT_EQ(extrelOb(), "");
    r.fbs[1].type = 'L';
    r.compute.extrelob = 2;  // observations not loaded that far
    EXPECT_EQ(extrelOb(), "");
    r.compute.extrelob = -1;
    EXPECT_EQ(extrelOb(), "");
}

TEST(Transponderrows, Pictures)
{
    EXPECT_EQ(PictureText(0.25, 3), "0.250");
    // -0.01 rounded to one decimal shows as 0.0, with no minus sign.
    EXPECT_EQ(PictureText(-0.01, 1), "0.0");
    // 2.45 at zero decimals shows as "2".
    EXPECT_EQ(PictureText(2.45, 0), "2");
    EXPECT_EQ(CoefficientText(1.2345678), "1.234 568");
    // Only the decimals are grouped in threes; the integer part 1234 stays whole.
    EXPECT_EQ(CoefficientText(-1234.5), "-1234.500 000");
}

// --- The model -------------------------------------------------------------------------

TEST(Transponderlistmodel, PaintsFromItsCacheAndTogglesSolve)
{
    std::vector<receiver_struct> rs{Rx(1001, 1, 1, ReceiverStatus::Solved), Rx(1001, 2, 1, ReceiverStatus::Failed)};
    rs[1].compute.constrained = true;
    TransponderListModel model(rs);
    // Before Refresh the model has no rows, because it paints only from its cache.
    EXPECT_EQ(model.rowCount(), 0);
    model.Refresh();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Failures");
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Line 1001 ID 1 Index 1");
    EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    // Column 0 carries the status image. Column 1 carries an image only for the constrained row 1.
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_TRUE(model.data(model.index(0, 1), Qt::DecorationRole).isNull());
    EXPECT_FALSE(model.data(model.index(1, 1), Qt::DecorationRole).isNull());
    // Only column 0 is checkable; the other columns just show text.
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsUserCheckable);

    // The vector shrinks without a refresh (an import behind a message box): painting
    // still reads the cache only.
    rs.clear();
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "Line 1001 ID 2 Index 1");
    model.Refresh();
    // A refresh empties the cache to match the now-empty vector.
    EXPECT_EQ(model.rowCount(), 0);

    rs = {Rx(1001, 1, 1, ReceiverStatus::Solved), Rx(1001, 2, 1, ReceiverStatus::Failed),
          Rx(1001, 3, 1, ReceiverStatus::NotComputed)};
    model.Refresh();
    int toggled = -1;
    // The callback gets the row whose solve was toggled through setData.
    model.SetSolveToggled([&](int row) { toggled = row; });
    EXPECT_TRUE(model.setData(model.index(2, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(rs[2].compute.solve);
    EXPECT_EQ(toggled, 2);
    EXPECT_EQ(model.data(model.index(2, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // A change of the receiver shows after RefreshRow only.
    rs[1].status = ReceiverStatus::Solved;
    // The cache still holds row 1 as unsolved until RefreshRow(1) reads the receiver again.
    EXPECT_FALSE(model.CachedRow(1)->solved);
    model.RefreshRow(1);
    EXPECT_TRUE(model.CachedRow(1)->solved);
    // Row 7 is beyond the three rows; the call only has to return.
    model.RefreshRow(7);
}

TEST(Transponderlistmodel, RefreshKeepsTheSelection)
{
    std::vector<receiver_struct> rs{Rx(1, 1, 1), Rx(1, 2, 1), Rx(1, 3, 1)};
    QTableView view;
    TransponderListModel model(rs);
    view.setModel(&model);
    TransponderListModel::ConfigureView(view);
    model.Refresh();
    // Row 1 is selected before the refresh.
    view.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    SetSolveOfRows(rs, {1}, false);
    // Selection and the new check state both hold across a refresh, and across one that adds a
    // row.
    model.Refresh();
    EXPECT_TRUE(view.selectionModel()->isRowSelected(1, QModelIndex()));
    EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    rs.push_back(Rx(1, 4, 1));
    model.Refresh();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(1, QModelIndex()));
}

TEST(Transponderlistmodel, ClickOnTheCheckIndicatorTogglesSolve)
{
    std::vector<receiver_struct> rs{Rx(1, 1, 1), Rx(1, 2, 1)};
    QTableView view;
    TransponderListModel model(rs);
    view.setModel(&model);
    TransponderListModel::ConfigureView(view);
    model.Refresh();
    // Showing the view gives the cells real geometry, so visualRect and the style rectangles are
    // meaningful.
    view.resize(500, 200);
    view.show();
    QApplication::processEvents();

    const QRect cell = view.visualRect(model.index(1, 0));
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = cell;
    // The option copies the cell's check indicator and decoration, so the style places the
    // indicator where the view paints it.
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    const QRect indicator = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
    // If the style reports no indicator rectangle, the click goes 9 pixels into the cell.
    const QPoint inside = indicator.isValid() ? indicator.center() : QPoint(cell.left() + 9, cell.center().y());
    // Mouse events go to the viewport, where the view handles them. The release carries no buttons
    // still held.
    const auto click = [&](QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &press);
        QApplication::sendEvent(view.viewport(), &release);
    };
    // A click on the indicator toggles only row 1. A second click on it turns solve back on.
    click(inside);
    EXPECT_FALSE(rs[1].compute.solve);
    EXPECT_TRUE(rs[0].compute.solve);
    click(QPoint(cell.left() + 100, cell.center().y()));  // the caption: selects, no toggle
    EXPECT_FALSE(rs[1].compute.solve);
    click(inside);
    EXPECT_TRUE(rs[1].compute.solve);
}

}  // namespace

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "shell/Keyhooks.h"
#include "shell/Transponderlist.h"

namespace {

TEST(Transponderlist, SelectExactlyAndFocusedRow)
{
    std::vector<receiver_struct> rs{Rx(1, 1, 1), Rx(1, 2, 1), Rx(1, 3, 1), Rx(1, 4, 1)};
    QTableView view;
    TransponderListModel model(rs);
    view.setModel(&model);
    TransponderListModel::ConfigureView(view);
    model.Refresh();
    // With no current row, the focused row is -1.
    EXPECT_EQ(TransponderList::FocusedRow(view), -1);
    // Row 9 is not in the four rows and is left out.
    TransponderList::SelectExactly(view, {1, 3, 9});
    EXPECT_EQ(TransponderList::SelectedRows(view), (std::vector<std::int32_t>{1, 3}));
    // Inverting {1, 3} within four rows selects {0, 2}.
    TransponderList::SelectExactly(view, InvertedRows(4, TransponderList::SelectedRows(view)));
    EXPECT_EQ(TransponderList::SelectedRows(view), (std::vector<std::int32_t>{0, 2}));
    TransponderList::SelectRow(view, 3);
    // SelectRow replaces the selection and makes that row the focused one.
    EXPECT_EQ(TransponderList::SelectedRows(view), std::vector<std::int32_t>{3});
    EXPECT_EQ(TransponderList::FocusedRow(view), 3);
    TransponderList::SelectRow(view, 4);  // not a row: nothing changes
    EXPECT_EQ(TransponderList::FocusedRow(view), 3);
    TransponderList::SelectExactly(view, {});
    EXPECT_TRUE(TransponderList::SelectedRows(view).empty());
}

TEST(Transponderlist, ResultsPanelLabelsByName)
{
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    TransponderList::ResultsPanelControls controls;
    for (const char* name : {"Easting", "EllipseFlat", "PolyOrderUsed"}) {
        auto* label = new QLabel(&panel);
        label->setObjectName(name);
        layout->addWidget(label);
        controls.labels[name] = label;
    }
    auto* coefficients = new QPlainTextEdit(&panel);
    coefficients->setObjectName("CoeffList");
    layout->addWidget(coefficients);
    controls.coefficients = coefficients;

    ResultsPanelTexts texts;
    // "Missing" has no label among the controls and is passed over.
    texts.labels = {{"Easting", "500003.0"}, {"EllipseFlat", "0.250"}, {"Missing", "x"}};
    texts.coefficients = {"1.234 568", "-0.500 000"};
    TransponderList::ApplyResultsPanel(controls, texts);
    EXPECT_EQ(panel.findChild<QLabel*>("Easting")->text(), "500003.0");
    EXPECT_EQ(panel.findChild<QLabel*>("EllipseFlat")->text(), "0.250");
    // PolyOrderUsed is not in texts, so its label shows what it held before, empty here.
    EXPECT_EQ(panel.findChild<QLabel*>("PolyOrderUsed")->text(), "");
    // Coefficient lines are joined with newlines in the text box.
    EXPECT_EQ(coefficients->toPlainText(), "1.234 568\n-0.500 000");
}

}  // namespace

#include <QDir>

namespace {

TEST(Transponderlist, ListDrawsRowsAndImages)
{
    std::vector<receiver_struct> rs{Rx(1001, 2001, 1, ReceiverStatus::Solved), Rx(1001, 2002, 1, ReceiverStatus::Failed),
                                    Rx(1001, 2002, 2, ReceiverStatus::NotComputed),
                                    Rx(1001, 2003.5, 1, ReceiverStatus::Solved)};
    rs[1].failflags.Include(1).Include(4);
    rs[1].compute.solve = false;
    rs[2].compute.constrained = true;
    rs[2].rmd_status = RmdStatus::Incomplete;
    rs[3].rmd_count = 2;
    rs[3].rmd_status = RmdStatus::Ok;
    rs[3].tla_count = 1;
    QTableView view;
    TransponderListModel model(rs);
    view.setModel(&model);
    TransponderListModel::ConfigureView(view);
    model.Refresh();
    view.resize(640, 160);
    TransponderList::SelectExactly(view, {1});
    const QImage image = view.grab().toImage();
    QDir().mkpath(TESSOR_SCREENSHOT_DIR);
    EXPECT_TRUE(image.save(QStringLiteral(TESSOR_SCREENSHOT_DIR "/Transponderlist_rows.png")));
    // The solved image's green shows in the first row.
    const QRect cell = view.visualRect(model.index(0, 0)).translated(view.viewport()->pos());
    bool green = false;
    for (int x = cell.left(); x < cell.left() + 50 && !green; ++x) {
        const QColor c = image.pixelColor(x, cell.center().y());
        // Searches the first 50 pixels of the cell's middle line for a clearly green pixel.
        green = c.green() > 140 && c.red() < 100 && c.blue() < 120;
    }
    EXPECT_TRUE(green);
}

}  // namespace

#include <QKeyEvent>

namespace {

TEST(Transponderlist, KeyHooksSeePressesAndReleases)
{
    QTableView view;
    std::vector<std::pair<int, bool>> seen;
    // The first callback sees presses and the second sees releases. Returning true from a press
    // marks the event handled, which sendEvent reports.
    new TransponderList::KeyHooks(
        &view,
        [&](int key, Qt::KeyboardModifiers) {
            seen.emplace_back(key, true);
            return key == Qt::Key_Escape;
        },
        [&](int key, Qt::KeyboardModifiers modifiers) {
            // Records whether Ctrl was held, so the expected pair shows the release arrived with
            // its modifiers.
            seen.emplace_back(key, modifiers.testFlag(Qt::ControlModifier));
            return false;
        });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::sendEvent(&view, &press));
    QApplication::sendEvent(&view, &release);
    // The Escape press and the Ctrl+A release are each seen once, in the order sent.
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{Qt::Key_Escape, true}, {Qt::Key_A, true}}));
}

}  // namespace
