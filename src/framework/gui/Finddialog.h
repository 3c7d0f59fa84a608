#pragma once
// The small non-modal find dialog of the text windows.
#include <QDialog>

#include "framework/gui/Textsearch.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Gui {

// A push button of the find and replace dialogs, under its name, that Enter does not press
// unless it is the default.
QPushButton* SearchDialogButton(const QString& text, const char* name, QWidget* parent);

class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* owner);

    QString FindText() const;
    SearchOptions Options() const;
    bool Down() const;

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

}  // namespace Gui
