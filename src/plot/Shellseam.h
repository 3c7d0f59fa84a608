/*
 * Supplies a colour blend, a replaceable runner for modal dialogs and a preset for save dialogs,
 * all in namespace Gui.
 */
#pragma once
// TEMPORARY stand-ins until the GUI library's dialog utilities land; removed then.
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace Gui {

inline std::uint32_t InterpolateColour(std::uint32_t a, std::uint32_t b, float f)
{
    if (f <= 0.0f)
        return a;
    if (f >= 1.0f)
        return b;
    if (a == 0)
        a = 1;
    if (b == 0)
        b = 1;
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        // Each of the three low bytes blends on its own, rounded half up, and the top byte of the
        // result is always zero.
        const auto c = static_cast<std::uint32_t>(ca + f * (cb - ca) + 0.5f);
        out |= (c & 0xFF) << shift;
    }
    return out;
}

using ModalRunner = std::function<int(QDialog&)>;
inline ModalRunner& ModalRunnerSlot()
{
    // A function-local static gives one runner shared by all callers.
    static ModalRunner runner;
    return runner;
}
inline ModalRunner SetModalRunner(ModalRunner runner)
{
    // Returns the runner it replaces, so a caller can put it back afterwards.
    ModalRunner previous = ModalRunnerSlot();
    ModalRunnerSlot() = std::move(runner);
    return previous;
}

inline int ExecModal(QDialog& dialog)
{
    // An empty runner falls back to the dialog's own exec.
    if (ModalRunnerSlot())
        return ModalRunnerSlot()(dialog);
    return dialog.exec();
}

inline void PrepareSaveDialog(QFileDialog& dialog, const std::string& path, const std::string& defaultFolder)
{
    const QFileInfo info(QString::fromStdString(path));
    QString folder = info.path();
    // A bare file name such as "plots.dat" has the folder ".", so the dialog opens in
    // defaultFolder with "plots.dat" selected.
    if (path.empty() || folder == ".")
        folder = QString::fromStdString(defaultFolder);
    dialog.setDirectory(folder);
    dialog.selectFile(info.fileName());
}

}  // namespace Gui
