#pragma once
// The SPS output command's hold on its window.
#include <string>

// What the command asks of the window besides the message boxes; the defaults do nothing.
class SpsOutputObserver {
public:
    virtual ~SpsOutputObserver() = default;
    virtual void ShowReceiverFilesPage() {}
    virtual std::string StatusText() { return {}; }
    virtual void SetStatusText(const std::string& /*text*/) {}
};
