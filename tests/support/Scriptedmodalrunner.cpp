/*
 * Answers the program's modal dialogs from a script instead of a person. The constructor installs
 * Answer as the GUI modal runner, and Expect queues steps, each pairing a dialog name with actions
 * built by SetText, Click, ChooseFile and the other makers. Every dialog shown takes the next step
 * in order. Answer records what was shown, shows the dialog without blocking, runs the actions
 * until one closes it, and returns the dialog's result as the modal call would. The destructor
 * restores the runner it replaced and fails the test if steps were left unused.
 */
#include "support/Scriptedmodalrunner.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace TestSupport {
namespace {

// An empty name means the dialog itself; a missing control is only recorded as a failure and null
// is returned, so each action checks for null instead of ending the test.
QWidget* Find(QDialog& dialog, const std::string& name)
{
    if (name.empty())
        return &dialog;
    auto* widget = dialog.findChild<QWidget*>(QString::fromStdString(name));
    if (!widget)
        ADD_FAILURE() << "dialog " << dialog.objectName().toStdString() << " has no control " << name;
    return widget;
}

}  // namespace

ModalAction SetText(const std::string& name, const std::string& text)
{
    return [=](QDialog& dialog) {
        QWidget* w = Find(dialog, name);
        const QString value = QString::fromStdString(text);
        // A spin box is written through its inner line edit, as typing would be; a null control
        // matches no cast, and the last branch skips it so a missing control fails only once.
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(value);
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            combo->setEditText(value);
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
            spin->findChild<QLineEdit*>()->setText(value);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
            plain->setPlainText(value);
        else if (auto* rich = qobject_cast<QTextEdit*>(w))
            rich->setPlainText(value);
        else if (w)
            ADD_FAILURE() << name << " takes no text";
    };
}

ModalAction SetChecked(const std::string& name, bool checked)
{
    return [=](QDialog& dialog) {
        auto* button = qobject_cast<QAbstractButton*>(Find(dialog, name));
        // An ASSERT inside the lambda returns from the lambda only, so the script moves on to its
        // next action.
        ASSERT_NE(button, nullptr) << name << " is no check box";
        // Clicked like a person would, so click handlers run.
        if (button->isChecked() != checked)
            button->click();
    };
}

ModalAction SelectIndex(const std::string& name, int index)
{
    return [=](QDialog& dialog) {
        QWidget* w = Find(dialog, name);
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            combo->setCurrentIndex(index);
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            const QModelIndex item = view->model()->index(index, 0);
            // For a plain item view, the row of column 0 becomes current and the whole row is
            // selected, replacing any earlier selection.
            view->selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        } else if (w) {
            ADD_FAILURE() << name << " has no items";
        }
    };
}

ModalAction Click(const std::string& name)
{
    return [=](QDialog& dialog) {
        auto* button = qobject_cast<QAbstractButton*>(Find(dialog, name));
        ASSERT_NE(button, nullptr) << name << " is no button";
        // A disabled or hidden button is still clicked after the failure is recorded.
        EXPECT_TRUE(button->isEnabled()) << name << " is disabled";
        EXPECT_TRUE(button->isVisibleTo(&dialog)) << name << " is hidden";
        button->click();
    };
}

ModalAction PressKey(Qt::Key key, const std::string& name, Qt::KeyboardModifiers modifiers)
{
    return [=](QDialog& dialog) {
        QWidget* w = Find(dialog, name);
        if (!w)
            return;
        // Press and release are delivered straight to the control, bypassing the event queue.
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(w, &release);
    };
}

ModalAction CloseWindow()
{
    return [](QDialog& dialog) { dialog.close(); };
}

ModalAction ChooseFile(const std::string& path)
{
    return [=](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_NE(files, nullptr) << dialog.objectName().toStdString() << " is no file dialog";
        // Typed as a person would: the folder shown, the name in the name field (the
        // dialog's own selection waits for its folder to be read).
        const QFileInfo info(QString::fromStdString(path));
        auto* nameEdit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameEdit, nullptr);
        // A folder chosen in folder mode is entered with the name field empty, so the folder
        // itself is the choice.
        if (files->fileMode() == QFileDialog::Directory && info.isDir()) {
            files->setDirectory(info.absoluteFilePath());
            nameEdit->clear();
        } else {
            files->setDirectory(info.absolutePath());
            // Typing a name replaces what was selected in the folder before (the dialog
            // does so only while the name field has the focus).
            for (auto* view : files->findChildren<QAbstractItemView*>())
                view->clearSelection();
            nameEdit->setText(info.fileName());
        }
        // Accepted at once; done is called through QDialog, and being virtual it still reaches any
        // override in the file dialog.
        static_cast<QDialog*>(files)->done(QDialog::Accepted);
    };
}

ModalAction Do(std::function<void(QDialog&)> action)
{
    return action;
}

ScriptedModalRunner::ScriptedModalRunner()
{
    // Keeps the runner it replaces so the destructor can put it back.
    previous_ = Gui::SetModalRunner([this](QDialog& dialog) { return Answer(dialog); });
}

ScriptedModalRunner::~ScriptedModalRunner()
{
    Gui::SetModalRunner(previous_);
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " expected dialog(s) never shown, the first "
                                << (steps_.empty() ? std::string() : steps_.front().objectName);
}

ScriptedModalRunner& ScriptedModalRunner::Expect(const std::string& objectName, std::vector<ModalAction> actions)
{
    steps_.push_back({objectName, std::move(actions)});
    return *this;
}

int ScriptedModalRunner::Answer(QDialog& dialog)
{
    SeenDialog seen;
    seen.objectName = dialog.objectName().toStdString();
    seen.title = dialog.windowTitle().toStdString();
    if (auto* text = dialog.findChild<QLabel*>(QStringLiteral("MessageText")))
        seen.text = text->text().toStdString();
    // An action can show another dialog, which re-enters Answer and appends to seen_, so this
    // entry is reached later by index instead of through a reference that could go stale.
    const std::size_t index = seen_.size();
    seen_.push_back(seen);

    // A dialog with no step left is recorded as a failure and rejected, so the code under test
    // sees a refusal.
    if (steps_.empty()) {
        ADD_FAILURE() << "unexpected dialog " << seen.objectName << " \"" << seen.title << "\" " << seen.text;
        dialog.reject();
        seen_[index].result = dialog.result();
        return dialog.result();
    }
    // The step leaves the queue before its actions run, so a dialog those actions show takes the
    // following step.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // An empty expected name accepts any dialog; a mismatch is recorded, but the step's actions
    // still run.
    if (!step.objectName.empty() && step.objectName != seen.objectName)
        ADD_FAILURE() << "expected dialog " << step.objectName << ", shown " << seen.objectName << " " << seen.text;

    // Cleared first so that a dialog closed without accept or reject reports 0.
    dialog.setResult(0);
    dialog.show();
    // Events are processed so the dialog is shown and laid out before the actions test visibility
    // and click.
    QApplication::processEvents();
    for (const ModalAction& action : step.actions) {
        action(dialog);
        // Once an action closes the dialog, the remaining actions are skipped.
        if (!dialog.isVisible())
            break;
    }
    // A dialog still open after all its actions is rejected once the failure is recorded.
    if (dialog.isVisible()) {
        ADD_FAILURE() << "dialog " << seen.objectName << " still open after its script";
        dialog.reject();
    }
    seen_[index].result = dialog.result();
    return dialog.result();
}

}  // namespace TestSupport
