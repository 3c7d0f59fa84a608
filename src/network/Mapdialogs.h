#pragma once
// The modal dialogs the map and the pick plot open besides the shared prompt (colours,
// file names, printer set-up, the print preview), all through the shared modal seam, and
// the paper furniture they print.
#include <QImage>
#include <cstdint>
#include <string>

class QDialog;
class QPrinter;
class QWidget;

namespace Gui {
class Canvas;
}

namespace Network {

// The colour dialog preset with a 0x00BBGGRR colour; false when cancelled.
bool ChooseColour(QWidget* owner, std::uint32_t& colour);
// A save dialog asking before overwriting; false when cancelled.
bool ChooseSaveFile(QWidget* owner, const std::string& title, const std::string& defaultSuffix,
                    const std::string& filter, std::string& path);
void PrinterSetup(QWidget* owner, QPrinter& printer);
// The print preview of a page picture, shown modally.
void ShowPreview(QWidget* owner, const QImage& page);
// A drawing that met a math error: its message in the error box, unless it is the one
// shown last (kept in lastShown until a drawing succeeds and clears it), so that the
// drawings that follow, the run's refreshes included, do not show it again and again.
void ShowDrawingError(const std::string& message, std::string& lastShown);

// The frame of a paper drawing: left p, top q of the band, band height f, right r,
// bottom b, and the canvas size.
struct PaperFrame {
    int p = 0;
    int q = 0;
    int f = 0;
    int r = 0;
    int b = 0;
    int canvasWidth = 0;
    int canvasHeight = 0;
};
// Left ends of the title band's centred caption and right-aligned paper caption. On a narrow
// paper the two would run together ("TessorSurvey"): the centred caption then moves left,
// and no further than a space after the maker name; the paper caption follows it after a
// space when even that does not part them.
struct TitleBandPlaces {
    int caption = 0;
    int paperCaption = 0;
};
TitleBandPlaces PlaceTitleBand(int canvasWidth, int right, int makerRight, int captionWidth, int paperCaptionWidth,
                               int spaceWidth);
// Frame, title band (logo, maker name in italics, caption centred, paper caption at the
// right) and the footer; the canvas font is the band's. footerFontPixels sizes the footer.
void DrawPaperFurniture(Gui::Canvas& canvas, const PaperFrame& frame, const std::string& caption,
                        const std::string& paperCaption, std::uint32_t fontColour, int footerFontPixels);
// Text turned by 90 degrees, reading upward from (x, y).
void DrawUpwardText(Gui::Canvas& canvas, int x, int y, const std::string& text);

}  // namespace Network
