#pragma once
// How the core hands a call to the window thread.
#include <functional>

namespace App {

// Runs a call on the window thread and waits until it has run.
class Synchronizer {
public:
    virtual ~Synchronizer() = default;
    virtual void Synchronize(const std::function<void()>& call) = 0;
};

}  // namespace App
