#include "network/Mapdialogs.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "framework/utils/Definitions.h"
#include "framework/gui/Canvas.h"
#include "framework/utils/Stringutils.h"

namespace Network {

namespace {

ModalRunner& Runner()
{
    static ModalRunner runner;
    return runner;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ModalRunner SetModalRunner(ModalRunner runner)
{
    ModalRunner previous = std::move(Runner());
    Runner() = std::move(runner);
    return previous;
}

int ExecModal(QDialog& dialog)
{
    if (Runner())
        return Runner()(dialog);
    return dialog.exec();
}

PromptResult PromptForText(QWidget* owner, const std::string& caption, const std::string& prompt,
                           const std::string& text)
{
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("TDialog"));
    dialog.setWindowTitle(Q(caption));
    auto* label = new QLabel(Q(prompt), &dialog);
    label->setObjectName(QStringLiteral("Label1"));
    auto* edit = new QLineEdit(Q(text), &dialog);
    edit->setObjectName(QStringLiteral("Edit1"));
    edit->setMinimumWidth(300);
    label->setBuddy(edit);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addLayout(buttons);
    PromptResult result;
    result.Ok = ExecModal(dialog) == QDialog::Accepted;
    result.Text = Utils::TrimText(edit->text().toStdString());
    return result;
}

bool ChooseColour(QWidget* owner, std::uint32_t& colour)
{
    QColorDialog dialog(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF), owner);
    dialog.setObjectName(QStringLiteral("ColourDialog"));
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    const QColor c = dialog.selectedColor();
    colour = static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
             (static_cast<std::uint32_t>(c.blue()) << 16);
    return true;
}

bool ChooseSaveFile(QWidget* owner, const std::string& title, const std::string& defaultSuffix,
                    const std::string& filter, std::string& path)
{
    QFileDialog dialog(owner, Q(title), QString(), Q(filter));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(Q(defaultSuffix));
    if (!path.empty())
        dialog.selectFile(Q(path));
    if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front().toStdString();
    return true;
}

void PrinterSetup(QWidget* owner, QPrinter& printer)
{
    QPageSetupDialog dialog(&printer, owner);
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog"));
    ExecModal(dialog);
}

void ShowPreview(QWidget* owner, const QImage& page)
{
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("TPreview"));
    dialog.setWindowTitle(QStringLiteral("Preview"));
    auto* image = new QLabel(&dialog);
    image->setObjectName(QStringLiteral("Image"));
    // The page with a two-pixel drop shadow, on a grey desk.
    QImage shown(page.width() + 5, page.height() + 5, QImage::Format_RGB32);
    shown.fill(QColor(0xA0, 0xA0, 0xA0));
    {
        QPainter p(&shown);
        p.fillRect(3, 3, page.width(), page.height(), Qt::black);
        p.drawImage(0, 0, page.convertToFormat(QImage::Format_RGB32));
    }
    image->setPixmap(QPixmap::fromImage(shown));
    image->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(image);
    dialog.resize(static_cast<int>(page.width() / 0.85), static_cast<int>(page.height() / 0.85));
    ExecModal(dialog);
}

std::uint32_t ContrastingTextColour(std::uint32_t colour) { return colour > 0x7FFFFE ? 0x000000 : 0xFFFFFF; }


QImage LogoImage()
{
    // A plain mark: the maker's initial on a navy tile.
    QImage logo(100, 94, QImage::Format_RGB32);
    logo.fill(QColor(0x1F, 0x3A, 0x68));
    QPainter p(&logo);
    QFont font;
    font.setPixelSize(70);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(logo.rect(), Qt::AlignCenter, QString::fromLatin1(MakerShortName).left(1));
    return logo;
}

void DrawPaperFurniture(Gui::Canvas& canvas, const PaperFrame& frame, const std::string& caption,
                        const std::string& paperCaption, std::uint32_t fontColour, int footerFontPixels)
{
    const int p = frame.p, q = frame.q, f = frame.f, r = frame.r, b = frame.b;
    canvas.SetPenColour(fontColour);
    canvas.SetPenStyle(Gui::PenStyle::Solid);
    canvas.SetPenMode(Gui::PenMode::Copy);
    canvas.SetFontColour(fontColour);
    canvas.Rectangle(p, q + f - 1, r, b);
    canvas.Rectangle(p, q, r, q + f);
    const int t = q + (f - canvas.TextHeight("X")) / 2;
    QPainter& painter = canvas.Painter();
    {
        QFont italic = canvas.Font();
        italic.setItalic(true);
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setFont(italic);
        painter.setPen(Gui::CanvasColour(fontColour));
        const QFontMetrics metrics(italic, painter.device());
        painter.drawText(QPoint(p + static_cast<int>(1.1 * f), t + metrics.ascent()), QString::fromLatin1(MakerShortName));
        painter.restore();
    }
    canvas.TextOut(frame.canvasWidth / 2 - canvas.TextWidth(caption) / 2, t, caption);
    canvas.TextOut(r - 10 - canvas.TextWidth(paperCaption), t, paperCaption);
    if (f > 2) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(QRect(p + 1, q + 1, f - 2, f - 2), LogoImage());
        painter.restore();
    }
    canvas.SetFontHeight(footerFontPixels);
    canvas.TextOut(p + 1, frame.canvasHeight - canvas.TextHeight("X"), CompanyFooter);
}

void DrawUpwardText(Gui::Canvas& canvas, int x, int y, const std::string& text)
{
    QPainter& painter = canvas.Painter();
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setFont(canvas.Font());
    painter.setPen(Gui::CanvasColour(canvas.FontColour()));
    painter.translate(x, y);
    painter.rotate(-90);
    const QFontMetrics metrics(canvas.Font(), painter.device());
    painter.drawText(QPoint(0, metrics.ascent()), QString::fromStdString(text));
    painter.restore();
}

}  // namespace Network
