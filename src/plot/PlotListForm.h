#pragma once
// The list of a multiplot window's plots: a browse list beside the window that follows
// and moves its current plot, or a modal picker of several plots.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>
#include "framework/gui/Keymodifiers.h"

class QFrame;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class TPlotListWindowObserver {
public:
    virtual ~TPlotListWindowObserver() = default;
    virtual void PlotSelected(std::int32_t index) = 0;
    virtual void ListClosed() = 0;
};

namespace PlotList {

// The row a search reaches: the first row after (forward) or before (backward) `current`
// whose lower-case text contains the lower-case `text`; -1 when none does. No wrap; with
// no current row (-1) forward starts at row 0 and backward finds nothing.
std::int32_t Search(const std::vector<std::string>& rows, std::int32_t current, const std::string& text,
                    bool forward);

}  // namespace PlotList

class TPlotListWindow : public QDialog {
    Q_OBJECT
public:
    TPlotListWindow(QWidget* owner, TPlotListWindowObserver* observer, const std::string& caption);

    void FillList(const std::vector<std::string>& names, std::int32_t row);
    void SelectItem(std::int32_t row);
    // The modal picker: every row selected, All/None/OK/Cancel in place of the search.
    void SetMultiSelectMode();
    std::vector<std::int32_t> GetSelectedIndices() const;

    QFrame* ListPanel = nullptr;
    QListWidget* List = nullptr;
    QFrame* SearchPanel = nullptr;
    QLineEdit* SearchString = nullptr;
    QToolButton* FindPreviousBtn = nullptr;
    QToolButton* FindNextBtn = nullptr;
    QFrame* MultiselectPanel = nullptr;
    QPushButton* AllButton = nullptr;
    QPushButton* NoneButton = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

    void ListMouseUp();
    void ListKeyUp(int key, Qt::KeyboardModifiers modifiers);
    void SearchStringChange();
    void SearchStringKeyPress(QChar key);
    void FindPreviousBtnClick();
    void FindNextBtnClick();
    void AllButtonClick();
    void NoneButtonClick();

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Gui::KeyPressModifiers listKeys_;  // modifiers at each key's press
    void BuildListPanel(QVBoxLayout& layout);
    void BuildSearchPanel(QVBoxLayout& layout);
    // All, None, OK and Cancel: hidden until the window is put in multi-select mode.
    void BuildMultiselectPanel(QVBoxLayout& layout);
    void Notify();
    void Search(bool forward, bool notify);
    void FormClose();

    TPlotListWindowObserver* observer_ = nullptr;
    std::int32_t lastNotified_ = -1;
    bool multiSelect_ = false;
};
