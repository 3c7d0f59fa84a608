/*
 * Holds the network map's modal helpers (colour choice, save path, page setup and preview), an
 * error box that does not repeat the same message, and the drawing of the printed page's frame and
 * title band. Colours are integers with red in the low byte and blue in the third. PlaceTitleBand
 * computes the x positions of the caption and the paper caption; DrawPaperFurniture measures the
 * texts, calls it, and draws the texts at those positions.
 */
#include "network/Mapdialogs.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QVBoxLayout>
#include <algorithm>

#include "framework/utils/Definitions.h"
#include "framework/app/Messageservice.h"
#include "framework/gui/Canvas.h"
#include "framework/gui/Dialogutils.h"
#include "framework/gui/Graphicsutils.h"
#include "framework/gui/Modalseam.h"
#include "framework/gui/Previewform.h"

namespace Network {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

bool ChooseColour(QWidget* owner, std::uint32_t& colour)
{
    // The stored integer holds red in its low byte, then green, then blue. The result is packed
    // back the same way.
    QColorDialog dialog(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF), owner);
    dialog.setObjectName(QStringLiteral("ColourDialog"));
    // On cancel the colour passed in is left as it was.
    if (Gui::ExecModal(dialog) != QDialog::Accepted)
        return false;
    const QColor c = dialog.selectedColor();
    colour = static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
             (static_cast<std::uint32_t>(c.blue()) << 16);
    return true;
}

bool ChooseSaveFile(QWidget* owner, const std::string& title, const std::string& defaultSuffix,
                    const std::string& filter, std::string& path)
{
    QFileDialog dialog(owner, Q(title));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    Gui::SetUpFileDialog(dialog, QFileDialog::AcceptSave);
    Gui::SetFileDialogFilter(dialog, filter);
    dialog.setDefaultSuffix(Q(defaultSuffix));
    // Asks before overwriting, into an existing folder.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // A path given in is preselected. The path is replaced only on accept, and an empty name
    // counts as failure.
    if (!path.empty())
        dialog.selectFile(Q(path));
    if (Gui::ExecModal(dialog) != QDialog::Accepted)
        return false;
    path = Gui::GetDialogFileName(dialog);
    return !path.empty();
}

void PrinterSetup(QWidget* owner, QPrinter& printer)
{
    QPageSetupDialog dialog(&printer, owner);
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog"));
    Gui::ExecModal(dialog);
}

void ShowPreview(QWidget* owner, const QImage& page)
{
    // The preview frees itself when it closes.
    QPointer<TPreview> preview = new TPreview(owner);
    preview->SetPicture(page);
    Gui::ExecModal(*preview);
}

void ShowDrawingError(const std::string& message, std::string& lastShown)
{
    if (message == lastShown)
        return;
    // Set first: a drawing while the box is open meets the same error.
    lastShown = message;
    App::ShowErrorMessage(message, App::MB_OK);
}

// The caption is centred on the canvas and the paper caption is set 10 pixels inside the right
// edge. When they would come closer than one space, the caption moves left, but never past the
// maker name, and the paper caption is pushed right of it if needed. Example: canvas 1000, caption
// 200, right 980, paper caption 500 and space 5 give 470 < 605, so the caption moves to 265 and
// the paper caption stays at 470.
TitleBandPlaces PlaceTitleBand(int canvasWidth, int right, int makerRight, int captionWidth, int paperCaptionWidth,
                               int spaceWidth)
{
    TitleBandPlaces places;
    places.caption = canvasWidth / 2 - captionWidth / 2;
    places.paperCaption = right - 10 - paperCaptionWidth;
    if (paperCaptionWidth <= 0 || places.paperCaption >= places.caption + captionWidth + spaceWidth)
        return places;
    places.caption = std::max(places.paperCaption - spaceWidth - captionWidth, makerRight + spaceWidth);
    places.paperCaption = std::max(places.paperCaption, places.caption + captionWidth + spaceWidth);
    return places;
}

void DrawPaperFurniture(Gui::Canvas& canvas, const PaperFrame& frame, const std::string& caption,
                        const std::string& paperCaption, std::uint32_t fontColour, int footerFontPixels)
{
    const int p = frame.p, q = frame.q, f = frame.f, r = frame.r, b = frame.b;
    canvas.SetPenColour(fontColour);
    canvas.SetPenStyle(Gui::PenStyle::Solid);
    canvas.SetPenMode(Gui::PenMode::Copy);
    canvas.SetFontColour(fontColour);
    // Draws the outer frame and the title band of height f; the two overlap by one pixel row.
    canvas.Rectangle(p, q + f - 1, r, b);
    canvas.Rectangle(p, q, r, q + f);
    // t centres one line of text vertically in the band.
    const int t = q + (f - canvas.TextHeight("X")) / 2;
    QPainter& painter = canvas.Painter();
    int makerRight = p;
    {
        QFont italic = canvas.Font();
        italic.setItalic(true);
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setFont(italic);
        painter.setPen(Gui::CanvasColour(fontColour));
        const QFontMetrics metrics(italic, painter.device());
        // The maker name starts 1.1 band heights in, clear of the logo square. Its italic metrics
        // give makerRight, which limits how far left the caption may move.
        painter.drawText(QPoint(p + static_cast<int>(1.1 * f), t + metrics.ascent()), QString::fromLatin1(MakerShortName));
        makerRight = p + static_cast<int>(1.1 * f) + metrics.horizontalAdvance(QString::fromLatin1(MakerShortName));
        painter.restore();
    }
    const TitleBandPlaces places = PlaceTitleBand(frame.canvasWidth, r, makerRight, canvas.TextWidth(caption),
                                                  canvas.TextWidth(paperCaption), canvas.TextWidth(" "));
    canvas.TextOut(places.caption, t, caption);
    canvas.TextOut(places.paperCaption, t, paperCaption);
    // The logo is drawn inside the band's left square only when that square has room inside its
    // border.
    if (f > 2) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawPixmap(QRect(p + 1, q + 1, f - 2, f - 2), Gui::GetLogo());
        painter.restore();
    }
    canvas.SetFontHeight(footerFontPixels);
    // The footer goes on the canvas's last text line, in its own font height.
    canvas.TextOut(p + 1, frame.canvasHeight - canvas.TextHeight("X"), CompanyFooter);
}

void DrawUpwardText(Gui::Canvas& canvas, int x, int y, const std::string& text)
{
    QPainter& painter = canvas.Painter();
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The text is drawn turned by 90 degrees in the canvas's font and colour. It is composited
    // over the picture whatever the canvas's pen mode, and the painter state is restored
    // afterwards.
    painter.setFont(canvas.Font());
    painter.setPen(Gui::CanvasColour(canvas.FontColour()));
    Gui::DrawRotatedText(painter, x, y, text, 90);
    painter.restore();
}

}  // namespace Network
