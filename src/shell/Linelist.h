#pragma once
// Picks one or several receiver lines: a multi-select list of texts with OK and Cancel.
// The caller fills ListBox1, runs the dialog through Gui::ExecModal and, on OK, reads
// the selection; the dialog keeps nothing between uses.
#include <QDialog>
#include <string>
#include <vector>
#include "framework/gui/Keymodifiers.h"

class QListWidget;
class QPushButton;
class QWidget;

// The key release that selects every item: A (either case) with Ctrl held.
bool IsSelectAllKey(int key, Qt::KeyboardModifiers shift);

class TLineList : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 210;
    static constexpr int DesignHeight = 315;
    static constexpr int PanelHeight = 41;
    static constexpr int ItemHeight = 13;

    explicit TLineList(QWidget* owner);

    QListWidget* ListBox1 = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    void AddItems(const std::vector<std::string>& items);
    // Rows and texts of the selected items, top to bottom.
    std::vector<int> SelectedRows() const;
    std::vector<std::string> SelectedItems() const;

    // A double click anywhere in the list, on an item or not, is OK with the selection as it stands.
    void ListBox1DblClick();
    void ListBox1KeyUp(int key, Qt::KeyboardModifiers shift);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Gui::KeyPressModifiers listKeys_;  // modifiers at each key's press
};
