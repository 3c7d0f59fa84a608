/*
 * Declares the table model over an ObservationList. The model holds the list by reference, so the
 * list must outlive it, and the list's owner calls Reset or RowChanged after changing it.
 */
#pragma once
#include <QAbstractTableModel>

#include "network/Observationlist.h"

// The rows of an observation list as a table model; texts only.
class ObsListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ObsListModel(ObsList::ObservationList& list, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void Reset();
    void RowChanged(int row);

private:
    ObsList::ObservationList& list_;
};
