#pragma once
// A main window stand-in for the movement-analysis windows over a small project database
// made by the test, recording what the windows ask of it.
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

#include "compute/Indexfixture.h"
#include "framework/app/Messageservice.h"
#include "shell/Movementform.h"
#include "shell/Movementhost.h"

namespace TestSupport {

struct ShownPlot {
    std::int32_t receiver = -1;
    std::size_t observations = 0;
    std::size_t windows = 0;
    std::vector<PlotMarker> markers;
    QPointer<QWidget> window;
};

class FakeMovementHost : public MovementHost {
public:
    std::vector<receiver_struct> receivers;
    tessor_parms_struct parms;
    int modified = 0;
    bool running = false;
    std::vector<std::int32_t> refreshedRows;
    int listRefreshes = 0;
    int selectionClears = 0;
    std::vector<ShownPlot> plots;
    // The pieces of work run, by command, and the stop requests.
    std::vector<std::string> works;
    bool stopRequested = false;
    int stopQuestions = 0;

    std::vector<receiver_struct>& Receivers() override { return receivers; }
    tessor_parms_struct& MainParms() override { return parms; }
    void MarkModified() override { ++modified; }
    bool RunExists() const override { return running; }
    bool Refused(const std::string&) override
    {
        if (running)
            App::ShowInformationMessage(MovementForms::RunRefusedText);
        return running;
    }
    // The work at once on this thread, on a copy taken back as the main window takes it.
    bool RunReceiverWork(Gui::SessionState, const std::string& command, ReceiverWork work, ReceiverDone done) override
    {
        if (Refused(command))
            return false;
        works.push_back(command);
        ReceiverJob job(parms, receivers, {}, [this] { return stopRequested; });
        work(job);
        if (job.ChangesReceivers) {
            receivers = std::move(job.Receivers);
            RefreshTransponderList();
        }
        if (done)
            done(job);
        return true;
    }
    void AskToStopWork() override { ++stopQuestions; }
    void StopWork() override { stopRequested = true; }
    void RefreshTransponderList() override { ++listRefreshes; }
    void RefreshTransponderRow(std::int32_t row) override { refreshedRows.push_back(row); }
    void ClearTransponderSelection() override { ++selectionClears; }
    std::string WorkingFolder() const override { return {}; }

    QWidget* ShowReceiverMovementPlot(QWidget* owner, std::int32_t receiver, const std::vector<FB_struct>& observations,
                                      const RMD_results_struct& rmd, std::vector<PlotMarker> markers) override
    {
        auto* plot = new QWidget(owner, Qt::Window);
        plot->setObjectName(QStringLiteral("TMultiplot"));
        plot->setAttribute(Qt::WA_DeleteOnClose);
        plot->show();
        plots.push_back({receiver, observations.size(), rmd.data.size(), std::move(markers), plot});
        return plot;
    }

    // Plot windows still open.
    int OpenPlots() const
    {
        int open = 0;
        for (const ShownPlot& plot : plots)
            open += plot.window ? 1 : 0;
        return open;
    }
};

class MovementFixture : public IndexFixture {
protected:
    FakeMovementHost host;

    void SetUp() override
    {
        IndexFixture::SetUp();
        host.parms = parms;
    }

    void TearDown() override
    {
        // Windows left open by a failed test go before the host they refer to.
        for (QWidget* widget : QApplication::topLevelWidgets())
            widget->close();
        Flush();
    }

    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Observations one minute apart from day 200 00:00, and after each gap position the
    // next ones on from day 201 00:00, 202 00:00, ...
    std::vector<FB_struct> WithGaps(std::int32_t count, const std::vector<std::int32_t>& gaps)
    {
        std::vector<FB_struct> fbs;
        std::int32_t day = 200;
        double time = 0.0;
        for (std::int32_t i = 0; i < count; ++i) {
            for (std::int32_t gap : gaps) {
                if (gap == i) {
                    ++day;
                    time = 0.0;
                }
            }
            fbs.push_back(Obs(day, time));
            time += 60.0;
        }
        return fbs;
    }

    // Movement-detection results: window pairs ending at the given observations and the
    // movements' pivots.
    static void SetMovements(receiver_struct& receiver, const std::vector<std::int32_t>& windows,
                             const std::vector<std::int32_t>& pivots)
    {
        receiver.rmd_count = 1;
        receiver.rmd.threshold = 1.5;
        for (std::int32_t w : windows) {
            RMD_data_struct data;
            data.lo_max_fb_idx = w;
            data.dR = 0.1 * w;
            receiver.rmd.data.push_back(data);
        }
        for (std::int32_t p : pivots) {
            RMD_fb_idx_struct movement;
            movement.idx_1 = p - 1;
            movement.idx_2 = p + 1;
            movement.idx_mid = p;
            receiver.rmd.fb_idx.push_back(movement);
        }
    }

    void StoreAll()
    {
        Store(host.receivers);
        host.parms = parms;
    }

    void SelectAll()
    {
        for (receiver_struct& r : host.receivers)
            r.selected = true;
    }
};

}  // namespace TestSupport
