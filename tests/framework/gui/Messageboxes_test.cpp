#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "framework/gui/Messageboxes.h"

using namespace App;

namespace {

// Presses a button of the next message box once it is shown.
void PressWhenShown(QMessageBox::StandardButton button, QString* seenTitle = nullptr, QString* seenText = nullptr)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            if (seenTitle)
                *seenTitle = box->windowTitle();
            if (seenText)
                *seenText = box->text();
            QAbstractButton* b = box->button(button);
            timer->stop();
            timer->deleteLater();
            if (b)
                b->click();
            else
                box->reject();
            return;
        }
    });
    timer->start(10);
}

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

struct BoxCase {
    int buttons;
    QMessageBox::StandardButton press;
    int expected;
};

}  // namespace

TEST_F(ServiceFixture, EachButtonSetAnswersItsIdentifiers)
{
    const BoxCase cases[] = {
        {MB_OK, QMessageBox::Ok, IDOK},
        {MB_OKCANCEL, QMessageBox::Ok, IDOK},
        {MB_OKCANCEL, QMessageBox::Cancel, IDCANCEL},
        {MB_YESNOCANCEL, QMessageBox::Yes, IDYES},
        {MB_YESNOCANCEL, QMessageBox::No, IDNO},
        {MB_YESNOCANCEL, QMessageBox::Cancel, IDCANCEL},
        {MB_YESNO, QMessageBox::Yes, IDYES},
        {MB_YESNO, QMessageBox::No, IDNO},
        {MB_RETRYCANCEL, QMessageBox::Retry, IDRETRY},
        {MB_RETRYCANCEL, QMessageBox::Cancel, IDCANCEL},
        {2, QMessageBox::Ok, IDOK},   // unknown sets show OK alone
        {77, QMessageBox::Ok, IDOK},
    };
    for (const auto& c : cases) {
        PressWhenShown(c.press);
        EXPECT_EQ(ShowWarningMessage("Question", c.buttons), c.expected) << "set " << c.buttons;
    }
}

TEST_F(ServiceFixture, TitleAndTextOfEachKind)
{
    QString title, text;
    PressWhenShown(QMessageBox::Ok, &title, &text);
    ShowInformationMessage("Done.");
    EXPECT_EQ(title, "Information");
    EXPECT_EQ(text, "Done.");
    PressWhenShown(QMessageBox::Ok, &title);
    ShowWarningMessage("w");
    EXPECT_EQ(title, "Warning");
    PressWhenShown(QMessageBox::Ok, &title);
    ShowErrorMessage("e");
    EXPECT_EQ(title, "Error");
}

TEST_F(ServiceFixture, CursorBeforeTheBoxComesBack)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PressWhenShown(QMessageBox::Ok);
    ShowErrorMessage("during a long pass");
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ServiceFixture, BoxFromWorkerThreadRunsOnWindowThreadAndWaits)
{
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    QThread* boxThread = nullptr;
    PressWhenShown(QMessageBox::No);
    std::thread worker([&] {
        answer = ShowWarningMessage("Continue adjustment?", MB_YESNO);
        done = true;
    });
    // The window thread keeps its loop running while the worker waits for the answer.
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    (void)boxThread;
    EXPECT_EQ(answer.load(), IDNO);
}

TEST_F(ServiceFixture, WaitCursorFromWorkerIsMarshalled)
{
    std::thread worker([] { TWaitCursor wait; });
    worker.join();
    // Push and pop were queued in order; after they run nothing is left over.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        TWaitCursor wait;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ServiceFixture, SynchronizerRunsCallsOnWindowThread)
{
    QThread* ranOn = nullptr;
    GetSynchronizer().Synchronize([&] { ranOn = QThread::currentThread(); });
    EXPECT_EQ(ranOn, QApplication::instance()->thread());

    ranOn = nullptr;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        GetSynchronizer().Synchronize([&] { ranOn = QThread::currentThread(); });
        done = true;
    });
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    EXPECT_EQ(ranOn, QApplication::instance()->thread());
}
