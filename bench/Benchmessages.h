#pragma once
// The message service of the benchmark programs: boxes are answered with their first
// button and printed, so nothing waits on a person.
#include <cstdio>
#include <string>

#include "framework/app/Messageservice.h"

namespace Bench {

class AnsweringMessageService final : public App::MessageService {
public:
    int ShowMessage(App::MessageKind, const std::string& text, int buttons) override
    {
        std::fprintf(stderr, "box: %s\n", text.c_str());
        return App::DefaultButtonResult(buttons);
    }
    void PushCursor(App::CursorKind) override {}
    void PopCursor() override {}
};

}  // namespace Bench
