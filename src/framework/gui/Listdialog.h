#pragma once
// Pick one or several items from a list.
#include <QDialog>
#include "framework/gui/Keymodifiers.h"

class QListWidget;
class QPushButton;

class TListDialog : public QDialog {
    Q_OBJECT
public:
    explicit TListDialog(QWidget* owner);

    // 0 until OK or Cancel; then the chosen row, or -1 for Cancel and for OK without one.
    int ChosenIndex = 0;

    QListWidget* ListBox = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    void OKBtnClick();
    void CancelBtnClick();
    // Escape and the close control answer like Cancel.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Gui::KeyPressModifiers listKeys_;  // modifiers at each key's press
};
