#pragma once
// The one generic prompt of the system: a caption, up to two labelled fields, a
// drop-down list, a check box, browse buttons, OK and Cancel, chosen by a layout code.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Why a prompt's answer (the first field's text, trimmed) is refused; empty when it is taken.
using TextCheck = std::function<std::string(const std::string& text)>;

struct DialogParms {
    std::string Caption;
    std::string Prompt1;
    std::string Text1;
    std::string Prompt2;
    std::string Text2;  // also the prefix of a second field that follows the first
    std::string CheckBoxCaption;
    bool Checked = false;
    bool HideCancel = false;
    bool YesNoButtons = false;
    std::string ComboLabel;
    std::vector<std::string> ComboItems;
    int ComboIndex = 0;
    bool ComboEditable = false;
    bool CheckBoxDisablesEdits = false;
    bool BrowseForFolder = false;
    bool Text2FollowsText1 = false;
    std::string OkCaption;
    std::string CancelCaption;
    bool MaskText1 = false;  // the first field shows dots (access codes)
    // OK with an answer this refuses tells why and keeps the dialog open with the text.
    TextCheck CheckText1;
};

struct DialogResult {
    bool Ok = false;
    std::string Text1;  // trimmed of blanks and control characters
    std::string Text2;
    bool Checked = false;
    int ComboIndex = -1;
    std::string ComboText;
};

// What a layout code (0 to 7; others as 0) shows.
struct DialogLayout {
    bool Row1 = true;        // the first row's panel with its label
    bool Field1 = true;      // the first row's text field
    bool Row2 = false;
    bool ComboRow = false;
    bool Browse1 = false;
    bool Browse2 = false;
    bool CheckBox = false;
    bool DoubleWidth = false;
    int Rows = 1;            // rows counted for the height
};
DialogLayout DialogLayoutOf(int code);

// Client height for a number of rows: (row height x rows + bottom panel) x 1.1.
int DialogClientHeight(int rows);
// The item selected at start: the index when below the count (negative: none), else
// the first item when there is one.
int DialogStartIndex(int comboIndex, int itemCount);
// A field's text as the result gives it: without characters up to code 32 at either end.
std::string TrimDialogText(const std::string& text);

class TDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 380;
    static constexpr int RowHeight = 60;
    static constexpr int BottomHeight = 50;
    static constexpr int LabelLeft = 29;

    TDialog(QWidget* owner, const DialogParms& parms, int layoutCode);

    // The result as the closed form holds it.
    DialogResult Result() const;

    void FitHeight();
    void BrowsePath(QLineEdit* field);

    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BrowseBtn1 = nullptr;
    QWidget* Panel2 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* BrowseBtn2 = nullptr;
    QWidget* ComboPanel = nullptr;
    QLabel* ComboLabel = nullptr;
    QComboBox* ComboBox = nullptr;
    QWidget* BottomPanel = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QCheckBox* CheckBox = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildEditRows();
    void BuildComboPanel();
    void BuildBottomPanel();
    // The record's captions, texts and list.
    void ShowTexts(const DialogParms& parms);
    // The rows the layout shows, the buttons the record asks for, the size they need.
    void ApplyLayout(const DialogParms& parms);
    void PlaceControls();
    void Edit1Changed();
    void CheckBoxClicked(bool checked);
    void OkClicked();

    DialogParms parms_;
    DialogLayout layout_;
    bool text2Follows_;
};

// With a check, OK takes only an answer it does not refuse; the dialog stays open otherwise.
DialogResult PromptForText(QWidget* owner, const std::string& caption, const std::string& prompt,
                           const std::string& text, const TextCheck& check = {});
DialogResult PromptForTextWithButtons(QWidget* owner, const std::string& caption, const std::string& prompt,
                                      const std::string& text, const std::string& okCaption,
                                      const std::string& cancelCaption, const TextCheck& check = {});
DialogResult PromptForTextWithOption(QWidget* owner, const std::string& caption, const std::string& prompt,
                                     const std::string& text, const std::string& checkBoxCaption, bool checked);
DialogResult ExecuteDialog(QWidget* owner, int layoutCode, const DialogParms& parms);
