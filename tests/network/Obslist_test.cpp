/*
 * Tests the observation list end to end: the filter boxes that decide which observations are
 * listed, the per-column comparers used for sorting, and column widths, captions and window
 * fitting. Fixture-based tests build an ObservationList over the fixture's sources and receivers
 * and check its cells, name and format index. They also cover the status-edit path: SetStatus
 * changes only the list's copy, TakeWriteBatch, WriteBatchTo and PutBack store it, and
 * NotWrittenText reports what could not be stored. The last tests cover marks matched to
 * observations, the save question, and CSV cells, lines, paths and text encoding.
 */
#include <gtest/gtest.h>
#include <limits>

#include <algorithm>
#include <functional>

#include "network/Obslist.h"
#include "network/Obslistfixture.h"
#include "network/Observationlist.h"
#include "import/reread/Observationcontent.h"

using namespace ObsList;
using ObsListTesting::ObsListFixture;

namespace {

// Collects one column's cells, top to bottom, in the list's current row order; the sort tests
// compare this against the order they expect.
std::vector<std::string> Column(const ObservationList& list, int column)
{
    std::vector<std::string> cells;
    for (const Row& row : list.Rows())
        cells.push_back(row.cells[static_cast<std::size_t>(column)]);
    return cells;
}

}  // namespace

TEST(ObsListFilter, CheckBoxesDecideWhatIsListed)
{
    struct Case {
        char type;
        bool rangeGated;
        ObservationStatus status;
        Filter filter;
        bool listed;
    };
    // The three Filter fields read, in order, as the gated, not-used and E/N boxes, going by how
    // the cases below use them.
    const Filter none{};
    const Filter gated{true, false, false};
    const Filter notUsed{false, true, false};
    const Filter en{false, false, true};
    const Filter gatedEn{true, false, true};
    const Filter all{true, true, true};
    using enum ObservationStatus;
    // A plain 'T' observation that is Good is listed with no box ticked. A range-gated one needs
    // the gated box, and an 'E' or 'N' needs the E/N box.
    const Case cases[] = {
        {'T', false, Good, none, true},
        {'T', false, NotUsed, none, false},
        {'T', false, NotUsed, notUsed, true},
        {'T', true, Good, none, false},
        {'T', true, Good, gated, true},
        // A range-gated observation not used follows ShowRangeGated alone.
        {'T', true, NotUsed, notUsed, false},
        {'T', true, NotUsed, gated, true},
        {'E', false, Good, none, false},
        {'N', false, Good, en, true},
        // A range-gated E needs both boxes.
        {'E', true, Good, gated, false},
        {'E', true, Good, en, false},
        {'E', true, Good, gatedEn, true},
        {'E', false, NotUsed, en, false},
        {'E', false, NotUsed, all, true},
    };
    // Only type, range gating and status are set, so IsListed must decide on these three fields
    // and the filter alone.
    for (const Case& c : cases) {
        FB_struct fb;
        fb.type = c.type;
        fb.range_gated = c.rangeGated;
        fb.status = c.status;
        EXPECT_EQ(IsListed(fb, c.filter), c.listed) << c.type << " gated " << c.rangeGated << " status " << static_cast<int>(c.status);
    }
}

TEST(ObsListCompare, ComparersAndDirections)
{
    struct Case {
        int column;
        std::string a, b;
        int direction;
        int expected;
    };
    // Direction 1 is ascending and -1 reverses the sign of the result. Columns 13 and 14 compare
    // by magnitude, so -3.00 and 3.00 tie and 4.0 sorts before -5.0. Columns 2 and 3 compare
    // numerically on the leading number, with "A12" counting as 0 and "" sorting before 0.5.
    const Case cases[] = {
        {14, "4.0", "-5.0", 1, -1},  // Residual: by magnitude
        {14, "4.0", "-5.0", -1, 1},
        {13, "-3.00", "3.00", 1, 0},
        {2, "1020", "-15", 1, 1},    // S Line: numerically
        {2, "-15", "1020", 1, -1},
        {2, "A12", "0", 1, 0},       // a letter counts 0
        {2, "A12", "-1", 1, 1},
        {3, "12A", "12", 1, 0},      // the leading number
        {3, "", "0.5", 1, -1},
        {0, "10", "9", 1, 1},
        {0, "10", "9", -1, -1},
        {1, "", "a", 1, -1},         // empty text first
        {1, "b", "a", -1, -1},
        {17, "Good", "Good", 1, 0},
    };
    // The empty last argument passes no extra settings, so every case relies on the comparer's
    // defaults.
    for (const Case& c : cases)
        EXPECT_EQ(CompareCells(ComparerOfColumn(c.column), c.a, c.b, c.direction, {}), c.expected)
            << c.column << " " << c.a << " " << c.b << " " << c.direction;
    // Column 18 is the first aux column and compares as a number, while column 9 (the time text)
    // compares as text.
    EXPECT_EQ(ComparerOfColumn(18), Comparer::Number);
    EXPECT_EQ(ComparerOfColumn(9), Comparer::Text);
}

TEST(ObsListColumns, WidthsAndCaptions)
{
    // With nothing stored, the widths are the defaults for that count of columns.
    EXPECT_EQ(ColumnWidths(18, {}), DefaultColumnWidths(18));
    // Stored widths of 0 and 2 read back as 3, so small stored values are raised to 3 while 120 is
    // kept as it is. Columns past the stored list take their default widths, here 60 and 50.
    const std::vector<int> widths = ColumnWidths(20, {0, 2, 120});
    EXPECT_EQ(widths[0], 3);
    EXPECT_EQ(widths[1], 3);
    EXPECT_EQ(widths[2], 120);
    EXPECT_EQ(widths[3], 60);  // beyond the stored list: the form's width
    EXPECT_EQ(widths[19], 50);
    // Stored widths past the column count are dropped: four stored values for two columns give the
    // first two.
    EXPECT_EQ(ColumnWidths(2, {7, 8, 9, 10}), (std::vector<int>{7, 8}));

    fbformat_struct onlySecond;
    onlySecond.Has_Aux2 = true;
    onlySecond.Aux2_Name = "Temp";
    // Only Aux2 is set, so one aux column is added to the 18 base captions and it carries Aux2's
    // name.
    const auto captions = ColumnCaptions(&onlySecond);
    ASSERT_EQ(captions.size(), 19u);
    EXPECT_EQ(captions[0], "idx    ");
    EXPECT_EQ(captions[18], "Temp");
}

// The window opens as wide as its columns need where the screen has room; on a smaller
// screen it takes the screen's width and the name column gives up the rest.
TEST(ObsListColumns, WindowFitsItsColumnsToTheScreen)
{
    struct Case {
        const char* name;
        int needed, current, most, nameWidth, nameLeast;
        bool nameStored;
        int windowWidth, nameFitted;
    };
    // The window takes the needed width up to the screen's most and never less than its current
    // width. The name column gives up the overflow: 1420 needed on a 1272 screen leaves 235 -
    // (1420 - 1272) = 87. A stored name width is kept, as in the fourth case.
    const Case cases[] = {
        {"1920 screen", 1420, 1189, 1912, 235, 44, false, 1420, 235},
        {"1280 screen", 1420, 1189, 1272, 235, 44, false, 1272, 87},
        {"1280, name at its least", 1500, 1189, 1272, 235, 44, false, 1272, 44},
        {"1280, name width stored", 1420, 1189, 1272, 235, 44, true, 1272, 235},
        {"few columns", 900, 1189, 1912, 150, 44, false, 1189, 150},
        {"a screen narrower than the window", 1420, 1189, 1016, 235, 44, false, 1189, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ObsList::window_fit_struct fit =
            ObsList::FitWindowToColumns(c.needed, c.current, c.most, c.nameWidth, c.nameLeast, c.nameStored);
        EXPECT_EQ(fit.windowWidth, c.windowWidth);
        // The expected name width is floored at nameLeast, or at nameWidth where that is smaller.
        // In the last case the fitted 4 (235 - (1420 - 1189)) therefore becomes 44, and in the
        // third case 7 becomes 44.
        EXPECT_EQ(fit.nameWidth, std::max(c.nameFitted, std::min(c.nameLeast, c.nameWidth)));
    }
}

TEST_F(ObsListFixture, CellsOfTheFirstReceiver)
{
    Select({0});
    // All three boxes are ticked, so every one of T1's observations appears: seven rows.
    ObservationList list(sources, receivers, parms, Filter{true, true, true});
    ASSERT_EQ(list.Rows().size(), 7u);
    EXPECT_EQ(list.ListName(), "T1");
    EXPECT_EQ(list.FormatIndex(), 0);
    ASSERT_EQ(list.Captions().size(), 18u);
    const auto& a = list.Rows()[0].cells;
    EXPECT_EQ(a[0], "0");
    EXPECT_EQ(a[2], "1020.00");
    EXPECT_EQ(a[4], "500000.0");
    EXPECT_EQ(a[5], "6200000.0");
    // The time cell is the day followed by hours, minutes and seconds; 10 seconds into day 201
    // reads " 201-00:00:10".
    EXPECT_EQ(a[9], " 201-00:00:10");
    EXPECT_EQ(a[10], "Pick");
    EXPECT_EQ(a[11], "1010.00");
    EXPECT_EQ(a[14], "4.0");
    EXPECT_EQ(a[17], "Good");
    EXPECT_EQ(list.Rows()[2].cells[17], "Range Gated/Not Used");
    // Row 3 shows the observation's own position, and its column 10 reads "Easting".
    EXPECT_EQ(list.Rows()[3].cells[4], "500123.4");  // own position
    EXPECT_EQ(list.Rows()[3].cells[10], "Easting");
    // Neither its own position nor a valid source: empty, not a stale value.
    EXPECT_EQ(list.Rows()[5].cells[4], "");
    EXPECT_EQ(list.Rows()[5].cells[5], "");
    EXPECT_EQ(list.Rows()[5].cells[17], "Auto-rej");
}

TEST_F(ObsListFixture, ListNameAndFormatIndex)
{
    {
        // The second receiver is read from the database; the unlisted third has format 0.
        Select({1});
        // An empty Filter still lists T2's two observations. Format 1 adds two aux columns, giving
        // 20 captions and 20 cells per row.
        ObservationList list(sources, receivers, parms, Filter{});
        EXPECT_EQ(list.ListName(), "T2");
        EXPECT_EQ(list.FormatIndex(), 1);
        ASSERT_EQ(list.Captions().size(), 20u);
        EXPECT_EQ(list.Captions()[18], "Gain");
        ASSERT_EQ(list.Rows().size(), 2u);
        EXPECT_EQ(list.Rows()[0].cells.size(), 20u);
        EXPECT_EQ(list.Rows()[0].cells[18], "1.5");
        EXPECT_EQ(list.Rows()[1].cells[19], "3e-05");
        // The read observations found their shots again.
        EXPECT_EQ(list.Rows()[0].cells[4], "500020.5");
    }
    {
        // Two receivers, one of which lists nothing: still "multiple_transponders".
        receivers[0].fbs.clear();
        // T1's observations are cleared before selecting, and T3's after it. The name still covers
        // both selected receivers even though neither lists anything.
        Select({0, 2});
        receivers[2].fbs.clear();
        ObservationList list(sources, receivers, parms, Filter{});
        EXPECT_EQ(list.ListName(), "multiple_transponders");
    }
    {
        // A receiver with no observations gives no rows and format index -1, but the list still
        // takes its label as its name.
        receiver_struct empty = MakeReceiver(9, "T9");
        receivers.push_back(empty);
        Select({3});
        ObservationList list(sources, receivers, parms, Filter{});
        EXPECT_TRUE(list.Rows().empty());
        EXPECT_EQ(list.ListName(), "T9");
        EXPECT_EQ(list.FormatIndex(), -1);
    }
    {
        // A format index beyond the project's list gives no aux columns.
        Select({2});
        // Every observation points past the project's format list, so the format index is -1 and
        // only the 18 base captions remain.
        for (FB_struct& fb : receivers[2].fbs)
            fb.format_idx = 5;
        ObservationList list(sources, receivers, parms, Filter{});
        EXPECT_EQ(list.FormatIndex(), -1);
        EXPECT_EQ(list.Captions().size(), 18u);
    }
}

TEST_F(ObsListFixture, SortsByColumnWithItsOwnDirection)
{
    Select({0});
    // Before any sort the rows keep the fixture's order.
    ObservationList list(sources, receivers, parms, Filter{});
    ASSERT_EQ(Column(list, 14), (std::vector<std::string>{"4.0", "-5.0", "0.0"}));
    // The first Sort on a column returns direction 1. The second Sort on the same column returns
    // -1 and reverses the order.
    EXPECT_EQ(list.Sort(14, {}), 1);
    EXPECT_EQ(Column(list, 14), (std::vector<std::string>{"0.0", "4.0", "-5.0"}));
    EXPECT_EQ(list.Sort(14, {}), -1);
    EXPECT_EQ(Column(list, 14), (std::vector<std::string>{"-5.0", "4.0", "0.0"}));
    // Column 2 sorts numerically with "A12" counting as 0, so it lands between -15.00 and 1020.00.
    EXPECT_EQ(list.Sort(2, {}), 1);
    EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"-15.00", "A12", "1020.00"}));
    EXPECT_EQ(list.Direction(14), 1);
    EXPECT_EQ(list.SortColumn(), 2);
}

// A status set in the list stays the list's until written, whatever the window does with
// its receivers meanwhile, and the write sets it on the observation the person saw, found
// by what it is, not where it was; what can no longer be set is said, never passed over.
TEST_F(ObsListFixture, EditsFollowTheirObservationsWhereverTheWindowKeepsThem)
{
    using enum ObservationStatus;
    // Each case runs an action on the window's receivers, or on the database, between the edits
    // and the write. It then gives T1's stored statuses and the not-written text expected
    // afterwards.
    const struct {
        const char* name;
        std::function<void()> meanwhile;
        std::vector<ObservationStatus> stored;
        std::string notWritten;
    } cases[] = {
        {"nothing", [] {}, {Reject, Good, NotUsed, Good, NotUsed, Good, Good}, ""},
        {"reloaded in another order", [&] { std::swap(receivers[0].fbs[0], receivers[0].fbs[1]); },
         {Reject, Good, NotUsed, Good, NotUsed, Good, Good}, ""},
        {"let go of (another receiver shown)", [&] { ClearReceiverObservations(receivers[0]); },
         {Reject, Good, NotUsed, Good, NotUsed, Good, Good}, ""},
        {"stored again under new row ids, then let go of",
         [&] {
             DBManager m(parms);
             receiver_struct copy = receivers[0];
             ASSERT_TRUE(m.ReadFBs(copy));
             std::rotate(copy.fbs.begin(), copy.fbs.begin() + 3, copy.fbs.end());
             ASSERT_TRUE(m.WriteReceiverFull(copy));
             ClearReceiverObservations(receivers[0]);
         },
         {Reject, Good, NotUsed, Good, NotUsed, Good, Good}, ""},
        {"the receivers listed again in another order", [&] { std::swap(receivers[0], receivers[2]); },
         {Reject, Good, NotUsed, Good, NotUsed, Good, Good}, ""},
        {"its observation gone",
         [&] {
             // Dropping the first observation from the window leaves the row-0 change with nothing
             // to land on, which is why one of the two changes is reported and T1 then stores six
             // statuses.
             receivers[0].fbs.erase(receivers[0].fbs.begin());
         },
         {Good, NotUsed, Good, NotUsed, Good, Good},
         "Changes not written: the observations they were made on are no longer stored.\n\nT1: 1 of 2 changes"},
        {"every observation gone from the database",
         [&] {
             ClearReceiverObservations(receivers[0]);
             DBManager m(parms);
             m.GetDatabase()->ExecuteScript("delete from fb where receiver_id = " + std::to_string(receivers[0].id));
         },
         {},
         "Changes not written: the observations they were made on are no longer stored.\n\nT1: 2 of 2 changes"},
        {"the receiver gone", [&] { receivers.erase(receivers.begin()); },
         {Good, Good, NotUsed, Good, NotUsed, AutoRej, Good},
         "Changes not written: the observations they were made on are no longer stored.\n\nT1: 2 of 2 changes"},
    };
    // The receivers are restored from this copy before each case, and T1 is written in full, so
    // the cases do not leak into each other.
    const std::vector<receiver_struct> first = receivers;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        receivers = first;
        {
            DBManager m(parms);
            receiver_struct stored = receivers[0];
            ASSERT_TRUE(m.WriteReceiverFull(stored));
        }
        Select({0});
        ObservationList list(sources, receivers, parms, Filter{});
        ASSERT_EQ(list.Rows().size(), 3u);
        // Enabled, then rejected: the last status set is the one written.
        EXPECT_TRUE(list.SetStatus(0, Good));
        EXPECT_TRUE(list.SetStatus(2, Good));
        EXPECT_TRUE(list.SetStatus(0, Reject));
        EXPECT_EQ(list.Rows()[0].cells[StatusColumn], "Reject");
        // The window's records are not the list's: they change only with the write.
        EXPECT_EQ(first[0].fbs[0].status, Good);
        c.meanwhile();
        EXPECT_EQ(list.Rows().size(), 3u);
        EXPECT_EQ(list.Observation(list.Rows()[0]).status, Reject);
        // Records which receivers held observations before the write, so the check below can
        // confirm the write loaded nothing into a receiver that held none.
        std::vector<bool> held;
        for (const receiver_struct& r : receivers)
            held.push_back(!r.fbs.empty());

        ObservationList::WriteBatch batch = list.TakeWriteBatch();
        std::vector<std::string> messages;
        // On failure the first message is printed, so the assertion shows why the write failed.
        ASSERT_TRUE(ObservationList::WriteBatchTo(batch, messages)) << messages.front();
        // PutBack must follow the write, since the window then holds what was stored, as checked
        // below.
        list.PutBack(batch);
        EXPECT_EQ(ObservationList::NotWrittenText(batch), c.notWritten);
        // What the database holds of T1, wherever the window holds it.
        {
            DBManager m(parms);
            receiver_struct stored = first[0];
            m.ReadFBs(stored);
            std::vector<ObservationStatus> statuses;
            for (const FB_struct& fb : stored.fbs)
                statuses.push_back(fb.status);
            EXPECT_EQ(statuses, c.stored);
        }
        // T1 is looked up by label because some cases reorder or erase the receivers.
        const auto at = std::find_if(receivers.begin(), receivers.end(), [](const receiver_struct& r) {
            return r.label == "T1";
        });
        if (at == receivers.end())
            continue;
        // The window holds what was stored, and no more than it held before.
        const auto k = static_cast<std::size_t>(at - receivers.begin());
        EXPECT_EQ(!at->fbs.empty(), held[k]);
        for (const FB_struct& fb : at->fbs) {
            // The two edited observations are found by time: 10.0 must read Reject and 60.0 Good.
            if (fb.time == 10.0 || fb.time == 60.0) {
                EXPECT_EQ(fb.status, fb.time == 10.0 ? Reject : Good);
            }
        }
    }
}

// Two lists on one receiver: each writes the statuses set in it and no other, whichever
// writes first; what one list gave up is stored by neither.
TEST_F(ObsListFixture, TwoListsOfOneReceiverWriteOnlyTheirOwnEdits)
{
    using enum ObservationStatus;
    receivers[0].shown = true;
    Select({0});
    // The three lists are built over the same receiver before any edit, so each starts from the
    // same statuses.
    ObservationList first(sources, receivers, parms, Filter{});
    ObservationList second(sources, receivers, parms, Filter{});
    ObservationList declined(sources, receivers, parms, Filter{});
    first.SetStatus(0, Reject);
    second.SetStatus(1, Reject);
    // This change is never written. T1's sixth observation therefore stays AutoRej in both stored
    // checks.
    declined.SetStatus(2, Good);
    const auto write = [](ObservationList& list) {
        ObservationList::WriteBatch batch = list.TakeWriteBatch();
        std::vector<std::string> messages;
        ASSERT_TRUE(ObservationList::WriteBatchTo(batch, messages));
        list.PutBack(batch);
        EXPECT_EQ(ObservationList::NotWrittenText(batch), "");
    };
    // The second list is written first, so each list's write must leave the other's change in
    // place. Writing first after second gives Reject on both of the first two observations.
    write(second);
    EXPECT_EQ(StoredStatuses(0), (std::vector<ObservationStatus>{Good, Reject, NotUsed, Good, NotUsed, AutoRej, Good}));
    write(first);
    EXPECT_EQ(StoredStatuses(0), (std::vector<ObservationStatus>{Reject, Reject, NotUsed, Good, NotUsed, AutoRej, Good}));
    // The receiver shown holds what is stored.
    std::vector<ObservationStatus> held;
    for (const FB_struct& fb : receivers[0].fbs)
        held.push_back(fb.status);
    EXPECT_EQ(held, StoredStatuses(0));
}

// Which of several observations alike a mark is for: the same one, however they are held.
TEST(ObsListMarks, AMarkIsForOneObservationOfThoseAlike)
{
    using enum ObservationStatus;
    FB_struct a;
    a.file_id = 2;
    a.day = 201;
    a.time = 10.0;
    a.type = 'T';
    a.observed = 1010.0;
    a.status = Good;
    FB_struct other = a;
    other.file_id = 3;
    // Two copies of a sit around one record from file 3.
    std::vector<FB_struct> held{a, other, a};
    // The mark is for file 2 and its third field is 1. It lands on the second record alike,
    // held[2], and leaves held[0] and the file-3 record Good.
    std::vector<Mark> marks{{2, ObservationIdentityDigest(a, 0), 1, Reject}};
    EXPECT_EQ(ApplyMarks(held, marks), 0u);
    EXPECT_EQ(held[0].status, Good);
    EXPECT_EQ(held[1].status, Good);
    EXPECT_EQ(held[2].status, Reject);
    // One of them gone: the mark for the second finds none.
    std::vector<FB_struct> fewer{a, other};
    // With one copy of a left, the mark finds nothing, and ApplyMarks returns 1 as the count of
    // marks not applied.
    EXPECT_EQ(ApplyMarks(fewer, marks), 1u);
    EXPECT_EQ(fewer[0].status, Good);
}

TEST(ObsListMarks, TheQuestionNamesTheReceivers)
{
    // No names gives the bare question. Up to three names are joined with commas and a final
    // "and". Past three, the first three are named and the rest are counted.
    EXPECT_EQ(SaveChangesNaming({}), "Save changes?");
    EXPECT_EQ(SaveChangesNaming({"1001/2001"}), "Save changes to 1001/2001?");
    EXPECT_EQ(SaveChangesNaming({"A", "B"}), "Save changes to A and B?");
    EXPECT_EQ(SaveChangesNaming({"A", "B", "C"}), "Save changes to A, B and C?");
    EXPECT_EQ(SaveChangesNaming({"A", "B", "C", "D", "E"}), "Save changes to A, B, C and 2 more receivers?");
}

// The list and its CSV export show a value that is not a number as an empty cell.
TEST(ObsListCsv, ValuesThatAreNotNumbersAreEmptyCells)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    FB_struct fb;
    fb.idx = 4;
    fb.type = 'H';
    fb.has_position = true;
    fb.E = nan;
    fb.N = 6200000.0;
    fb.observed = inf;
    fb.comp = 1010.25;
    fb.resid = -inf;
    fb.Wstat = nan;
    fb.aux1 = nan;
    fb.aux2 = inf;
    fbformat_struct format;
    format.Has_Aux1 = true;
    format.Has_Aux2 = true;
    // The empty second argument gives RowCells nothing more to draw on, and the format with both
    // aux flags set gives 20 cells.
    const std::vector<std::string> cells = RowCells(fb, {}, &format);
    ASSERT_EQ(cells.size(), 20u);
    // The cells for E, observed, resid, Wstat, aux1 and aux2 are empty, whether their value is NaN
    // or an infinity of either sign.
    for (const std::size_t empty : {4u, 11u, 14u, 15u, 18u, 19u})
        EXPECT_EQ(cells[empty], "") << empty;
    EXPECT_EQ(cells[5], "6200000.0");
    EXPECT_EQ(cells[13], "1010.25");
    // The joined line must hold no spelling of NaN or infinity in either case.
    const std::string line = CsvLine(cells);
    for (const char* word : {"nan", "NAN", "inf", "INF"})
        EXPECT_EQ(line.find(word), std::string::npos) << line;
}

// A small negative value reads "0.0", as the list shows it, never "-0.0"; the sign stays
// where the shown value is not zero.
TEST(ObsListCsv, ValuesThatRoundToZeroShowNoSign)
{
    struct Case {
        std::size_t cell;
        double FB_struct::*field;
        double value;
        const char* shown;
    };
    // Fixed-point cells that round to zero lose their minus sign, while -0.05 rounds to -0.1 and
    // keeps it. The aux cells format differently: aux1's -0.0 reads "0" and aux2 keeps -0.004 with
    // its three decimals.
    const Case cases[] = {
        {4, &FB_struct::E, -0.04, "0.0"},         {5, &FB_struct::N, -0.0, "0.0"},
        {11, &FB_struct::observed, -0.004, "0.00"}, {12, &FB_struct::dist, -0.001, "0.00"},
        {13, &FB_struct::comp, -0.0049, "0.00"},  {14, &FB_struct::resid, -0.04, "0.0"},
        {14, &FB_struct::resid, -0.05, "-0.1"},   {14, &FB_struct::resid, -0.06, "-0.1"},
        {15, &FB_struct::Wstat, -0.049, "0.0"},   {15, &FB_struct::Wstat, -1.04, "-1.0"},
        {16, &FB_struct::SD, -0.0, "0.0"},        {18, &FB_struct::aux1, -0.0, "0"},
        {19, &FB_struct::aux2, -0.004, "-0.004"},
    };
    fbformat_struct format;
    format.Has_Aux1 = true;
    format.Has_Aux2 = true;
    for (const Case& c : cases) {
        FB_struct fb;
        fb.type = 'L';
        fb.has_position = true;
        // Only the field under test is set, through the member pointer, so every other cell keeps
        // its default.
        fb.*c.field = c.value;
        const std::vector<std::string> cells = RowCells(fb, {}, &format);
        ASSERT_EQ(cells.size(), 20u);
        EXPECT_EQ(cells[c.cell], c.shown) << c.cell << " " << c.value;
    }
}

TEST(ObsListCsv, LinesPathsAndEncoding)
{
    // Every cell is followed by a comma, the last included, so a line of three cells ends in ",,".
    EXPECT_EQ(CsvLine({"idx    ", "Name", ""}), "idx    ,Name,,");
    // Cells holding a comma, a quote or a line break are quoted, and inner quotes are doubled.
    EXPECT_EQ(CsvLine({"a,b", "say \"hi\"", "x\r\ny"}), "\"a,b\",\"say \"\"hi\"\"\",\"x\r\ny\",");
    tessor_parms_struct parms;
    parms.Output_Folder = "/data/out";
    // The path is the output folder, then "Obs_", the name with each '/' turned into '_', and
    // ".csv". "../up" thus stays inside the folder as "Obs_.._up.csv".
    EXPECT_EQ(CsvPath(parms, "T2/x"), "/data/out/Obs_T2_x.csv");
    EXPECT_EQ(CsvPath(parms, "../up"), "/data/out/Obs_.._up.csv");
    // Text that can be re-encoded is converted, while the third case keeps its input bytes behind
    // a three-byte prefix.
    EXPECT_EQ(EncodeTextForPeople("caf\xC3\xA9"), "caf\xE9");
    EXPECT_EQ(EncodeTextForPeople("\xE2\x82\xAC"), "\x80");
    EXPECT_EQ(EncodeTextForPeople("\xE2\x9C\x93"), "\xEF\xBB\xBF\xE2\x9C\x93");
}
