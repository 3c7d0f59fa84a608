#pragma once
// The table model of the transponder list: one row per receiver of the main window's
// vector, in vector order. Rows are painted from a cache that only Refresh and RefreshRow
// rebuild, never from the vector itself: a repaint during a message box inside an import
// cannot index past a list that shrank, and during a run it never reads a receiver the
// worker is writing.
#include <QAbstractTableModel>
#include <QIcon>

#include <functional>
#include <vector>

#include "model/Tessordefinitions.h"
#include "shell/Transponderrows.h"

class QTableView;

class TransponderListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TransponderListModel(std::vector<receiver_struct>& receivers, QObject* parent = nullptr);

    // Row count := the number of receivers; every row rebuilt. Selected rows that remain
    // stay selected.
    void Refresh();
    // Rebuilds one row.
    void RefreshRow(int row);
    // No rows, whatever the vector holds, until the next Refresh: the view empties before
    // an import rebuilds the vector.
    void Clear();
    // Runs after a check box changed a receiver's solve flag.
    void SetSolveToggled(std::function<void(int row)> handler) { solveToggled_ = std::move(handler); }
    // While held answers true the vector is being read off the window thread: a check box
    // changes its row only, and the handler keeps the flag for the receiver.
    void SetSolveHeld(std::function<bool()> held) { solveHeld_ = std::move(held); }

    const TransponderRow* CachedRow(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The small images of the list: 0 not solved, 1 solved, 2 constrained.
    static QIcon StateIcon(int image);

    // The list's own settings: columns and widths, whole-row multi-selection kept visible
    // without focus, no editing.
    static void ConfigureView(QTableView& view);

private:
    std::vector<receiver_struct>& receivers_;
    std::vector<TransponderRow> rows_;
    std::function<void(int)> solveToggled_;
    std::function<bool()> solveHeld_;
};
