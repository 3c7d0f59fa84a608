#pragma once
// Answers modal dialogs in window tests: each expected dialog gets a script of actions
// on its controls, found by objectName, run while the dialog is shown.
#include <QString>
#include <Qt>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "framework/gui/Modalseam.h"

class QDialog;

namespace TestSupport {

using ModalAction = std::function<void(QDialog&)>;

// Actions on the dialog's controls; a name not found fails the test.
ModalAction SetText(const std::string& name, const std::string& text);
ModalAction SetChecked(const std::string& name, bool checked);
ModalAction SelectIndex(const std::string& name, int index);  // combo or list row
ModalAction Click(const std::string& name);
// A key pressed and released on the named control (the dialog itself when empty).
ModalAction PressKey(Qt::Key key, const std::string& name = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
ModalAction CloseWindow();  // the title bar's close control
// A file dialog accepts this path (a file or, in folder mode, a folder).
ModalAction ChooseFile(const std::string& path);
ModalAction Do(std::function<void(QDialog&)> action);

struct SeenDialog {
    std::string objectName;
    std::string title;
    std::string text;  // a message box's text, else empty
    int result = 0;
};

// Installed for its lifetime. Dialogs are taken in the order they are expected; a
// dialog not expected, one of another name or one still open after its script fails
// the test and is rejected.
class ScriptedModalRunner {
public:
    ScriptedModalRunner();
    ~ScriptedModalRunner();
    ScriptedModalRunner(const ScriptedModalRunner&) = delete;
    ScriptedModalRunner& operator=(const ScriptedModalRunner&) = delete;

    // An empty name accepts a dialog of any name.
    ScriptedModalRunner& Expect(const std::string& objectName, std::vector<ModalAction> actions);

    const std::vector<SeenDialog>& Seen() const { return seen_; }
    std::size_t Pending() const { return steps_.size(); }

private:
    struct Step {
        std::string objectName;
        std::vector<ModalAction> actions;
    };
    int Answer(QDialog& dialog);

    std::deque<Step> steps_;
    std::vector<SeenDialog> seen_;
    Gui::ModalRunner previous_;
};

}  // namespace TestSupport
