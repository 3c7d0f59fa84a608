#pragma once
// What the three movement-analysis windows share: a list of checkable rows between an
// options panel and a button panel, Select All/None and the popup Select/De-select,
// at most one movement plot at a time, refusals while a computation run exists, and the
// placement kept in the main parameter set. Each window is modeless and frees itself
// when closed.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compute/Tlaanalysis.h"
#include "database/Dbmanager.h"
#include "shell/Movementhost.h"

class QAction;
class QMenu;
class QPushButton;
class QTreeWidget;

class MovementForm : public QDialog {
    Q_OBJECT
public:
    ~MovementForm() override;

    QWidget* TopPanel = nullptr;
    QWidget* BottomPanel = nullptr;
    QPushButton* SelectAllBtn = nullptr;
    QPushButton* SelectNoneBtn = nullptr;
    QPushButton* ApplyIndexesBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QTreeWidget* List = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* RMDResults = nullptr;
    QAction* ListSelect = nullptr;
    QAction* ListDeselect = nullptr;

    int RowCount() const;
    std::vector<std::string> RowTexts(int row) const;
    bool IsRowChecked(int row) const;
    void SetRowChecked(int row, bool checked);
    // The movement plot this window shows; nullptr when none.
    QWidget* PlotWindow() const { return plot_.data(); }
    // Keeps where the window stands in the main parameter set, as closing it does.
    void StorePlacement();

public slots:
    void SelectAllBtnClick();
    void SelectNoneBtnClick();
    void ApplyIndexesBtnClick();
    void CloseBtnClick();
    void ListSelectClick();
    void ListDeselectClick();
    void ListClick();

protected:
    MovementForm(QWidget* owner, MovementHost& host, const QString& name, const QString& caption,
                 win_parms_struct tessor_parms_struct::*placement, QSize clientSize);

    void SetColumns(const std::vector<std::pair<QString, int>>& columns);
    void SetColumnCaption(int column, const QString& caption);
    void ClearRows();
    void AddRow(const std::vector<std::string>& texts);
    // The highlighted row the plot is of: the first selected one, else the first row
    // (which becomes selected); -1 with an empty list.
    int PlotRow();

    // An information box and true while a computation run exists.
    bool RefusedDuringRun() const;
    void ClosePlot();
    // Shows the plot of the receiver with one marker, closing the one shown before.
    void ShowPlot(std::int32_t receiver, const std::vector<FB_struct>& observations, const RMD_results_struct& rmd,
                  double marker, const std::string& label);
    // The plot of an analysed receiver at a break: its results read again, the
    // observations those the analysis read; "Nothing to show" when the results cannot be read.
    void ShowAnalysedPlot(const Tla::analysis_result_struct& analysis, std::int32_t receiver,
                          std::int32_t observation, const std::string& label);
    // Reports, plots and the files they write start from the working folder.
    void RestoreWorkingFolder() const;
    // Closes and frees the window after the current event.
    void Release();
    // Runs the splits; when they were made the main window's list is refreshed, its
    // selection cleared and this window released. A database failure is shown.
    void ApplySplits(const std::function<bool()>& split);

    virtual void ShowMovementPlot() = 0;
    virtual void ApplyIndexes() = 0;
    // Whether a click or Up/Down in the list shows the plot of the row.
    virtual bool PlotFollowsSelection() const { return true; }

    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    MovementHost& host_;
    std::unique_ptr<DBManager> db_;

private:
    // The list of rows, the button panel below it and the list's popup menu.
    void BuildList();
    void BuildButtons();
    void BuildPopupMenu();
    // The client size, centred on the owner's screen, then the placement the main set keeps.
    void RestorePlacement(QWidget* owner, QSize clientSize);
    void ListKeyUp(QKeyEvent* event);
    void SetHighlightedChecked(bool checked);

    win_parms_struct tessor_parms_struct::*placement_;
    QPointer<QWidget> plot_;
};

namespace MovementForms {

inline constexpr const char* RunRefusedText = "Movement analysis disabled when transponder computation is running";

// A plain text window captioned with the report file, holding one run's lines, scrolled
// to the start; it frees itself when closed.
QWidget* ShowTextReport(QWidget* owner, const std::string& path, const std::vector<std::string>& lines);

}  // namespace MovementForms
