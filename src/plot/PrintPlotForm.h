#pragma once
// "Print Plots": the title, plots, orientation and plots per page of a multiplot printout.
// The dialog is hidden, not freed, when it closes, so the last choices come back.
#include <QDialog>
#include <cstdint>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

class TPrintPlot : public QDialog {
    Q_OBJECT
public:
    explicit TPrintPlot(QWidget* owner);

    // The choices of the last showing; Accepted() only when it closed with OK.
    std::int32_t Rows() const { return rows_; }
    std::int32_t Columns() const { return columns_; }
    std::int32_t Orientation() const { return orientation_; }  // 0 portrait, 1 landscape
    bool Accepted() const { return accepted_; }

    QFrame* TitlePanel = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* PlotTitle = nullptr;
    QFrame* ListPanel = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* ListBox = nullptr;
    QFrame* SetupPanel = nullptr;
    QGroupBox* OrientationRadioGroup = nullptr;
    QRadioButton* PortraitButton = nullptr;
    QRadioButton* LandscapeButton = nullptr;
    QLabel* Label1 = nullptr;
    QSpinBox* RowsUpDown = nullptr;  // objectName "Rows"
    QLabel* Label3 = nullptr;
    QSpinBox* ColsUpDown = nullptr;  // objectName "Cols"
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    void FormShow();
    void NRowsChange();
    void NColsChange();
    void OrientationRadioGroupClick();
    void OKBtnClick();
    void CancelBtnClick();
    void ListBoxKeyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTitlePanel(QVBoxLayout& layout);
    void BuildListPanel(QVBoxLayout& layout);
    // The orientation box, the counts and the buttons; answers the orientation's button group.
    QButtonGroup* BuildSetupPanel(QVBoxLayout& layout);

    std::int32_t rows_ = 1;
    std::int32_t columns_ = 1;
    std::int32_t orientation_ = 0;
    bool accepted_ = false;
};
