/*
 * Tests the message seam: ShowWarningMessage, ShowErrorMessage and ShowInformationMessage go
 * through the current MessageService. ScopedRecordingMessageService installs a fake for its scope
 * that records each message with its kind, text and buttons, and answers from a script. Once the
 * script runs out, it answers with the default button of the set. The tests also cover the nesting
 * of wait cursors, calls from several threads, the inline default synchronizer, and the text
 * ShowFileAccessError builds from errno.
 */
#include <gtest/gtest.h>
#include <cerrno>
#include <thread>

#include "framework/app/Messageservice.h"
#include "support/Recordingmessageservice.h"

using namespace App;

TEST(MessageSeam, FakeRecordsAndAnswersFromScript)
{
    TestSupport::ScopedRecordingMessageService fake;
    // Two answers; the calls after them fall back to the default button.
    fake.ScriptAnswers({IDNO, IDCANCEL});
    EXPECT_EQ(ShowWarningMessage("Save?", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(ShowErrorMessage("Retry?", MB_RETRYCANCEL), IDCANCEL);
    // Script exhausted: the first button of the set.
    EXPECT_EQ(ShowInformationMessage("Done"), IDOK);
    // For a yes/no set the default is IDYES.
    EXPECT_EQ(ShowWarningMessage("Go on?", MB_YESNO), IDYES);
    EXPECT_EQ(ShowErrorMessage("Again?", MB_RETRYCANCEL), IDRETRY);

    auto messages = fake.Messages();
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages[0].text, "Save?");
    EXPECT_EQ(messages[0].buttons, MB_YESNOCANCEL);
    EXPECT_EQ(messages[2].kind, MessageKind::Information);
    // Messages are recorded in call order, each with the kind of the function that showed it.
    EXPECT_EQ(messages[1].kind, MessageKind::Error);
}

TEST(MessageSeam, UnknownAnswersBecomeOk)
{
    TestSupport::ScopedRecordingMessageService fake;
    // 42 and 0 are no button answers and become IDOK. IDIGNORE and IDABORT are passed on even for
    // an OK-only set.
    fake.ScriptAnswers({42, 0, IDIGNORE, IDABORT});
    EXPECT_EQ(ShowInformationMessage("x", 99), IDOK);
    EXPECT_EQ(ShowInformationMessage("x", 99), IDOK);
    EXPECT_EQ(ShowInformationMessage("x"), IDIGNORE);
    EXPECT_EQ(ShowInformationMessage("x"), IDABORT);
}

TEST(MessageSeam, DefaultButtonOfEachSet)
{
    // Without MB_DEFBUTTON2 the first button of the set is the default, and with it the second.
    // MB_OK has no second button and stays IDOK, and sets outside the list, such as 2 or -7, give
    // IDOK.
    const std::pair<int, int> cases[] = {{MB_OK, IDOK},         {MB_OKCANCEL, IDOK},       {MB_YESNOCANCEL, IDYES},
                                         {MB_YESNO, IDYES},     {MB_RETRYCANCEL, IDRETRY}, {2, IDOK},
                                         {-7, IDOK},
                                         {MB_YESNO | MB_DEFBUTTON2, IDNO},
                                         {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
                                         {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                                         {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
                                         {MB_OK | MB_DEFBUTTON2, IDOK}};
    for (auto [set, expected] : cases)
        EXPECT_EQ(DefaultButtonResult(set), expected) << set;
}

TEST(MessageSeam, ScopedServiceRestoresPrevious)
{
    MessageService* before = &GetMessageService();
    {
        TestSupport::ScopedRecordingMessageService fake;
        // While the scope lasts, the fake is the service every Show call reaches.
        EXPECT_EQ(&GetMessageService(), &fake);
    }
    EXPECT_EQ(&GetMessageService(), before);
}

TEST(MessageSeam, WaitCursorsNestAndRestore)
{
    TestSupport::ScopedRecordingMessageService fake;
    {
        TWaitCursor wait;
        EXPECT_EQ(fake.CursorDepth(), 1);
        {
            TAppStartCursor start;
            EXPECT_EQ(fake.CursorDepth(), 2);
        }
        EXPECT_EQ(fake.CursorDepth(), 1);
    }
    EXPECT_EQ(fake.CursorDepth(), 0);
    // The history keeps the kind of each cursor shown, in order, and not when each was removed.
    EXPECT_EQ(fake.CursorHistory(), (std::vector<CursorKind>{CursorKind::Wait, CursorKind::AppStart}));
}

TEST(MessageSeam, FakeIsSafeFromWorkerThreads)
{
    TestSupport::ScopedRecordingMessageService fake;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            for (int j = 0; j < 100; ++j)
                ShowErrorMessage("worker");
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(fake.Messages().size(), 400u);
}

TEST(MessageSeam, DefaultSynchronizerRunsInline)
{
    int calls = 0;
    // The default synchronizer runs the call before returning, so the count is already updated.
    GetSynchronizer().Synchronize([&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST(MessageSeam, FileAccessErrorShowsTheTextWithOkAndCancel)
{
    TestSupport::ScopedRecordingMessageService fake;
    fake.ScriptAnswers({IDCANCEL});
    // With errno 0 the text is the general one with OK and Cancel, answered by the script with
    // IDCANCEL.
    errno = 0;
    EXPECT_EQ(ShowFileAccessError("/data/a.txt"), IDCANCEL);
    errno = ENOENT;
    // With errno set, its error text follows the file name. The script is used up, so the answer
    // is the default IDOK.
    EXPECT_EQ(ShowFileAccessError("/data/c.txt"), IDOK);
    const auto recorded = fake.Messages();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].text, "Unable to access file - /data/a.txt");
    EXPECT_EQ(recorded[0].kind, MessageKind::Error);
    EXPECT_EQ(recorded[0].buttons, MB_OKCANCEL);
    EXPECT_EQ(recorded[1].text, "File: /data/c.txt - No such file or directory");
}
