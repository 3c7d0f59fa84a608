/*
 * Declares the replace dialog, whose named controls and three argument-less signals are the whole
 * interface; receivers of Find, Replace and ReplaceAll read the texts and options through the
 * getters.
 */
#pragma once
// The small non-modal replace dialog of the text windows.
#include <QDialog>

#include "framework/gui/Textsearch.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace Gui {

class ReplaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReplaceDialog(QWidget* owner);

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
