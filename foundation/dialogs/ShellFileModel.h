#pragma once

#include <QFileSystemModel>

// The file system model of the explorer and the folder picker. Qt's own model writes sizes
// and dates in the system's C-like formats whatever the interface language; this one writes
// them in the user's format (QLocale()): "1,50 KiB", "17.12.26 01:28".
class TShellFileModel : public QFileSystemModel
{
public:
    using QFileSystemModel::QFileSystemModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The texts of the size and date columns.
    static QString SizeText(qint64 size);
    static QString DateText(const QDateTime &time);
};
