/*
 * Each test fills sources, receivers and parms, then calls Open to build and show a TNetworkPlot
 * over them, zoomed to its extents. The map's modal dialogs are handled by a scripted modal
 * runner, and ScriptedPrompts queues the expected dialogs in the order they should appear.
 * TearDown fails the test if a queued dialog never showed. Message boxes are recorded by a scoped
 * service for the fixture's lifetime. The helpers flush deferred deletes, pack a pixel into an
 * integer and save screenshots.
 */
#pragma once
// A network map over a small set of records, with its dialogs answered from a script.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

#include "network/Mapdialogs.h"
#include "support/Scriptedmodalrunner.h"
#include "network/NetworkForm.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace NetworkTesting {


inline void ProcessDeletes()
{
    // Deferred deletes are sent first so that widgets queued with deleteLater are actually
    // destroyed, and then the other pending events run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Red goes in the low byte, green in the next and blue in the third, with alpha dropped; pure blue
// gives 0xFF0000.
inline std::uint32_t PixelAt(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
           (static_cast<std::uint32_t>(c.blue()) << 16);
}

// Answers the map's dialogs through the shared scripted runner: prompts by their edit
// and buttons, previews by closing them.
class ScriptedPrompts {
public:
    TestSupport::ScriptedModalRunner runner;
    std::vector<std::string> initial;  // the prompts' texts as they were shown

    // Each call queues one TDialog: its Edit1 text is recorded before being overwritten with the
    // answer, and then OK is clicked.
    void Answer(const std::string& text)
    {
        runner.Expect("TDialog", {TestSupport::Do([this](QDialog& dialog) {
                                      if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("Edit1")))
                                          initial.push_back(edit->text().toStdString());
                                  }),
                                  TestSupport::SetText("Edit1", text), TestSupport::Click("OKBtn")});
    }
    void Cancel() { runner.Expect("TDialog", {TestSupport::Click("CancelBtn")}); }
    void Preview() { runner.Expect("TPreview", {TestSupport::Do([](QDialog& dialog) { dialog.accept(); })}); }
    // The print dialog accepted as it opened: the printer set up beforehand prints.
    void Print() { runner.Expect("PrintDialog", {TestSupport::Do([](QDialog& dialog) { dialog.accept(); })}); }
};

class NetworkFormTest : public ::testing::Test {
protected:
    TestSupport::ScopedRecordingMessageService boxes;
    ScriptedPrompts prompts;
    tessor_parms_struct parms;
    std::vector<source_struct> sources;
    std::vector<receiver_struct> receivers;
    bool rmd = false;
    // The map keeps this flag's address through MapExists, so it must outlive the map, which it
    // does as a fixture member.
    bool exists = true;

    void TearDown() override { EXPECT_EQ(prompts.runner.Pending(), 0u) << "dialogs expected but not shown"; }

    void SetUp() override
    {
        parms.Network_Wp.Left = 10;
        parms.Network_Wp.Top = 10;
        parms.Network_Wp.Width = 700;
        parms.Network_Wp.Height = 450;
        // The three SMA thresholds are given in ascending order.
        parms.Sma_Size = {5, 10, 20};
    }

    // A source and a receiver joined by one good pick.
    void OneLine()
    {
        source_struct s;
        s.E = 1000.0;
        s.N = 2000.0;
        s.num = 101.0;
        s.active = true;
        sources.push_back(s);
        receiver_struct r;
        r.label = "T7";
        r.compute.E = 1100.0;
        r.compute.N = 2050.0;
        r.compute.active = true;
        r.compute.solve = true;
        r.marked = true;
        FB_struct fb;
        fb.type = 'T';
        fb.status = ObservationStatus::Good;
        fb.s_idx = 0;
        fb.active = true;
        fb.wasused = true;
        fb.I = 4321;
        fb.J = 1234;
        r.fbs.push_back(fb);
        receivers.push_back(r);
    }

    QPointer<TNetworkPlot> Open()
    {
        // The map has no parent, and the returned QPointer tracks its deletion after close.
        auto* map = new TNetworkPlot(nullptr, rmd, receivers, sources, parms);
        map->MapExists = &exists;
        map->show();
        // Zooming to extents fits the geometry to the records before any test reads pixels.
        map->ZoomExtentsBtnClick();
        return map;
    }

    static void Save(const QImage& image, const char* name)
    {
        // mkpath creates the screenshot directory if it is missing, so the save can succeed.
        QDir().mkpath(QStringLiteral(TESSOR_SCREENSHOT_DIR));
        EXPECT_TRUE(image.save(QStringLiteral(TESSOR_SCREENSHOT_DIR "/") + QString::fromLatin1(name)));
    }
};

}  // namespace NetworkTesting
