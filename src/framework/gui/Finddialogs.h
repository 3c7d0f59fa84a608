/*
 * Declares the find and replace dialogs. Their widgets are public members, and their signals
 * report which button was pressed.
 */
#pragma once
// The small non-modal find and replace dialogs of the text windows.
#include <QDialog>

#include "framework/gui/Textsearch.h"

// Forward declarations are enough because the dialogs hold only pointers to these widgets.
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Gui {

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* owner);

    QString FindText() const;
    SearchOptions Options() const;
    bool Down() const;

    // Each widget is created in the constructor with the dialog as its Qt parent.
    QLineEdit* FindEdit = nullptr;
    QCheckBox* MatchCase = nullptr;
    QCheckBox* WholeWord = nullptr;
    QRadioButton* UpBtn = nullptr;
    QRadioButton* DownBtn = nullptr;
    QPushButton* FindNextBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

signals:
    void Find();
};

// Like the find dialog, but with a replace text, two more signals and no direction.
class TReplaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit TReplaceDialog(QWidget* owner);

    QString FindText() const;
    QString ReplaceText() const;
    SearchOptions Options() const;

    QLineEdit* FindEdit = nullptr;
    QLineEdit* ReplaceEdit = nullptr;
    QCheckBox* MatchCase = nullptr;
    QCheckBox* WholeWord = nullptr;
    QPushButton* FindNextBtn = nullptr;
    QPushButton* ReplaceBtn = nullptr;
    QPushButton* ReplaceAllBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

signals:
    void Find();
    void Replace();
    void ReplaceAll();
};

}  // namespace Gui
