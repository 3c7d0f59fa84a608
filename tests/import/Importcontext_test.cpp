#include "import/Importcontext.h"

#include <gtest/gtest.h>

namespace {

TEST(PagesOf, TheFilePagesFromTheProjectParameters)
{
    tessor_parms_struct p;
    p.Src_Folder = "/s";
    p.Src_Files = {"a.s", "b.s"};
    p.P1_Source = true;
    p.Sline_Parse = true;
    p.Sline_Col = 3;
    p.Sline_Len = 4;
    p.Rx_Folder = "/r";
    p.Rx_Files = {"a.r"};
    p.Rline_Col = 5;
    p.Rline_Len = 6;
    p.Fb_Folder = "/x";
    p.Fb_Files = {"1.txt", "2.txt", "3.txt"};
    p.Fb_Indexes = {0, 4};  // the third file has no format
    p.Transponder_Matching = 1;

    struct Matching {
        std::int32_t stored;
        bool time;
        bool id;
    };
    for (const Matching m : {Matching{0, true, false}, Matching{1, false, true}, Matching{2, true, true}}) {
        p.Source_Matching = m.stored;
        const import_pages_struct pages = PagesOf(p);
        EXPECT_EQ(pages.SourceMatchingTime, m.time) << m.stored;
        EXPECT_EQ(pages.SourceMatchingID, m.id) << m.stored;
        EXPECT_EQ(pages.SFolder, "/s");
        EXPECT_EQ(pages.SDstList, p.Src_Files);
        EXPECT_FALSE(pages.SFormatSPS);
        EXPECT_TRUE(pages.SLineParse);
        EXPECT_EQ(pages.SLineCol, 3);
        EXPECT_EQ(pages.SLineLen, 4);
        EXPECT_EQ(pages.RFolder, "/r");
        EXPECT_EQ(pages.RDstList, p.Rx_Files);
        EXPECT_FALSE(pages.RLineParse);
        EXPECT_EQ(pages.RLineCol, 5);
        EXPECT_EQ(pages.RLineLen, 6);
        EXPECT_EQ(pages.XFolder, "/x");
        ASSERT_EQ(pages.XDstList.size(), 3u);
        EXPECT_EQ(pages.XDstList[0].name, "1.txt");
        EXPECT_EQ(pages.XDstList[0].format, 1);
        EXPECT_EQ(pages.XDstList[1].format, 5);
        EXPECT_EQ(pages.XDstList[2].format, 0);
        EXPECT_EQ(pages.TransponderMatchingOption, 1);
    }
}

}  // namespace
