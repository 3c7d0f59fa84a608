#pragma once
#include <QObject>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

#include "framework/app/Messageservice.h"

namespace Gui {

// True on the application's thread, the one the windows live on.
bool OnWindowThread();

// Runs calls on the window thread; inline when already there.
class QtSynchronizer final : public QObject, public App::Synchronizer {
    Q_OBJECT
public:
    explicit QtSynchronizer(QObject* parent = nullptr);
    void Synchronize(const std::function<void()>& call) override;

private:
    struct Job {
        const std::function<void()>* call;
        bool done;
        std::exception_ptr error;
    };
    void RunPending();

    std::mutex mutex_;
    std::condition_variable ran_;
    std::deque<Job*> pending_;
};

}  // namespace Gui
