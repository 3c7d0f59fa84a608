/*
 * Tests the palette file reader and writer on a MultiplotColourTable of ColourCount entries. A
 * written file is 64 bytes with the CursorColour and NominalColour bytes at fixed offsets. Reading
 * restores the stored entries and leaves the others as they were. A short file changes only the
 * whole values it covers. A path that cannot be opened, or is no plain file, leaves the table
 * unchanged and gives exactly one error box.
 */
#include "plot/Palettefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace {

// Gives every entry a distinct value, base plus its index, so an entry left untouched by a read
// can be recognised.
MultiplotColourTable Numbered(std::uint32_t base)
{
    MultiplotColourTable t{};
    for (int i = 0; i < ColourCount; ++i)
        t[static_cast<std::size_t>(i)] = base + static_cast<std::uint32_t>(i);
    return t;
}

TEST(PaletteFile, RoundTripKeepsCursorAndNominalInPlace)
{
    TestSupport::TempDir dir;
    const auto path = (dir / "colours.pal").string();
    TestSupport::ScopedRecordingMessageService boxes;
    const MultiplotColourTable written = Numbered(0x100);
    ASSERT_TRUE(WritePaletteFile(path, written));
    const std::string bytes = TestSupport::ReadFile(path);
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[48]), CursorColour);
    EXPECT_EQ(static_cast<unsigned char>(bytes[52]), NominalColour);

    MultiplotColourTable read = Numbered(0x7000);
    ASSERT_TRUE(ReadPaletteFile(path, read));
    // Only entries 0 to 9 and 16 to 21 travel through the file.
    for (int i : {0, 9, 16, 17, 18, 19, 20, 21})
        EXPECT_EQ(read[i], written[i]) << i;
    for (int i = 10; i < 16; ++i)
        EXPECT_EQ(read[i], 0x7000u + i) << i;  // never stored
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST(PaletteFile, ShortFileChangesOnlyWhatItCovers)
{
    TestSupport::TempDir dir;
    const auto path = (dir / "short.pal").string();
    std::string bytes(42, '\0');
    // A 42-byte file holds ten whole four-byte values (40 bytes) and two stray bytes. With only
    // byte 0 set, entry 0 reads 0x11, so values are taken low byte first.
    bytes[0] = 0x11;
    TestSupport::WriteFile(path, bytes);
    MultiplotColourTable t = Numbered(0x500);
    ASSERT_TRUE(ReadPaletteFile(path, t));
    EXPECT_EQ(t[0], 0x11u);
    EXPECT_EQ(t[9], 0u);
    EXPECT_EQ(t[16], 0x500u + 16);  // the two stray bytes make no value
}

TEST(PaletteFile, UnopenablePathShowsOneBox)
{
    TestSupport::TempDir dir;
    TestSupport::ScopedRecordingMessageService boxes;
    MultiplotColourTable t = Numbered(1);
    EXPECT_FALSE(ReadPaletteFile((dir / "missing.pal").string(), t));
    EXPECT_EQ(t, Numbered(1));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].kind, App::MessageKind::Error);

    TestSupport::WriteFile(dir / "file", "x");
    // A path under an existing plain file cannot be created. The write fails with a second box and
    // leaves that file as it was.
    EXPECT_FALSE(WritePaletteFile((dir / "file" / "p.pal").string(), t));
    EXPECT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(TestSupport::ReadFile(dir / "file"), "x");
}

// A palette that is no plain file is refused before anything is read: a pipe would hold
// the window until something wrote to it.
TEST(PaletteFile, NoPlainFileIsRefusedAtOnce)
{
    TestSupport::TempDir dir;
    std::filesystem::create_directory(dir / "folder.pal");
    // A named pipe, which the reader must refuse before any read could block on it.
    ASSERT_EQ(::mkfifo((dir / "pipe.pal").c_str(), 0600), 0);
    for (const char* name : {"missing.pal", "folder.pal", "pipe.pal"}) {
        // A fresh recorder for each name, so each path must produce exactly one box of its own.
        TestSupport::ScopedRecordingMessageService boxes;
        MultiplotColourTable t = Numbered(1);
        const std::string path = (dir / name).string();
        EXPECT_FALSE(ReadPaletteFile(path, t)) << name;
        EXPECT_EQ(t, Numbered(1)) << name;
        ASSERT_EQ(boxes.Messages().size(), 1u) << name;
        EXPECT_EQ(boxes.Messages()[0].kind, App::MessageKind::Error);
        EXPECT_NE(boxes.Texts()[0].find(path), std::string::npos) << boxes.Texts()[0];
    }
}

}  // namespace
