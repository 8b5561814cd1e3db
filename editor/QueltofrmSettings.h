#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class TUnicodeIniFile;

// The main window's own sections of the settings file, as plain values.
struct TConfigSettings {
    QString StdPath;
    int HTMLHelp = 0;
    QString HTMLRefPath;
    bool EdgeBrowser = false;
    QString ExternalBrowser;
    int DictionaryLanguage = 1033;
    QString FindText;
    QString ReplaceText;
    QString CustomColors;
    bool Toolbar = true;
    bool UseLogFile = true;
    int AutoSave = 5;
    bool FileSizeFormat = true;
    bool DecimalComma = true;
    QString Printer;
    // The online HTML reference offered by "from Wiki ..".
    QString HtmlWiki = QStringLiteral("https://wiki.selfhtml.org/wiki/HTML");
};

struct TFormSettings {
    QRect HForm;       // Left, Top, client width, client height
    int State = 0;     // 0 normal, 1 minimised, 2 maximised
    int NavSplit = 0;
    int FormSplit = 0;
    int MacroSplit = 0;
    int EditSplit = 200;
};

struct TPrinterSettings {
    int Orientation = 1;
    int HeadLine = 5;
    bool Color = false;
    bool Highlight = false;
    bool LineNumbers = false;
    bool Wrap = true;
    double LeftMargin = 25;
    double RightMargin = 15;
    double TopMargin = 20;
    double BottomMargin = 20;
    int Gutter = 0;
    bool Mirror = false;
};

// The design sizes that stand as defaults of the Form section.
struct TFormDefaults {
    QRect HForm{50, 50, 900, 640};
    int NavSplit = 260;
    int FormSplit = 230;
    int MacroSplit = 150;
    int MinMacroSplit = 0;  // 6 x the width of one macro tool button + 6
};

struct TEditorSettings {
    TConfigSettings Config;
    QList<int> Dictionaries;  // language ids to load; empty = all
    bool DictionariesRead = false;
    TFormSettings Form;
    TPrinterSettings Printer;
    bool FileReplace = false;
};

// The 16 custom colours the colour dialogs start with.
extern const char *const kDefaultCustomColors;

// interfaceLanguage decides the decimal-comma default ("EN" -> off).
void ReadConfigSection(const TUnicodeIniFile &ini, TConfigSettings &config, int defaultDictLanguage,
                       const QString &interfaceLanguage);
void WriteConfigSection(TUnicodeIniFile &ini, const TConfigSettings &config);
void ReadDictionariesSection(const TUnicodeIniFile &ini, TEditorSettings &settings);
void WriteDictionariesSection(TUnicodeIniFile &ini, const TEditorSettings &settings);
void ReadFormSection(const TUnicodeIniFile &ini, TFormSettings &form, const TFormDefaults &defaults);
void WriteFormSection(TUnicodeIniFile &ini, const TFormSettings &form);
void ReadPrinterSection(const TUnicodeIniFile &ini, TPrinterSettings &printer);
void WritePrinterSection(TUnicodeIniFile &ini, const TPrinterSettings &printer);
void ReadListSections(const TUnicodeIniFile &ini, TEditorSettings &settings);
void WriteListSections(TUnicodeIniFile &ini, const TEditorSettings &settings);
