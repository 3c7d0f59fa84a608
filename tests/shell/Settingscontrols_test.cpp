/*
 * Tests the table-driven settings rows. Each ControlRow names a control and a conversion. ApplyRow
 * turns a control's value into a field of tessor_parms_struct, RowProblem gives the message for a
 * value it refuses, and ShownValue turns the field back into what the control shows. The cases
 * check trimming, that text outside a field's range stores nothing, and that every adjustment and
 * input row round-trips. The last test covers the single-value helpers the settings pages use.
 */
#include <gtest/gtest.h>

#include "shell/Settingscontrols.h"

using namespace ControlRows;

namespace {

// Linear search by control name; it throws so that a misspelt name fails the case instead of
// reading another row.
const ControlRow& RowNamed(std::span<const ControlRow> rows, const std::string& name)
{
    for (const ControlRow& row : rows)
        if (name == row.control)
            return row;
    throw std::runtime_error("no row " + name);
}

// A text-field value: unchecked, with index -1 as no item chosen.
ControlValue Text(const std::string& text) { return ControlValue{text, false, -1}; }

}  // namespace

TEST(SettingsControlRows, ConversionsOfEachKind)
{
    struct Case {
        const char* control;
        ControlValue value;
        std::function<bool(const tessor_parms_struct&)> holds;
    };
    const std::vector<Case> cases = {
        {"MaxIterations", Text(" 12 "), [](const auto& p) { return p.Max_Iterations == 12; }},
        // Text that is no number in the field's range stores nothing.
        {"MaxIterations", Text("x"), [](const auto& p) { return p.Max_Iterations == tessor_parms_struct().Max_Iterations; }},
        {"MaxIterations", Text("4x"), [](const auto& p) { return p.Max_Iterations == tessor_parms_struct().Max_Iterations; }},
        {"Convergence", Text("0.005"), [](const auto& p) { return p.Convergence == 0.005f; }},
        {"Convergence", Text("1,5"), [](const auto& p) { return p.Convergence == tessor_parms_struct().Convergence; }},
        {"PolyOrder", Text("12"), [](const auto& p) { return p.Poly_Order == -1; }},
        {"PolyOrder", Text("10"), [](const auto& p) { return p.Poly_Order == 10; }},
        {"MaxEllipseFlat", Text("-0.5"), [](const auto& p) { return p.Max_Ellipse_Flat == tessor_parms_struct().Max_Ellipse_Flat; }},
        {"PolyOrder", Text("9"), [](const auto& p) { return p.Poly_Order == 9; }},
        {"ForceUV", ControlValue{"", true, -1}, [](const auto& p) { return p.Force_Uv; }},
        {"PowerList", ControlValue{"", false, 4}, [](const auto& p) { return p.Power == 4; }},
        {"RMDdRThreshold", Text("2.5"), [](const auto& p) { return p.Rmd_Parms.RMD_DR_Threshold == 2.5; }},
        {"RMDMaxFailures", Text("30"), [](const auto& p) { return p.Rmd_Parms.RMD_Max_Failures == 30; }},
    };
    for (const Case& c : cases) {
        // Fresh parms for each case, so a refused value shows the default rather than an earlier
        // case's result.
        tessor_parms_struct parms;
        // Poly_Order starts at -1 so the "12" case can tell a refused value from a stored one.
        parms.Poly_Order = -1;
        ApplyRow(RowNamed(AdjustmentRows(), c.control), c.value, parms);
        EXPECT_TRUE(c.holds(parms)) << c.control << " '" << c.value.text << "'";
    }

    // One parms is kept across the calls below; the "abc" call relies on the 37.5 stored just
    // before it.
    tessor_parms_struct parms;
    ApplyRow(RowNamed(InputRows(), "XFolder"), Text(" \t/data/survey \r\n"), parms);
    EXPECT_EQ(parms.Fb_Folder, "/data/survey");
    ApplyRow(RowNamed(InputRows(), "Suffix"), Text(" _a "), parms);
    EXPECT_EQ(parms.Suffix, " _a ");  // plain text stays as typed
    ApplyRow(RowNamed(InputRows(), "Interpolation"), ControlValue{"", false, 2}, parms);
    EXPECT_EQ(parms.Interpolation, 2);
    ApplyRow(RowNamed(InputRows(), "RxInt"), Text("37.5"), parms);
    EXPECT_EQ(parms.Rx_Int, 37.5);
    ApplyRow(RowNamed(InputRows(), "RxInt"), Text("abc"), parms);
    EXPECT_EQ(parms.Rx_Int, 37.5);
    // RowProblem names the row's label and accepted range; an empty string means the value is
    // accepted, as for 12 or any plain-text row.
    EXPECT_EQ(RowProblem(RowNamed(InputRows(), "RxInt"), Text("abc")),
              "\"abc\" is not a value for Max transponder sep.\n\nEnter a number from 0 to 1000000.");
    EXPECT_EQ(RowProblem(RowNamed(InputRows(), "RxInt"), Text("12")), "");
    EXPECT_EQ(RowProblem(RowNamed(InputRows(), "Suffix"), Text("abc")), "");
}

TEST(SettingsControlRows, EveryRowShowsWhatItStored)
{
    for (auto rows : {AdjustmentRows(), InputRows()}) {
        for (const ControlRow& row : rows) {
            tessor_parms_struct parms;
            ControlValue value;
            // The values are picked to survive formatting: "7" and "0.1" must come back as exactly
            // those strings, and "/a b" checks that a space inside plain text is kept.
            switch (row.conversion) {
            case Conversion::Whole: value.text = "7"; break;
            case Conversion::Number: value.text = "0.1"; break;
            case Conversion::Checked: value.checked = true; break;
            case Conversion::ItemIndex: value.index = 1; break;
            default: value.text = "/a b"; break;
            }
            ApplyRow(row, value, parms);
            const ControlValue shown = ShownValue(row, parms);
            EXPECT_EQ(shown.text, value.text) << row.control;
            EXPECT_EQ(shown.checked, value.checked) << row.control;
            EXPECT_EQ(shown.index, value.index) << row.control;
        }
    }
}

TEST(SettingsControlRows, SmallRules)
{
    // The folder is trimmed before DB is appended; a blank folder yields empty rather than "/DB".
    EXPECT_EQ(DbFolderOfFileFolder(" /data/x "), "/data/x/DB");
    EXPECT_EQ(DbFolderOfFileFolder("  "), "");
    EXPECT_EQ(P1IdOf(""), ' ');
    EXPECT_EQ(P1IdOf("VQ"), 'V');
    EXPECT_EQ(SourceMatchingOf(true, false), 0);
    EXPECT_EQ(SourceMatchingOf(false, true), 1);
    EXPECT_EQ(SourceMatchingOf(true, true), 2);
    // One-based column text, trimmed, becomes a zero-based index; empty text gives -1.
    EXPECT_EQ(ColumnIndexOf(" 3 "), 2);
    EXPECT_EQ(ColumnIndexOf(""), -1);
    // A one-letter code is padded with a space to two characters; empty stays empty.
    EXPECT_EQ(DefinedCode("G"), "G ");
    EXPECT_EQ(DefinedCode("GX"), "GX");
    EXPECT_EQ(DefinedCode(""), "");

    // With nine codes already held, only the first of three appended codes is kept, leaving ten.
    std::vector<std::string> codes(9, "Z ");
    AppendCodes(codes, {"G1", "G2", "G3"});
    ASSERT_EQ(codes.size(), 10u);
    EXPECT_EQ(codes.back(), "G1");
    EXPECT_NE(TransponderMatchingHint(1), TransponderMatchingHint(0));
}
