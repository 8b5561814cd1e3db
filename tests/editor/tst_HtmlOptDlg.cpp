/*
 * Exercises the editor options of each file type at three levels: the functions that find a file
 * type and read or write its settings section, the highlighter colour files with their search
 * order, and the options dialog itself. The dialog tests either call Prepare, change widgets found
 * by object name and call Apply, or run the modal Execute with the user's actions scheduled
 * beforehand. Files go into temporary directories. Colours and options are compared as raw
 * numbers, so the stored format is pinned down together with the behaviour.
 */
#include "editor/HtmlOptDlg.h"

#include "foundation/IniFileUtils.h"
#include "foundation/dialogs/SelectColorDlg.h"
#include "foundation/dialogs/SelectFontDlg.h"
#include "support/DialogsTestSupport.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class tst_HtmlOptDlg : public QObject
{
    Q_OBJECT
private slots:
    void fileTypeTable();
    void fileTypeOfName_data();
    void fileTypeOfName();
    void colourFileNames();
    void colourFileSearchOrder();
    void colourFileKeepsMissingKeys();
    void colourFileRoundTrip();
    void fileTypeSectionRoundTrip();
    void fileTypeSectionMissingKeepsDefaults();
    void dialogStoresValues();
    void dialogTextTypeHasNoHighlighting();
    void attributeEntries_data();
    void attributeEntries();
    void keepCaretNeedsNoPastEol();
    void executeOkAndCancel();
    void ownPickersSetColoursAndFont();
    void numbersItCannotHoldAreRefused_data();
    void numbersItCannotHoldAreRefused();

private:
    // Finds a widget by its object name, which ties these tests to the names used in the dialog. A
    // missing name ends the whole run through qFatal, so callers use the result without a null
    // check. T must match the widget's class, or findChild finds nothing.
    template <typename T> static T *child(QObject *parent, const char *name)
    {
        T *w = parent->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("missing widget %s", name);
        return w;
    }
};

void tst_HtmlOptDlg::fileTypeTable()
{
    const TSynEditProperties text = DefaultSynEditProperties(ftText);
    // Plain text is the type without highlighting: the flag is off by default and
    // CreateHighlighter returns null for it, so callers must cope with a null highlighter.
    QVERIFY(!text.Highlight);
    QCOMPARE(text.Options, quint32(0x026C0193));
    QCOMPARE(text.Font.family(), QStringLiteral("Courier New"));
    QVERIFY(DefaultSynEditProperties(ftCss).Highlight);
    QVERIFY(!CreateHighlighter(ftText));
    QCOMPARE(CreateHighlighter(ftHtml)->AdditionalIdentChars().size(), 62);
    QCOMPARE(CreateHighlighter(ftPhp)->Kind(), hkPhp);
}

void tst_HtmlOptDlg::fileTypeOfName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    // The extension alone decides, in any case: ".HTM" in a path gives the same type as "htm". A
    // name without a known extension gives ftNone.
    QTest::newRow("html") << QStringLiteral("/w/index.HTM") << int(ftHtml);
    QTest::newRow("template") << QStringLiteral("a.htt") << int(ftHtml);
    QTest::newRow("perl") << QStringLiteral("x.pl") << int(ftPerl);
    QTest::newRow("unknown") << QStringLiteral("x.png") << int(ftNone);
    QTest::newRow("no extension") << QStringLiteral("Makefile") << int(ftNone);
}

void tst_HtmlOptDlg::fileTypeOfName()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    // The array is indexed by the value of TFileTypes, so every slot is filled with the defaults
    // of its own type before the lookup.
    TSynEditProperties props[FileTypeCount];
    for (int i = 0; i < FileTypeCount; ++i)
        props[i] = DefaultSynEditProperties(TFileTypes(i));
    QCOMPARE(int(FileTypeOfName(name, props)), type);
}

void tst_HtmlOptDlg::colourFileNames()
{
    QCOMPARE(HighlighterFiles::FileNameFor(QStringLiteral("/cfg/Quelto.ini"), QStringLiteral("HTML")),
             QStringLiteral("/cfg/Quelto-HTML.hlt"));
    // Just the last extension is cut off before "-PL.hlt" is added: "my.settings.ini" becomes
    // "my.settings-PL.hlt", and the inner dot stays.
    QCOMPARE(HighlighterFiles::FileNameFor(QStringLiteral("/cfg/my.settings.ini"), QStringLiteral("PL")),
             QStringLiteral("/cfg/my.settings-PL.hlt"));
}

void tst_HtmlOptDlg::colourFileSearchOrder()
{
    // Two directories keep the two places apart: cfg for the settings file, prog for the files
    // beside the program. At first only prog holds a colour file, so Load has to fall back to it.
    QTemporaryDir cfg, prog;
    const QString ini = cfg.filePath(QStringLiteral("Quelto.ini"));
    QVERIFY(TestSupport::writeAll(prog.filePath(QStringLiteral("Quelto-CSS.hlt")),
                                  "[Comment]\r\nForeground=255\r\n"));
    auto hl = CreateHighlighter(ftCss);
    QCOMPARE(HighlighterFiles::Load(*hl, ftCss, ini, prog.path(), QStringLiteral("Quelto")),
             prog.filePath(QStringLiteral("Quelto-CSS.hlt")));
    QCOMPARE(hl->AttributeByName(QStringLiteral("Comment"))->Foreground, TColor(255));
    // Once written beside the settings file, that one takes over.
    hl->AttributeByName(QStringLiteral("Comment"))->Foreground = 0xFF0000;
    // Save takes no program directory: it derives its target from the settings file's name, so the
    // file in prog stays as it was written above.
    QVERIFY(HighlighterFiles::Save(*hl, ftCss, ini));
    // A fresh highlighter starts from the built-in colours, so the 0xFF0000 checked below can only
    // come from the file. The file in prog still says 255, which tells the two sources apart.
    auto again = CreateHighlighter(ftCss);
    QCOMPARE(HighlighterFiles::Load(*again, ftCss, ini, prog.path(), QStringLiteral("Quelto")),
             cfg.filePath(QStringLiteral("Quelto-CSS.hlt")));
    QCOMPARE(again->AttributeByName(QStringLiteral("Comment"))->Foreground, TColor(0xFF0000));
    // No JS colour file exists in either directory; Load reports that with an empty path.
    auto none = CreateHighlighter(ftJs);
    QVERIFY(HighlighterFiles::Load(*none, ftJs, ini, prog.path(), QStringLiteral("Quelto")).isEmpty());
}

void tst_HtmlOptDlg::colourFileKeepsMissingKeys()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.hlt"));
    // Each section tests one rule. ReservedWord has a style but no colours, EscapeAmpersand has
    // colours but no style, and Other names no attribute that is checked below. 536870911 is the
    // number stored for "no colour", and 16711680 is 0xFF0000.
    QVERIFY(TestSupport::writeAll(file, "[ReservedWord]\r\nStyle=6\r\n[EscapeAmpersand]\r\nBackground=536870911\r\nForeground=16711680\r\n[Other]\r\nStyle=1\r\n"));
    TSynCustomHighlighter hl(hkHtml);
    // An untouched highlighter of the same kind supplies the expected values for keys the file
    // leaves out, so the test needs no copy of the built-in colours.
    const TSynCustomHighlighter builtIn(hkHtml);
    QVERIFY(hl.LoadFromFile(file));
    const auto *tags = hl.AttributeByName(QStringLiteral("ReservedWord"));
    // The style is a sum of bits: 6 is italic (2) plus underline (4).
    QCOMPARE(tags->Style, fsItalic | fsUnderline);
    QCOMPARE(tags->Foreground, builtIn.AttributeByName(QStringLiteral("ReservedWord"))->Foreground);
    QCOMPARE(hl.AttributeByName(QStringLiteral("EscapeAmpersand"))->Foreground, TColor(0xFF0000));
    QCOMPARE(hl.AttributeByName(QStringLiteral("EscapeAmpersand"))->Background, SynColorNone);
    // The file has no Comment section at all, so the attribute keeps its built-in style.
    QCOMPARE(hl.AttributeByName(QStringLiteral("Comment"))->Style, builtIn.AttributeByName(QStringLiteral("Comment"))->Style);
}

void tst_HtmlOptDlg::colourFileRoundTrip()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.hlt"));
    // The file already exists with a section that belongs to no attribute. Saving must merge into
    // it rather than replace it, which the check for "[Foreign]" proves.
    QVERIFY(TestSupport::writeAll(file, "[Foreign]\r\nStyle=3\r\n"));
    TSynCustomHighlighter hl(hkHtml);
    hl.AttributeByName(QStringLiteral("Value"))->Background = 0x00FFFF;
    hl.AttributeByName(QStringLiteral("Value"))->Style = fsBold | fsStrikeOut;
    QVERIFY(hl.SaveToFile(file));
    const QByteArray bytes = TestSupport::readAll(file);
    // The exact bytes matter: CRLF line ends, decimal numbers and this order of keys. 0x00FFFF is
    // written as 65535, and bold (1) plus strikeout (8) gives 9. The foreground was not set here,
    // so 16711680 is the built-in colour.
    QVERIFY(bytes.contains("[Value]\r\nBackground=65535\r\nForeground=16711680\r\nStyle=9\r\n"));
    // Attributes nobody changed are written too, so the file holds more than the differences from
    // the built-in colours.
    QVERIFY(bytes.contains("[Comment]\r\n"));
    QVERIFY(bytes.contains("[Foreign]\r\nStyle=3\r\n"));
    TSynCustomHighlighter back(hkHtml);
    QVERIFY(back.LoadFromFile(file));
    // Compares whole attributes by index; both highlighters have the same kind and therefore the
    // same order of attributes.
    for (int i = 0; i < hl.AttrCount(); ++i)
        QCOMPARE(back.Attribute(i), hl.Attribute(i));
    QString err;
    // A directory cannot be opened as a file for writing, which forces the failure: SaveToFile
    // must return false and fill in the error text.
    QVERIFY(!hl.SaveToFile(dir.path(), &err));
    QVERIFY(!err.isEmpty());
}

void tst_HtmlOptDlg::fileTypeSectionRoundTrip()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("Quelto.ini"));
    TSynEditProperties props = DefaultSynEditProperties(ftCss);
    // CSS is highlighted by default, so reading back false shows that the stored value wins over
    // the default.
    props.Highlight = false;
    props.Types = QStringLiteral("css,scss");
    props.Font = QFont(QStringLiteral("DejaVu Sans Mono"), 13);
    // Bold and underline are set, italic and strikeout are not; the stored number and the four
    // flags are both checked against this below.
    props.Font.setBold(true);
    props.Font.setUnderline(true);
    props.BgColor = 0x00FFEE;
    props.TabWidth = 4;
    props.RightEdge = 100;
    props.Options = 0x2400003;
    // The values are positional: the third is read back as LeadingZeroes and the fourth as Digits.
    const TSynGutterProperties gutter{false, false, true, 6};
    {
        // The writer lives in its own block, so it is gone before the same file is opened for
        // reading. Nothing is taken as stored until Save has reported success.
        const auto ini = TUnicodeIniFile::CreateForWrite(name);
        WriteFileTypeSection(*ini, FileTypeRow(ftCss).Section, props, gutter);
        const auto saved = ini->Save();
        QVERIFY2(saved, qPrintable(saved.Message()));
    }
    const auto ini = TUnicodeIniFile::CreateForRead(name);
    // The stored names other versions read.
    QCOMPARE(ini->ReadInteger(QStringLiteral("CSS"), QStringLiteral("Fontstyle"), -1), 5);
    QCOMPARE(ini->ReadInteger(QStringLiteral("CSS"), QStringLiteral("Digits"), -1), 6);
    QCOMPARE(ini->ReadBool(QStringLiteral("CSS"), QStringLiteral("LeadingZeroes"), false), true);
    // Reading starts from the defaults and overwrites them, as ReadFileTypeSection changes just
    // what the file contains.
    TSynEditProperties back = DefaultSynEditProperties(ftCss);
    TSynGutterProperties backGutter;
    ReadFileTypeSection(*ini, FileTypeRow(ftCss).Section, back, backGutter);
    QCOMPARE(back.Highlight, props.Highlight);
    QCOMPARE(back.Types, props.Types);
    QCOMPARE(back.Font.family(), props.Font.family());
    QCOMPARE(back.Font.pointSize(), 13);
    QVERIFY(back.Font.bold() && back.Font.underline() && !back.Font.italic() && !back.Font.strikeOut());
    QCOMPARE(back.BgColor, props.BgColor);
    QCOMPARE(back.TabWidth, 4);
    QCOMPARE(back.RightEdge, 100);
    QCOMPARE(back.Options, props.Options);
    QVERIFY(backGutter == gutter);
}

void tst_HtmlOptDlg::fileTypeSectionMissingKeepsDefaults()
{
    QTemporaryDir dir;
    // The file does not exist. Opening it for reading still gives a usable object without any
    // sections, so each read falls back to the value already in the structure.
    const auto ini = TUnicodeIniFile::CreateForRead(dir.filePath(QStringLiteral("none.ini")));
    const TSynEditProperties defaults = DefaultSynEditProperties(ftText);
    TSynEditProperties props = defaults;
    TSynGutterProperties gutter;
    ReadFileTypeSection(*ini, FileTypeRow(ftText).Section, props, gutter);
    QCOMPARE(props.Highlight, false);
    QCOMPARE(props.Types, defaults.Types);
    QCOMPARE(props.Font.family(), defaults.Font.family());
    QCOMPARE(props.Font.pointSize(), defaults.Font.pointSize());
    QCOMPARE(props.Options, defaults.Options);
    // The gutter was default-constructed and must come back unchanged, just like the properties.
    QVERIFY(gutter == TSynGutterProperties{});
}

void tst_HtmlOptDlg::dialogStoresValues()
{
    THtmlOptionsDialog dlg;
    TSynEditProperties props = DefaultSynEditProperties(ftHtml);
    props.Options = 0x026C0193 | 0x8000; // a bit the dialog does not show
    TSynGutterProperties gutter;
    auto hl = CreateHighlighter(ftHtml);
    // Prepare loads the dialog from the three objects; they change only when Apply is called with
    // them again.
    dlg.Prepare(hl.get(), props, gutter);
    // The check boxes mirror single bits of Options. 0x026C0193 contains 0x400000, so smart tabs
    // is on, and lacks 0x100000, so special characters is off.
    QVERIFY(child<QCheckBox>(&dlg, "cbSmartTabs")->isChecked());
    QVERIFY(!child<QCheckBox>(&dlg, "cbSpecialChars")->isChecked());
    child<QCheckBox>(&dlg, "cbSmartTabs")->setChecked(false);
    child<QCheckBox>(&dlg, "cbSpecialChars")->setChecked(true);
    child<QCheckBox>(&dlg, "cbLeadingZeros")->setChecked(true);
    child<QSpinBox>(&dlg, "seDigits")->setValue(6);
    child<QSpinBox>(&dlg, "seTabWidth")->setValue(4);
    // Blanks at both ends and capitals test the clean-up in Apply: the text is trimmed and put in
    // lower case, while the blank after the first comma stays.
    child<QLineEdit>(&dlg, "edTypes")->setText(QStringLiteral("  HTML, Htm,shtml "));
    // Bold for "Comment" (entry 1) through its check box.
    child<QListWidget>(&dlg, "lbAttributes")->setCurrentRow(1);
    // The sample follows the selected row, which shows that the selection has reached the dialog
    // before a style is changed.
    QCOMPARE(dlg.SampleText(), QStringLiteral("<!-- .. --!>"));
    // click() emits clicked as a user's click does, whereas setChecked would emit toggled only.
    // The style change goes to the row selected above.
    child<QCheckBox>(&dlg, "cbBold")->click();
    dlg.Apply(hl.get(), props, gutter);
    // Only the two bits changed in the dialog may differ: 0x026C8193 gains 0x100000 and loses
    // 0x400000, giving 0x023C8193. The bit 0x8000, which has no check box, has to survive.
    QCOMPARE(props.Options, quint32((0x026C0193 | 0x8000 | 0x100000) & ~0x400000u));
    QCOMPARE(props.TabWidth, 4);
    QCOMPARE(props.Types, QStringLiteral("html, htm,shtml"));
    QVERIFY(gutter.LeadingZeros);
    QCOMPARE(gutter.DigitCount, 6);
    // Comment is italic from the start, so bold is added to the existing style instead of
    // replacing it.
    QCOMPARE(hl->AttributeByName(QStringLiteral("Comment"))->Style, fsItalic | fsBold);
}

void tst_HtmlOptDlg::dialogTextTypeHasNoHighlighting()
{
    THtmlOptionsDialog dlg;
    TSynEditProperties props = DefaultSynEditProperties(ftText);
    // Highlight is switched on although there is no highlighter. The dialog must show it as off
    // and disabled, and Apply must write false back.
    props.Highlight = true;
    TSynGutterProperties gutter;
    gutter.Visible = false;
    // A null highlighter is allowed here and in Apply; the list of attributes then stays empty.
    dlg.Prepare(nullptr, props, gutter);
    QVERIFY(!child<QCheckBox>(&dlg, "cbUseHighlight")->isEnabled());
    QVERIFY(!child<QCheckBox>(&dlg, "cbUseHighlight")->isChecked());
    QCOMPARE(child<QListWidget>(&dlg, "lbAttributes")->count(), 0);
    QVERIFY(!child<QCheckBox>(&dlg, "cbGutterVisible")->isChecked());
    child<QSpinBox>(&dlg, "seRightEdge")->setValue(72);
    dlg.Apply(nullptr, props, gutter);
    QCOMPARE(props.RightEdge, 72);
    QVERIFY(!props.Highlight);
}

void tst_HtmlOptDlg::attributeEntries_data()
{
    // Each row names a file type, a zero-based list entry, the attribute expected there and the
    // length of the whole list. A length of 9 thus makes entry 8 the last one.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("attr");
    QTest::addColumn<int>("count");
    QTest::newRow("html text") << int(ftHtml) << 0 << QStringLiteral("Text") << 9;
    QTest::newRow("html entities") << int(ftHtml) << 6 << QStringLiteral("EscapeAmpersand") << 9;
    QTest::newRow("html spaces") << int(ftHtml) << 8 << QStringLiteral("Space") << 9;
    QTest::newRow("css important") << int(ftCss) << 12 << QStringLiteral("ImportantProperty") << 14;
    QTest::newRow("js events") << int(ftJs) << 3 << QStringLiteral("Event") << 9;
    QTest::newRow("php last is identifier") << int(ftPhp) << 8 << QStringLiteral("Identifier") << 9;
    QTest::newRow("vbs last is identifier") << int(ftVbs) << 7 << QStringLiteral("Identifier") << 8;
    QTest::newRow("perl illegal") << int(ftPerl) << 10 << QStringLiteral("IllegalChar") << 11;
}

void tst_HtmlOptDlg::attributeEntries()
{
    QFETCH(int, type);
    QFETCH(int, entry);
    QFETCH(QString, attr);
    QFETCH(int, count);
    THtmlOptionsDialog dlg;
    auto hl = CreateHighlighter(TFileTypes(type));
    TSynGutterProperties gutter;
    dlg.Prepare(hl.get(), DefaultSynEditProperties(TFileTypes(type)), gutter);
    QListWidget *list = child<QListWidget>(&dlg, "lbAttributes");
    QCOMPARE(list->count(), count);
    list->setCurrentRow(entry);
    // CurrentAttribute is a pointer, so it is checked before its name is read.
    QVERIFY(dlg.CurrentAttribute());
    QCOMPARE(dlg.CurrentAttribute()->Name, attr);
}

void tst_HtmlOptDlg::keepCaretNeedsNoPastEol()
{
    THtmlOptionsDialog dlg;
    TSynGutterProperties gutter;
    dlg.Prepare(nullptr, DefaultSynEditProperties(ftText), gutter);
    QCheckBox *pastEol = child<QCheckBox>(&dlg, "cbPastEol");
    QCheckBox *keep = child<QCheckBox>(&dlg, "cbKeepCaretX");
    // The two options exclude each other: with the caret allowed past the end of the line, which
    // is the default for text, keeping the caret column is disabled. A click that switches the
    // first off must enable the second at once.
    QVERIFY(pastEol->isChecked());
    QVERIFY(!keep->isEnabled());
    pastEol->click();
    QVERIFY(keep->isEnabled());
}

void tst_HtmlOptDlg::executeOkAndCancel()
{
    THtmlOptionsDialog dlg;
    TScriptedPrompts prompts;
    // One colour is queued for each button click below: one in the cancelled run and two in the
    // accepted one.
    prompts.ExpectSelectColor(TColor(0x0000FF));
    prompts.ExpectSelectColor(TColor(0x0000FF));
    prompts.ExpectSelectColor(TColor(0x0000FF));
    auto hl = CreateHighlighter(ftCss);
    TSynEditProperties props = DefaultSynEditProperties(ftCss);
    TSynGutterProperties gutter;
    // Copied by value, because the attribute itself is changed by the second run.
    const TColor before = hl->Attribute(0).Foreground;
    // Cancel: the foreground change stays in the dialog's copy.
    QTimer::singleShot(0, &dlg, [&dlg] {
        child<QPushButton>(&dlg, "btnForeground")->click();
        dlg.reject();
    });
    QVERIFY(!dlg.Execute(hl.get(), props, gutter));
    QCOMPARE(hl->Attribute(0).Foreground, before);
    QTimer::singleShot(0, &dlg, [&dlg] {
        // No row is selected first, so the colour goes to the attribute that is current when the
        // dialog opens, checked below as Attribute(0). The second button sets the editor's
        // background, which belongs to the properties and not to the highlighter.
        child<QPushButton>(&dlg, "btnForeground")->click();
        child<QPushButton>(&dlg, "btnBgColor")->click();
        dlg.accept();
    });
    QVERIFY(dlg.Execute(hl.get(), props, gutter));
    QCOMPARE(hl->Attribute(0).Foreground, TColor(0x0000FF));
    QCOMPARE(props.BgColor, TColor(0x0000FF));
}

// The buttons open the program's own colour and font pickers with the shared custom colours;
// "no color" leaves the attribute without colour, and the colour file keeps both choices.
void tst_HtmlOptDlg::ownPickersSetColoursAndFont()
{
    using TransferDialogDriver::OnNextModal;
    QTemporaryDir dir;
    // The custom colours are shared by the whole program and must be set before a picker opens;
    // entry 2 appears as the panel with index 2.
    CustomColorList()[2] = 0x123456;
    THtmlOptionsDialog dlg;
    auto hl = CreateHighlighter(ftHtml);
    // Starts with a real colour, so that the later clNone can only come from the "no color" box.
    hl->AttributeByName(QStringLiteral("Text"))->Foreground = 0x0000FF;
    TSynEditProperties props = DefaultSynEditProperties(ftHtml);
    TSynGutterProperties gutter;
    QStringList titles;
    // A click on a picker button returns only when that picker has closed. Each handler is
    // therefore registered just before the click that opens its dialog, and the nesting of the
    // lambdas follows the nesting of the windows.
    OnNextModal([&](QWidget *options) {
        child<QListWidget>(options, "lbAttributes")->setCurrentRow(0);
        OnNextModal([&](QWidget *modal) {
            auto *picker = qobject_cast<TSelectColorDialog *>(modal);
            QVERIFY(picker);
            titles << picker->windowTitle();
            picker->cbNoColor->click();
            QTest::mouseClick(picker->btnOk, Qt::LeftButton);
        }, options);
        QTest::mouseClick(child<QPushButton>(options, "btnForeground"), Qt::LeftButton);
        OnNextModal([&](QWidget *modal) {
            auto *picker = qobject_cast<TSelectColorDialog *>(modal);
            QVERIFY(picker);
            titles << picker->windowTitle();
            QCOMPARE(picker->SpecColPanels.at(2)->Color(), TColor(0x123456));
            QTest::mouseClick(picker->SpecColPanels.at(2), Qt::LeftButton);
            QTest::mouseClick(picker->btnOk, Qt::LeftButton);
        }, options);
        QTest::mouseClick(child<QPushButton>(options, "btnBackground"), Qt::LeftButton);
        OnNextModal([&](QWidget *modal) {
            auto *fontDlg = qobject_cast<TSelectFontDialog *>(modal);
            QVERIFY(fontDlg);
            // The size is set before the colour button is pressed, so it also has to outlast the
            // nested colour picker.
            fontDlg->edSize->setValue(14);
            OnNextModal([&](QWidget *inner) {
                auto *picker = qobject_cast<TSelectColorDialog *>(inner);
                QVERIFY(picker);
                // This picker is opened from the font dialog. Its fifth standard panel corresponds
                // to BasicColors().at(4), which is what FontColor is compared with.
                QTest::mouseClick(picker->StdColPanels.at(4), Qt::LeftButton);
                QTest::mouseClick(picker->btnOk, Qt::LeftButton);
            }, fontDlg);
            QTest::mouseClick(fontDlg->bbColor, Qt::LeftButton);
            QTest::mouseClick(fontDlg->btnOk, Qt::LeftButton);
        }, options);
        QTest::mouseClick(child<QPushButton>(options, "btnFont"), Qt::LeftButton);
        // Accepted only after all three buttons have been used, so Execute returns true and hands
        // over every change at once.
        qobject_cast<QDialog *>(options)->accept();
    }, nullptr, 20000);
    QVERIFY(dlg.Execute(hl.get(), props, gutter));
    // Two titles are expected although three colour pickers were open: the one inside the font
    // dialog does not record its title.
    QCOMPARE(titles, QStringList({QStringLiteral("Syntax highlighting: foreground color"),
                                  QStringLiteral("Syntax highlighting: background color")}));
    const TSynHighlighterAttribute text = *hl->AttributeByName(QStringLiteral("Text"));
    QCOMPARE(text.Foreground, TColor(clNone));
    QCOMPARE(text.Background, TColor(0x123456));
    QCOMPARE(props.Font.pointSize(), 14);
    QCOMPARE(props.FontColor, BasicColors().at(4));

    // No settings file is written; its name only serves to derive that of the colour file beside
    // it.
    const QString ini = dir.filePath(QStringLiteral("Quelto.ini"));
    QString err;
    QVERIFY2(HighlighterFiles::Save(*hl, ftHtml, ini, &err), qPrintable(err));
    auto back = CreateHighlighter(ftHtml);
    QVERIFY(!HighlighterFiles::Load(*back, ftHtml, ini, dir.path(), QStringLiteral("Quelto")).isEmpty());
    QCOMPARE(back->AttributeByName(QStringLiteral("Text"))->Foreground, TColor(clNone));
    QCOMPARE(back->AttributeByName(QStringLiteral("Text"))->Background, TColor(0x123456));
}

void tst_HtmlOptDlg::numbersItCannotHoldAreRefused_data()
{
    // Each row gives the object name of a spin box, the text typed into it and the message
    // expected for it.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // The message quotes the refused text, so an emptied field shows as a pair of quotes with
    // nothing between them.
    const QString empty = QStringLiteral("'' is not a valid integer value");
    QTest::newRow("tab width emptied") << "seTabWidth" << "" << empty;
    QTest::newRow("right edge emptied") << "seRightEdge" << "" << empty;
    QTest::newRow("digits of the line numbers emptied") << "seDigits" << "" << empty;
}

// Keys into the dialog's numbers: an emptied one is refused on Enter with a message, the dialog
// stays open showing the old value; Cancel then changes nothing.
void tst_HtmlOptDlg::numbersItCannotHoldAreRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    THtmlOptionsDialog dlg;
    auto hl = CreateHighlighter(ftHtml);
    TSynEditProperties props = DefaultSynEditProperties(ftHtml);
    props.TabWidth = 4;
    props.RightEdge = 80;
    TSynGutterProperties gutter;
    const TSynEditProperties before = props;
    QStringList said;
    bool stillOpen = false;
    QString shownBefore;
    QString shownAfter;
    QTimer::singleShot(0, &dlg, [&] {
        auto *box = child<QSpinBox>(&dlg, field.toLatin1().constData());
        // The displayed text is compared rather than value(), because the test is about what the
        // user sees after the refusal.
        shownBefore = box->text();
        said = DialogsTestSupport::TypeAndEnter(&dlg, box, typed);
        // Must be read before reject, which hides the dialog in either case.
        stillOpen = dlg.isVisible();
        shownAfter = box->text();
        dlg.reject();
    });
    QVERIFY(!dlg.Execute(hl.get(), props, gutter));
    // Exactly one message is expected; a second one for the same key press would fail here.
    QCOMPARE(said, QStringList{message});
    QVERIFY(stillOpen);
    QCOMPARE(shownAfter, shownBefore);
    QCOMPARE(props.TabWidth, before.TabWidth);
    QCOMPARE(props.RightEdge, before.RightEdge);
}

// The dialogs need a full QApplication, which QTEST_MAIN creates. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_HtmlOptDlg)
#include "tst_HtmlOptDlg.moc"
