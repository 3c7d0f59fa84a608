/*
 * Checks the message-box functions through the Qt message service and synchronizer, which
 * ServiceFixture installs for each test. Each test queues steps on a ScriptedModalRunner for every
 * box it expects, in the order the boxes open. It then calls the functions and checks the
 * identifiers they return, what the runner saw and the dialogs' widgets. Several tests make their
 * calls from a worker thread while the main thread pumps events, to show that boxes and
 * synchronized calls run on the window thread.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "framework/gui/Messageboxes.h"
#include "framework/gui/Qtmessageservice.h"
#include "framework/gui/Qtsynchronizer.h"
#include "support/Screenshots.h"
#include "support/Scriptedmodalrunner.h"

using namespace App;
using TestSupport::Click;
using TestSupport::CloseWindow;
using TestSupport::PressKey;
using TestSupport::ScriptedModalRunner;

namespace {

// SetUp installs the fixture's service and synchronizer and keeps the ones they replace. TearDown
// puts those back, so later code never reaches members of a destroyed fixture.
class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousService = SetMessageService(&service);
        previousSync = SetSynchronizer(&sync);
    }
    void TearDown() override
    {
        SetMessageService(previousService);
        SetSynchronizer(previousSync);
    }
    Gui::QtMessageService service;
    Gui::QtSynchronizer sync;
    MessageService* previousService = nullptr;
    Synchronizer* previousSync = nullptr;
};

// buttons is the set value passed to the Show functions; shown lists the object names of the
// buttons the box must hold.
struct BoxCase {
    int buttons;
    std::vector<std::string> shown;  // button names in order
};

}  // namespace

TEST_F(ServiceFixture, EveryButtonOfEverySetEscapeAndCloseAnswerTheirIdentifiers)
{
    const BoxCase cases[] = {
        {MB_OK, {"OKBtn"}},
        {MB_OKCANCEL, {"OKBtn", "CancelBtn"}},
        {2, {"OKBtn"}},  // abort/retry/ignore is not offered: OK alone
        {MB_YESNOCANCEL, {"YesBtn", "NoBtn", "CancelBtn"}},
        {MB_YESNO, {"YesBtn", "NoBtn"}},
        {MB_RETRYCANCEL, {"RetryBtn", "CancelBtn"}},
        {77, {"OKBtn"}},
    };
    // Maps each button name to the identifier a click on that button must return.
    const std::map<std::string, int> idOf = {{"OKBtn", IDOK},   {"CancelBtn", IDCANCEL}, {"YesBtn", IDYES},
                                             {"NoBtn", IDNO},   {"RetryBtn", IDRETRY}};
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const std::string& name : c.shown) {
            // A fresh runner for each button, scripted for a single box: read its buttons, then
            // click this one.
            ScriptedModalRunner runner;
            runner.Expect("MessageBox", {TestSupport::Do([&](QDialog& box) {
                                             // Cleared first so that names holds only the latest
                                             // box's buttons, compared in the order findChildren
                                             // gives.
                                             names.clear();
                                             for (auto* b : box.findChildren<QPushButton*>())
                                                 names.push_back(b->objectName().toStdString());
                                         }),
                                         Click(name)});
            EXPECT_EQ(ShowWarningMessage("Question", c.buttons), idOf.at(name)) << "set " << c.buttons << " " << name;
            EXPECT_EQ(names, c.shown) << "set " << c.buttons;
        }
        ScriptedModalRunner runner;
        // Two boxes in turn: Escape on the first and a window close on the second. Both must give
        // IDCANCEL, even for sets with no Cancel button, such as MB_OK.
        runner.Expect("MessageBox", {PressKey(Qt::Key_Escape)}).Expect("MessageBox", {CloseWindow()});
        EXPECT_EQ(ShowInformationMessage("Escape", c.buttons), IDCANCEL) << "set " << c.buttons;
        EXPECT_EQ(ShowErrorMessage("Close", c.buttons), IDCANCEL) << "set " << c.buttons;
    }
}

TEST_F(ServiceFixture, EnterAnswersTheSetsDefaultButton)
{
    // MB_DEFBUTTON2 moves the default to the second button, so Enter on MB_YESNO | MB_DEFBUTTON2
    // gives IDNO instead of IDYES.
    const std::pair<int, int> cases[] = {{MB_YESNO, IDYES},
                                         {MB_YESNO | MB_DEFBUTTON2, IDNO},
                                         {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
                                         {MB_OKCANCEL, IDOK},
                                         {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL}};
    for (auto [buttons, expected] : cases) {
        ScriptedModalRunner runner;
        runner.Expect("MessageBox", {PressKey(Qt::Key_Return)});
        EXPECT_EQ(ShowWarningMessage("Remove them?", buttons), expected) << buttons;
        // DefaultButtonResult must match what Enter returned, and it works without showing a box.
        EXPECT_EQ(DefaultButtonResult(buttons), expected) << buttons;
    }
}

TEST_F(ServiceFixture, TitleIconAndTextOfEachKindOverTheActiveWindow)
{
    ScriptedModalRunner runner;
    QString iconKey;
    // One check reused on all three boxes: the box stays on top, is modal, and holds a loaded
    // pixmap in the label named MessageIcon.
    const auto checkBox = TestSupport::Do([&](QDialog& box) {
        EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(box.isModal());
        auto* icon = box.findChild<QLabel*>("MessageIcon");
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->pixmap().isNull());
    });
    runner.Expect("MessageBox", {checkBox, Click("OKBtn")})
        .Expect("MessageBox", {checkBox, Click("OKBtn")})
        .Expect("MessageBox", {checkBox, Click("OKBtn")});
    ShowInformationMessage("Done.");
    ShowWarningMessage("Unable to find file:\n\n    /data/a.sps");
    ShowErrorMessage("e");
    // Asserted first so the indexing below cannot run past what was seen.
    ASSERT_EQ(runner.Seen().size(), 3u);
    EXPECT_EQ(runner.Seen()[0].title, "Information");
    EXPECT_EQ(runner.Seen()[0].text, "Done.");
    EXPECT_EQ(runner.Seen()[1].title, "Warning");
    EXPECT_EQ(runner.Seen()[1].text, "Unable to find file:\n\n    /data/a.sps");
    EXPECT_EQ(runner.Seen()[2].title, "Error");
}

TEST_F(ServiceFixture, LongTextWrapsAndTheBoxGrowsToFitIt)
{
    ScriptedModalRunner runner;
    QSize shortSize, longSize;
    // shortSize, taken from a one-word box, is the baseline for the long text.
    runner
        .Expect("MessageBox", {TestSupport::Do([&](QDialog& box) { shortSize = box.size(); }), Click("OKBtn")})
        .Expect("MessageBox", {TestSupport::Do([&](QDialog& box) {
                                   longSize = box.size();
                                   EXPECT_TRUE(TestSupport::SaveScreenshot(box, "message_box.png"));
                               }),
                               Click("YesBtn")});
    ShowInformationMessage("Done.");
    std::string text = "Error reading database - revert to files?\n\n";
    // Twelve repetitions of a long sentence give text far wider than the 800-pixel bound checked
    // below, so it can only fit by wrapping.
    for (int i = 0; i < 12; ++i)
        text += "Reading the project database failed after some receivers were read. ";
    ShowErrorMessage(text, MB_YESNO);
    // A height gain of more than 60 pixels, with the width under 800, shows the text wrapped
    // rather than widening the box.
    EXPECT_GT(longSize.height(), shortSize.height() + 60);
    EXPECT_LT(longSize.width(), 800);
}

TEST_F(ServiceFixture, CursorBeforeTheBoxComesBack)
{
    ScriptedModalRunner runner;
    runner.Expect("MessageBox", {Click("OKBtn")});
    {
        // The box opens and closes while the wait cursor is pushed. The override cursor must still
        // be the wait cursor afterwards, and none must remain once the scope ends.
        TWaitCursor wait;
        ShowErrorMessage("during a long pass");
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ServiceFixture, BoxFromWorkerThreadRunsOnWindowThreadAndWaits)
{
    ScriptedModalRunner runner;
    QThread* shownOn = nullptr;
    // Records the thread the box runs on; clicking NoBtn makes IDNO the expected answer.
    runner.Expect("MessageBox",
                  {TestSupport::Do([&](QDialog&) { shownOn = QThread::currentThread(); }), Click("NoBtn")});
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // The worker blocks here until the box on the window thread is answered.
        answer = ShowWarningMessage("Continue adjustment?", MB_YESNO);
        done = true;
    });
    // The window thread keeps its loop running while the worker waits for the answer.
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    EXPECT_EQ(answer.load(), IDNO);
    EXPECT_EQ(shownOn, QApplication::instance()->thread());
}

TEST_F(ServiceFixture, WaitCursorFromWorkerIsMarshalled)
{
    // Built and destroyed on the worker, so its push and pop go to the window thread instead of
    // being applied on the worker.
    std::thread worker([] { TWaitCursor wait; });
    worker.join();
    // Push and pop were queued in order; after they run nothing is left over.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        // On the window thread the cursor changes at once, without pumping events.
        TWaitCursor wait;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ServiceFixture, SynchronizerRunsCallsOnWindowThread)
{
    QThread* ranOn = nullptr;
    // Called on the window thread, the function has run by the time Synchronize returns, with no
    // event pumping.
    GetSynchronizer().Synchronize([&] { ranOn = QThread::currentThread(); });
    EXPECT_EQ(ranOn, QApplication::instance()->thread());

    ranOn = nullptr;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Called from a worker, the function still runs on the window thread, which the loop below
        // keeps serving.
        GetSynchronizer().Synchronize([&] { ranOn = QThread::currentThread(); });
        done = true;
    });
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    EXPECT_EQ(ranOn, QApplication::instance()->thread());
}

// A question about work goes once the work has ended: the end closes it (IDCANCEL), and an
// answer given after the end counts as none. While the work goes on it answers as usual.
TEST_F(ServiceFixture, AQuestionAboutWorkGoesWhenTheWorkEnds)
{
    struct Case {
        const char* name;
        bool endsWhileOpen;    // the work ends while the box waits
        bool endTold;          // the work's owner tells of the end
        const char* answer;    // the button pressed afterwards, if the box is still open
        int result;
    };
    const Case cases[] = {
        {"the work goes on, yes", false, false, "YesBtn", IDYES},
        {"the work goes on, no", false, false, "NoBtn", IDNO},
        {"the end takes the box away", true, true, nullptr, IDCANCEL},
        {"a yes after an end not yet told", true, false, "YesBtn", IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // working is the state the predicate reads; the Do step can set it false while the box is
        // open.
        bool working = true;
        bool openAfterEnd = true;
        ScriptedModalRunner runner;
        // The Do step ends the work, reports the end only when endTold is set, and then notes
        // whether the box is still shown.
        std::vector<TestSupport::ModalAction> script = {TestSupport::Do([&](QDialog& box) {
            if (c.endsWhileOpen) {
                working = false;
                if (c.endTold)
                    WorkStateChanged();
            }
            openAfterEnd = box.isVisible();
        })};
        // No click is queued when the reported end should already have closed the box.
        if (c.answer)
            script.push_back(Click(c.answer));
        runner.Expect("MessageBox", script);
        EXPECT_EQ(AskAboutWork(MessageKind::Warning, "Stop it?", MB_YESNO, [&] { return working; }), c.result);
        ASSERT_EQ(runner.Seen().size(), 1u);
        EXPECT_EQ(runner.Seen()[0].text, "Stop it?");
        // Only WorkStateChanged closes the box; a predicate that turns false on its own leaves the
        // box open until a button is pressed.
        EXPECT_EQ(openAfterEnd, !c.endTold);
    }
    // Work that has ended before the question is not asked about.
    ScriptedModalRunner none;
    EXPECT_EQ(AskAboutWork(MessageKind::Warning, "Stop it?", MB_YESNO, [] { return false; }), IDCANCEL);
    // none has no expectations, so an empty Seen shows that no box was opened.
    EXPECT_TRUE(none.Seen().empty());
    // Other boxes stay whatever ends.
    ScriptedModalRunner other;
    // WorkStateChanged fires while a plain information box is open; the box stays, and OK still
    // returns IDOK.
    other.Expect("MessageBox", {TestSupport::Do([](QDialog&) { WorkStateChanged(); }), Click("OKBtn")});
    EXPECT_EQ(ShowInformationMessage("Done"), IDOK);
}
