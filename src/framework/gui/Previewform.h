#pragma once
// Print preview: a page picture with a drop shadow, shown modally; it frees itself when
// closed.
#include <QDialog>
#include <QImage>

class QLabel;
class QScrollArea;

class TPreview : public QDialog {
    Q_OBJECT
public:
    explicit TPreview(QWidget* owner);

    // The caller's picture; the preview draws its shadow on a copy of its own.
    void SetPicture(const QImage& picture);
    const QImage& ShownPicture() const { return shown_; }

    QScrollArea* ScrollBox = nullptr;
    QLabel* Image = nullptr;

    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QImage shown_;
};

// The preview form's size for a picture: its height and width over 0.85.
QSize PreviewFormSize(QSize picture);
