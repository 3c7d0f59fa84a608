// The session's worker and what a piece of work leaves behind: whatever work and finished
// hold (a project's lists, the lists the window gave back) is let go of off the window
// thread, and all of it before the session has shut down.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/gui/Session.h"
#include "support/Recordingmessageservice.h"

namespace {

// The threads the held values were freed on.
struct Frees {
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    int Count()
    {
        std::lock_guard lock(mutex);
        return static_cast<int>(threads.size());
    }
    bool AnyOn(std::thread::id thread)
    {
        std::lock_guard lock(mutex);
        for (std::thread::id freed : threads)
            if (freed == thread)
                return true;
        return false;
    }
};

// Stands for a large list: it notes where it is freed.
struct Held {
    explicit Held(Frees& frees) : frees_(frees) {}
    ~Held()
    {
        std::lock_guard lock(frees_.mutex);
        frees_.threads.push_back(std::this_thread::get_id());
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Frees& frees_;
};

bool PumpUntil(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

TEST(Session, WhatAPieceOfWorkHeldIsLetGoOfOffTheWindowThread)
{
    struct Case {
        const char* name;
        bool throws;     // the work fails: finished is not called
        bool nextPiece;  // finished runs the next piece of the same operation
    };
    const Case cases[] = {
        {"the work ends", false, false},
        {"the work fails", true, false},
        {"finished runs the next piece", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::ScopedRecordingMessageService boxes;
        Frees frees;
        int finishedCalls = 0;
        {
            Gui::Session session;
            // Both callables hold the same list, as an import's work and end hold its job.
            auto job = std::make_shared<Held>(frees);
            const bool throws = c.throws;
            ASSERT_TRUE(session.Run(
                Gui::SessionState::Importing,
                [job, throws] {
                    if (throws)
                        throw std::runtime_error("the database is gone");
                },
                [&, job, next = c.nextPiece] {
                    ++finishedCalls;
                    if (next)
                        EXPECT_TRUE(session.Run(Gui::SessionState::Importing, [] {},
                                                [held = std::make_shared<Held>(frees)] {}));
                }));
            job.reset();
            ASSERT_TRUE(PumpUntil([&session] { return session.IsIdle(); }));
            EXPECT_EQ(finishedCalls, c.throws ? 0 : 1);
            session.Shutdown();
            // Everything held is gone once the session has shut down.
            EXPECT_EQ(frees.Count(), c.nextPiece ? 2 : 1);
        }
        EXPECT_FALSE(frees.AnyOn(std::this_thread::get_id()));
        EXPECT_EQ(boxes.Texts().size(), c.throws ? 1U : 0U);
    }
}

TEST(Session, DisposedValuesGoOffTheWindowThreadAndAllBeforeShutdownEnds)
{
    Frees frees;
    {
        Gui::Session session;
        for (int k = 0; k < 50; ++k)
            session.Dispose(std::make_shared<Held>(frees));
        std::vector<std::unique_ptr<Held>> list;
        list.push_back(std::make_unique<Held>(frees));
        session.DisposeValue(std::move(list));
        session.Shutdown();
        EXPECT_EQ(frees.Count(), 51);
    }
    EXPECT_FALSE(frees.AnyOn(std::this_thread::get_id()));
}
