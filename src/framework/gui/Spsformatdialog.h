#pragma once
// Asks for the SPS revision of a file whose revision could not be detected.
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;
class QRadioButton;
class QGroupBox;

class TSPSFormat : public QDialog {
    Q_OBJECT
public:
    explicit TSPSFormat(QWidget* owner);

    QLabel* Label1 = nullptr;
    QLabel* FileName = nullptr;
    QGroupBox* FormatRevision = nullptr;
    QRadioButton* Revision10 = nullptr;
    QRadioButton* Revision21 = nullptr;
    QPushButton* BitBtn1 = nullptr;

    // -1 while nothing is chosen, else 0 for revision 1.0 and 1 for 2.1.
    int ItemIndex() const;

    // Closing without a choice is refused with "Specify a format".
    void done(int result) override;
};

// 1 for revision 1.0, 2 for revision 2.1.
int AskSpsFormatRevision(const std::string& fileName);
