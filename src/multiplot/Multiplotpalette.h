#pragma once
// The multiplot window's colours: the palette and colour commands.
#include <string>

class QAction;
class QColorDialog;
class QFileDialog;
class TMultiplot;

class MultiplotPalette {
public:
    explicit MultiplotPalette(TMultiplot& window) : w_(window) { }

    // Palettes: the series boxes' colours and the named colours.
    bool ReadPalette(const std::string& path);
    void WritePalette(const std::string& path);
    void ViewColourClick(QAction* item);
    void MainMenuOptionsLoadPaletteClick();
    void MainMenuOptionsSavePaletteClick();

    QColorDialog* ColorDialog = nullptr;
    QFileDialog* SaveDialog = nullptr;
    QFileDialog* OpenDialog = nullptr;

private:
    TMultiplot& w_;
};
