#pragma once
// The "Data Format" window: the user describes the layout of selected observation files
// while the first of them is shown above, so that a column of the format text can be
// compared with the record under it. The window stores nothing itself: its close handler
// reads the controls (ReadFormatControls) and applies the result.
#include <QDialog>

#include <functional>
#include <string>

#include "model/Tessordefinitions.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QToolButton;
class QVBoxLayout;

class TFBFormat : public QDialog {
    Q_OBJECT
public:
    // Modal results the close handler reads: OK, Cancel, or 0 when closed otherwise.
    static constexpr int ResultNone = 0;
    static constexpr int ResultOk = 1;
    static constexpr int ResultCancel = 2;

    // The data view shows at most this much of the file, in whole lines.
    static constexpr qint64 MaxDataBytes = 1024 * 1024;

    // `show` tells whether the caller will show the window (the data file is loaded only
    // then); `dataFile` may be empty.
    TFBFormat(QWidget* owner, bool show, const fbformat_struct& format, const std::string& dataFile);
    ~TFBFormat() override;

    // Runs once when the window closes, with the window; the handler releases it.
    void SetCloseHandler(std::function<void(TFBFormat&)> handler);
    // Closes a window that was never shown: the close handler runs at once (result 0).
    void CloseAtOnce();
    int ModalResult() const { return result(); }

    fbformat_struct InitialFormat;
    bool FormatModified = false;

    QLabel* Label4 = nullptr;
    QPlainTextEdit* Data = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* ParmPanel = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Format = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* FileFormat = nullptr;
    QPlainTextEdit* FormatDescription = nullptr;
    QWidget* FieldPanel = nullptr;
    QGroupBox* Field = nullptr;  // radio group: "Fixed Width", "Delimited"
    QRadioButton* FieldFixedWidth = nullptr;
    QRadioButton* FieldDelimited = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Delimiter = nullptr;
    QCheckBox* IgnoreConsecutiveDelimiters = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* SkipLines = nullptr;
    QCheckBox* OverrideRLineNum = nullptr;
    QLabel* RLineNumberLabel = nullptr;
    QLineEdit* RLineNumber = nullptr;
    QLabel* Aux1NameLabel = nullptr;
    QLineEdit* Aux1Name = nullptr;
    QLabel* Aux2NameLabel = nullptr;
    QLineEdit* Aux2Name = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QToolButton* DetailsBtn = nullptr;
    QWidget* DescriptionPanel = nullptr;
    QPlainTextEdit* Format1 = nullptr;
    QPlainTextEdit* Format2 = nullptr;

    // The layout's item index: 0 fixed width, 1 delimited.
    int FieldIndex() const;
    void SetFieldIndex(int index);

    void FileFormatChange();
    void DetailsBtnClick();
    void FieldClick();
    void OverrideRLineNumClick();
    void FormatKeyUp();
    void FormatMouseUp();
    void HighlightFormatColumns();
    void OkBtnClick();
    void CancelBtnClick();

    // Loads the data view from the file, at most MaxDataBytes in whole lines.
    void LoadDataFile(const std::string& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape is Cancel: the close box alone applies the edited format.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    // The parts of the window, in the order they are made.
    void BuildDataPane();
    void BuildFormatRows(QGridLayout& parms);
    void BuildFieldPanel(QGridLayout& parms);
    void BuildFieldBox(QHBoxLayout& field);
    void BuildDelimiterRows(QHBoxLayout& field);
    void BuildOverrideRows(QHBoxLayout& field);
    void BuildButtons(QGridLayout& parms);
    void BuildDescriptionPanel(QVBoxLayout& panelLayout);
    void ConnectControls();
    void FitWidthToData();
    void ShowInitialFormat();

    std::function<void(TFBFormat&)> closeHandler_;
};

// Reads the controls into a format the caller has cleared (Idx and the Has_Aux flags stay).
void ReadFormatControls(const TFBFormat& window, fbformat_struct& format);
