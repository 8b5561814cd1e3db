/*
 * Keeps the one shared table of file types, indexed by TFileTypes. Descriptions start as English
 * text and become translated once UpdateFileTypeDescs runs.
 */
#include "editor/HtmlOptTypes.h"

#include "foundation/GnuGetText.h"

#include <QtGlobal>

namespace {

TFileType g_fileTypes[FileTypeCount] = {
    {"HTML", "HTML document", "html,htm,htt", "*.html;*.htm;*.htt", "html"},
    {"CSS", "Central style sheet", "css", "*.css", "css"},
    {"JS", "Javascript", "js", "*.js", "js"},
    {"PHP", "PHP file", "php", "*.php", "php"},
    {"VBS", "Visual Basic script", "vbs", "*.vbs", "vbs"},
    {"PL", "Perl script", "pl", "*.pl", "pl"},
    {"Text", "Text document", "txt", "*.txt", "txt"},
};

// Must match the row order above; kept apart because Desc is overwritten and a later translation
// needs the source text.
const char *const kDescs[FileTypeCount] = {
    N_("HTML document"), N_("Central style sheet"), N_("Javascript"), N_("PHP file"),
    N_("Visual Basic script"), N_("Perl script"), N_("Text document"),
};

} // namespace

TFileType &FileTypeRow(TFileTypes type)
{
    // Out-of-range types are clamped: ftNone (7) yields row 6, the text row.
    return g_fileTypes[qBound(0, int(type), FileTypeCount - 1)];
}

void UpdateFileTypeDescs()
{
    for (int i = 0; i < FileTypeCount; ++i)
        g_fileTypes[i].Desc = _(kDescs[i]);
}
