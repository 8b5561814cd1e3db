/*
 * Moves the main window's settings between the ini file and plain structs, one pair of functions
 * for each group. A read function fills its struct completely, taking a default for each key that
 * is not there and pulling some values back into their range. The write function stores the fields
 * under the same keys, so a key renamed on one side alone loses its value at the next start.
 * Config is emptied before it is written; the other sections are overwritten key by key, and what
 * is not written stays in the file.
 */
#include "editor/QueltofrmSettings.h"

#include "foundation/IniFileUtils.h"

#include <cmath>

// The two literals join into one list, so the comma at the end of the first line is needed to part
// the eighth colour from the ninth. The extern declaration in the header gives this constant
// external linkage.
const char *const kDefaultCustomColors =
    "$B8FFFF,$B8B8FF,$98B8FF,$68B8FF,$B0FFB0,$FFB890,$FFB070,$D09898,"
    "$003080,$0050B0,$006000,$208000,$804000,$705000,$780000,$580058";

namespace {

// Reader and writer of a section share its constant, so the two cannot drift apart.
const QString sConfig = QStringLiteral("Config");
const QString sDictionaries = QStringLiteral("Dictionaries");
const QString sForm = QStringLiteral("Form");
const QString sPrinter = QStringLiteral("Printer");
const QString sFileSearch = QStringLiteral("FileSearch");

// Builds numbered keys: "Name" and 3 give "Name03", 12 gives "Name12". Two digits are the minimum
// width, so 100 would give "Name100".
QString twoDigits(const QString &base, int index)
{
    return base + QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0'));
}

} // namespace

void ReadConfigSection(const TUnicodeIniFile &ini, TConfigSettings &c, int defaultDictLanguage,
                       const QString &interfaceLanguage)
{
    c.StdPath = ini.ReadString(sConfig, "StdPath", QString());
    c.HTMLHelp = ini.ReadInteger(sConfig, "HTMLHelp", 0);
    c.HTMLRefPath = ini.ReadString(sConfig, "HTMLRefPath", QString());
    c.EdgeBrowser = ini.ReadBool(sConfig, "EdgeBrowser", false);
    c.ExternalBrowser = ini.ReadString(sConfig, "ExternalBrowser", QString());
    c.DictionaryLanguage = ini.ReadInteger(sConfig, "DictionaryLanguage", defaultDictLanguage);
    c.FindText = ini.ReadString(sConfig, "FindText", QString());
    c.ReplaceText = ini.ReadString(sConfig, "ReplaceText", QString());
    c.CustomColors = ini.ReadString(sConfig, "CustomColors", QString::fromLatin1(kDefaultCustomColors));
    c.Toolbar = ini.ReadBool(sConfig, "Toolbar", true);
    c.UseLogFile = ini.ReadBool(sConfig, "UseLogFile", true);
    // Minutes, taken without a range check; RestartAutoSave treats 0 and less as off.
    c.AutoSave = ini.ReadInteger(sConfig, "AutoSave", 5);
    c.FileSizeFormat = ini.ReadBool(sConfig, "FileSizeFormat", true);
    // The interface language just sets the default: "EN" or "en" gives false, "DE" gives true, and
    // a stored value wins over both.
    c.DecimalComma = ini.ReadBool(sConfig, "DecimalComma",
                                  interfaceLanguage.compare(QLatin1String("EN"), Qt::CaseInsensitive) != 0);
    c.Printer = ini.ReadString(sConfig, "Printer", QString());
    // The default comes from a fresh struct, so the address stands in the header alone.
    c.HtmlWiki = ini.ReadString(sConfig, "HtmlWiki", TConfigSettings().HtmlWiki);
}

// A new field needs its line here as well as in ReadConfigSection: the section is emptied first,
// so a key that is not written again is gone.
void WriteConfigSection(TUnicodeIniFile &ini, const TConfigSettings &c)
{
    // Emptied in its place: the settings are written many times a run, and the file keeps
    // its order (a first start and a normal end still give Config first).
    ini.EraseSectionValues(sConfig);
    ini.WriteString(sConfig, "StdPath", c.StdPath);
    ini.WriteInteger(sConfig, "HTMLHelp", c.HTMLHelp);
    ini.WriteString(sConfig, "HTMLRefPath", c.HTMLRefPath);
    ini.WriteBool(sConfig, "EdgeBrowser", c.EdgeBrowser);
    ini.WriteString(sConfig, "ExternalBrowser", c.ExternalBrowser);
    ini.WriteInteger(sConfig, "DictionaryLanguage", c.DictionaryLanguage);
    ini.WriteString(sConfig, "FindText", c.FindText);
    ini.WriteString(sConfig, "ReplaceText", c.ReplaceText);
    ini.WriteString(sConfig, "CustomColors", c.CustomColors);
    ini.WriteBool(sConfig, "Toolbar", c.Toolbar);
    ini.WriteBool(sConfig, "UseLogFile", c.UseLogFile);
    ini.WriteInteger(sConfig, "AutoSave", c.AutoSave);
    ini.WriteBool(sConfig, "FileSizeFormat", c.FileSizeFormat);
    ini.WriteBool(sConfig, "DecimalComma", c.DecimalComma);
    ini.WriteString(sConfig, "Printer", c.Printer);
    ini.WriteString(sConfig, "HtmlWiki", c.HtmlWiki);
}

void ReadDictionariesSection(const TUnicodeIniFile &ini, TEditorSettings &s)
{
    s.Dictionaries.clear();
    // Tells a file without this section from one that stores an empty list, as the list is empty
    // in both cases.
    s.DictionariesRead = ini.SectionExists(sDictionaries);
    const int count = ini.ReadInteger(sDictionaries, "Count", 0);
    // The limit of 100 matches the two-digit keys Name00 to Name99 and bounds the loop when the
    // stored count is far too large. A negative count reads nothing.
    for (int i = 0; i < count && i < 100; ++i) {
        const int id = ini.ReadInteger(sDictionaries, twoDigits("Name", i), 0);
        // A missing or negative id becomes 0 but keeps its place, so the positions of the others
        // do not shift.
        s.Dictionaries << (id > 0 ? id : 0);
    }
}

void WriteDictionariesSection(TUnicodeIniFile &ini, const TEditorSettings &s)
{
    // The section is not emptied: after a change from three entries to one, Name01 and Name02 stay
    // in the file, but the reader stops at Count.
    ini.WriteInteger(sDictionaries, "Count", int(s.Dictionaries.size()));
    for (int i = 0; i < s.Dictionaries.size(); ++i)
        ini.WriteInteger(sDictionaries, twoDigits("Name", i), s.Dictionaries.at(i));
}

void ReadFormSection(const TUnicodeIniFile &ini, TFormSettings &f, const TFormDefaults &d)
{
    f.HForm = QRect(ini.ReadInteger(sForm, "Left", d.HForm.left()), ini.ReadInteger(sForm, "Top", d.HForm.top()),
                    ini.ReadInteger(sForm, "Width", d.HForm.width()),
                    ini.ReadInteger(sForm, "Height", d.HForm.height()));
    f.State = ini.ReadInteger(sForm, "State", 0);
    // An unknown state opens as a normal window.
    if (f.State < 0 || f.State > 2)
        f.State = 0;
    f.NavSplit = ini.ReadInteger(sForm, "NavSplit", d.NavSplit);
    f.FormSplit = ini.ReadInteger(sForm, "FormSplit", d.FormSplit);
    f.MacroSplit = ini.ReadInteger(sForm, "MacroSplit", d.MacroSplit);
    // Raised to the smallest width the caller allows, even if the default itself is below it.
    if (f.MacroSplit < d.MinMacroSplit)
        f.MacroSplit = d.MinMacroSplit;
    f.EditSplit = ini.ReadInteger(sForm, "EditSplit", 200);
    // Too small a value goes back to the default, not to the limit: 99 becomes 200, while 100
    // stays. ShowUpperPage uses this as the height of the open panel.
    if (f.EditSplit < 100)
        f.EditSplit = 200;
}

void WriteFormSection(TUnicodeIniFile &ini, const TFormSettings &f)
{
    // A minimised or maximised window leaves the four keys alone, so the file keeps the last
    // normal rectangle to return to. This works because the section is not emptied first.
    if (f.State == 0) {
        ini.WriteInteger(sForm, "Left", f.HForm.left());
        ini.WriteInteger(sForm, "Top", f.HForm.top());
        ini.WriteInteger(sForm, "Width", f.HForm.width());
        ini.WriteInteger(sForm, "Height", f.HForm.height());
    }
    ini.WriteInteger(sForm, "State", f.State);
    ini.WriteInteger(sForm, "NavSplit", f.NavSplit);
    ini.WriteInteger(sForm, "FormSplit", f.FormSplit);
    ini.WriteInteger(sForm, "MacroSplit", f.MacroSplit);
    ini.WriteInteger(sForm, "EditSplit", f.EditSplit);
}

void ReadPrinterSection(const TUnicodeIniFile &ini, TPrinterSettings &p)
{
    p.Orientation = ini.ReadInteger(sPrinter, "Orientation", 1);
    // Anything but 0 and 1 falls back to 1, the default.
    if (p.Orientation < 0 || p.Orientation > 1)
        p.Orientation = 1;
    p.HeadLine = ini.ReadInteger(sPrinter, "HeadLine", 5);
    p.Color = ini.ReadBool(sPrinter, "Color", false);
    p.Highlight = ini.ReadBool(sPrinter, "Highlight", false);
    p.LineNumbers = ini.ReadBool(sPrinter, "LineNumbers", false);
    p.Wrap = ini.ReadBool(sPrinter, "Wrap", true);
    p.LeftMargin = ini.ReadInteger(sPrinter, "LeftMargin", 25);
    p.RightMargin = ini.ReadInteger(sPrinter, "RightMargin", 15);
    p.TopMargin = ini.ReadInteger(sPrinter, "TopMargin", 20);
    p.BottomMargin = ini.ReadInteger(sPrinter, "BottomMargin", 20);
    p.Gutter = ini.ReadInteger(sPrinter, "Gutter", 0);
    p.Mirror = ini.ReadBool(sPrinter, "Mirror", false);
}

void WritePrinterSection(TUnicodeIniFile &ini, const TPrinterSettings &p)
{
    ini.WriteInteger(sPrinter, "Orientation", p.Orientation);
    ini.WriteInteger(sPrinter, "HeadLine", p.HeadLine);
    ini.WriteBool(sPrinter, "Color", p.Color);
    ini.WriteBool(sPrinter, "Highlight", p.Highlight);
    ini.WriteBool(sPrinter, "LineNumbers", p.LineNumbers);
    ini.WriteBool(sPrinter, "Wrap", p.Wrap);
    // The margins are doubles in the struct but whole numbers in the file. lround rounds halves
    // away from zero, so 12.5 is stored as 13 and comes back as 13.
    ini.WriteInteger(sPrinter, "LeftMargin", int(std::lround(p.LeftMargin)));
    ini.WriteInteger(sPrinter, "RightMargin", int(std::lround(p.RightMargin)));
    ini.WriteInteger(sPrinter, "TopMargin", int(std::lround(p.TopMargin)));
    ini.WriteInteger(sPrinter, "BottomMargin", int(std::lround(p.BottomMargin)));
    ini.WriteInteger(sPrinter, "Gutter", p.Gutter);
    ini.WriteBool(sPrinter, "Mirror", p.Mirror);
}

void ReadListSections(const TUnicodeIniFile &ini, TEditorSettings &s)
{
    // Kept directly in TEditorSettings, hence the whole struct as parameter.
    s.FileReplace = ini.ReadBool(sFileSearch, "FileReplace", false);
}

void WriteListSections(TUnicodeIniFile &ini, const TEditorSettings &s)
{
    ini.WriteBool(sFileSearch, "FileReplace", s.FileReplace);
}
