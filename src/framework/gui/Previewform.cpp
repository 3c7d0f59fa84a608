/*
 * Shows a print-preview picture centred in a frameless scroll area. SetPicture keeps its own copy
 * of the caller's image and displays it. On each show, FormShow sizes the dialog from the picture,
 * paints a two-pixel shadow on the copy, and centres the dialog on the primary screen. The dialog
 * deletes itself when closed.
 */
#include "framework/gui/Previewform.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

// Integer truncation after the division: an 850×1100 picture gives a 1000×1294 form.
QSize PreviewFormSize(QSize picture)
{
    return QSize(static_cast<int>(picture.width() / 0.85), static_cast<int>(picture.height() / 0.85));
}

TPreview::TPreview(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    // The dialog is deleted on close, so no pointer to it may be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setAlignment(Qt::AlignCenter);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    // The label is created without a parent; setWidget hands its ownership to the scroll area.
    Image = new QLabel;
    Image->setObjectName(QStringLiteral("Image"));
    Image->setAlignment(Qt::AlignCenter);
    ScrollBox->setWidget(Image);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScrollBox);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size());
}

void TPreview::SetPicture(const QImage& picture)
{
    // copy() detaches from the caller's image, so the shadow painted later never changes the
    // caller's data.
    shown_ = picture.copy();
    Image->setPixmap(QPixmap::fromImage(shown_));
    Image->resize(shown_.size());
}

void TPreview::FormShow()
{
    const int h = shown_.height();
    const int w = shown_.width();
    resize(PreviewFormSize(shown_.size()));
    if (!shown_.isNull()) {
        // The shadow along the bottom and right edges, starting 3 pixels in from the corners.
        QPainter painter(&shown_);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(3, h - 1, w, h - 1);
        painter.drawLine(w - 1, 3, w - 1, h);
        // The window-coloured pen paints over the first 3 pixels of each shadow line; for a 100×50
        // picture the bottom shadow shows from x=3 to 100.
        painter.setPen(QPen(palette().color(QPalette::Window), 2));
        painter.drawLine(-1, h - 1, 3, h - 1);
        painter.drawLine(w - 1, -1, w - 1, 3);
        painter.end();
        Image->setPixmap(QPixmap::fromImage(shown_));
        Image->resize(shown_.size());
    }
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Runs after the base show handling, so the size and position are set each time the dialog
// appears.
void TPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}
