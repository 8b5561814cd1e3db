#pragma once

#include <QString>

// File types, in the order of the settings sections.
enum TFileTypes : int { ftHtml = 0, ftCss, ftJs, ftPhp, ftVbs, ftPerl, ftText, ftNone };
inline constexpr int FileTypeCount = 7; // ftHtml .. ftText have rows

struct TFileType {
    QString Section;
    QString Desc;
    QString Types;
    QString FileFilter;
    QString DefExt;
};

// The writable file-type table (rows ftHtml .. ftText).
TFileType &FileTypeRow(TFileTypes type);
// Sets the descriptions from the translated texts (again after a language change).
void UpdateFileTypeDescs();
