/*
 * Swaps the size and date texts of Qt's file system model for ones in the user's locale; other
 * columns and roles go to the base class.
 */
#include "foundation/dialogs/ShellFileModel.h"

#include "foundation/NumberUtils.h"

#include <QDateTime>
#include <QLocale>

namespace {
enum : int { colSize = 1, colDate = 3 };
}

QString TShellFileModel::SizeText(qint64 size) { return FileSizeToStr(size, false, false, QChar()); }

QString TShellFileModel::DateText(const QDateTime &time) { return QLocale().toString(time, QLocale::ShortFormat); }

QVariant TShellFileModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || (index.column() != colSize && index.column() != colDate))
        return QFileSystemModel::data(index, role);
    // Date, folder flag and size are read through the row's first column, whichever cell was asked
    // for.
    const QModelIndex first = index.siblingAtColumn(0);
    if (index.column() == colDate)
        return DateText(lastModified(first));
    // Folders have no size.
    if (isDir(first))
        return QFileSystemModel::data(index, role);
    return SizeText(size(first));
}
