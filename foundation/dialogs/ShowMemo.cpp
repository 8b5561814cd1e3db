/*
 * Shows a text file in a read-only window where the user can search, jump between marked lines,
 * delete and print. Execute stores the request, and showViewer places the window and opens it.
 * Reading is split in two: loadFile decodes the file and fills Memo, then showText sets the caret,
 * so the two are called in that order. m_raw, m_format and the remembered size and time tie the
 * display to the file, and a deletion needs them to write the file back. The find dialog holds the
 * search text and options for its own button, for F3 and for the marker buttons.
 */
#include "foundation/dialogs/ShowMemo.h"

#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/IniFileUtils.h"
#include "foundation/SettingsHub.h"
#include "foundation/MsgDialogs.h"
#include "foundation/PathUtils.h"
#include "foundation/dialogs/ListSelectDlg.h"
#include "foundation/dialogs/SelectDlg.h" // the font style bits
#include "foundation/dialogs/UserPrompts.h"
#include "platform/SaveFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kDomain = QStringLiteral("dialogs");
const QString kViewSection = QStringLiteral("View");
// The shift is done in 64 bits because 1 << 31 does not fit a 32-bit int. loadFile wants a size
// below this, so a file of exactly 2147483648 bytes is refused.
constexpr qint64 kMaxFileSize = qint64(1) << 31;
constexpr int kAnsiCodePage = 1252;
constexpr int kTextButtonWidth = 75;
constexpr int kIconButtonWidth = 25;
constexpr int kButtonHeight = 25;
constexpr int kDesignWidth = 700;
constexpr int kDesignHeight = 500;

// A QPointer turns null when the dialog is destroyed, for example together with its owner, so
// CreateShowTextDialog can tell that it has to build a new one.
QPointer<TShowTextDialog> g_viewer;

// "Log files|*.log|All|*.*" -> "Log files (*.log);;All (*)"; a bare mask stays a mask.
QString qtFilter(const QString &filter)
{
    if (filter.isEmpty())
        return QString();
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Qt separates masks with spaces: "*.log;*.txt" becomes "*.log *.txt". "*.*" is cut to "*"
    // because as a plain wildcard it would demand a dot in the name.
    auto mask = [](QString m) {
        m.replace(QLatin1Char(';'), QLatin1Char(' '));
        m.replace(QLatin1String("*.*"), QLatin1String("*"));
        return m;
    };
    if (parts.size() == 1)
        return mask(parts.first());
    QStringList out;
    // Names and masks come in pairs. A last name without a mask is dropped: "A|*.a|B" gives "A
    // (*.a)".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts.at(i) + QStringLiteral(" (") + mask(parts.at(i + 1)) + QLatin1Char(')');
    return out.join(QStringLiteral(";;"));
}

QIcon arrowIcon(bool up, const QColor &color)
{
    QPixmap pm(16, 16);
    // A new pixmap has undefined content, so it must be cleared before the triangle is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath path;
    if (up) {
        path.moveTo(8, 3);
        path.lineTo(14, 12);
        path.lineTo(2, 12);
    } else {
        path.moveTo(2, 4);
        path.lineTo(14, 4);
        path.lineTo(8, 13);
    }
    path.closeSubpath();
    p.drawPath(path);
    return QIcon(pm);
}

// Sizes are raised to at least 1, as Qt refuses zero and negative font sizes. Printing asks for
// pixels, which the scaled painter turns into lengths on paper; the text area asks for points. The
// style hint guides Qt's replacement when the named family is not installed.
QFont styledFont(const QString &name, int pixelOrPointSize, TFontStyles style, bool pixels)
{
    QFont f(name);
    f.setStyleHint(QFont::TypeWriter);
    if (pixels)
        f.setPixelSize(qMax(1, pixelOrPointSize));
    else
        f.setPointSize(qMax(1, pixelOrPointSize));
    f.setBold(style & fsBold);
    f.setItalic(style & fsItalic);
    f.setUnderline(style & fsUnderline);
    f.setStrikeOut(style & fsStrikeOut);
    return f;
}

// The reverse of the style bits in styledFont: saveViewSettings writes this number and
// LoadViewSettings hands it back to styledFont, so both must use the same bits.
TFontStyles styleOf(const QFont &f)
{
    TFontStyles s = 0;
    if (f.bold())
        s |= fsBold;
    if (f.italic())
        s |= fsItalic;
    if (f.underline())
        s |= fsUnderline;
    if (f.strikeOut())
        s |= fsStrikeOut;
    return s;
}

} // namespace

// Prints the lines with a header on each page and returns false on failure. Lines wider than the
// space between the margins are broken first, and each piece then counts as a line of its own for
// the page breaks.
bool PrintTextLines(QPrinter &printer, const QStringList &lines, const ShowMemo::TPrinterSettings &settings,
                    const QString &title, const QString &fileName, QString *error)
{
    QPainter p;
    if (!p.begin(&printer)) {
        // Painting cannot start, for example because the output cannot be opened. The reason names
        // the output file if one is set, otherwise just the printer; error may be null.
        if (error)
            *error = printer.outputFileName().isEmpty()
                         ? printer.printerName()
                         : TryFormat(GnuGetText::dgettext("dialogs", "Error writing to \"%s\""),
                                     {printer.outputFileName()});
        return false;
    }
    const QRectF mm = printer.pageRect(QPrinter::Millimeter);
    int height = qRound(mm.height() * 10);
    int width = qRound(mm.width() * 10);
    // With no usable page size from the printer, the layout assumes 290 x 200 mm.
    if (height <= 0 || width <= 0) {
        height = 2900;
        width = 2000;
    }
    // Units of 0.1 mm, y downwards, from the printable area's top-left corner.
    const qreal scale = printer.resolution() / 254.0;
    // An inch has 254 of these units, so at 600 dpi one unit is 600 / 254 = 2.36 dots. From here
    // on positions, line lengths and font pixels are all scaled by this factor.
    p.scale(scale, scale);
    p.setBrush(Qt::white);
    p.setPen(Qt::black);

    // A point is 1/72 inch, which is 254 / 72 = 3.53 units. A font size of 10 gives 35 units, or
    // 3.5 mm.
    const int fontHeight = qRound(settings.FontSize * 3.53);
    const QFont font = styledFont(settings.FontName, fontHeight, settings.FontStyle, true);
    QFont bold = font;
    bold.setBold(true);
    // The margins are used in the same units of 0.1 mm: a left margin of 100 leaves 10 mm.
    const int left = settings.Margins.Left;
    const int right = width - settings.Margins.Right;
    const int top = settings.Margins.Top;
    const int bottom = height - settings.Margins.Bottom;

    p.setFont(font);
    // The metrics come from the painter after its font is set, so lines are measured with the font
    // they are drawn in.
    const QFontMetrics metrics = p.fontMetrics();
    const int lineStep = metrics.height() + 3;
    const QString fileLabel = GnuGetText::dgettext("dialogs", "File: ");
    // The path gets what the label leaves of 80 characters: 74 with the untranslated "File: ",
    // which has 6. A longer translation shortens the path further.
    const QString fileText = fileLabel + ShortenPath(fileName, 80 - int(fileLabel.size()));

    int y = top;
    int page = 0;
    auto drawAt = [&](int x, const QString &text) {
        // drawText expects the baseline. Adding the ascent of the current font lets y stand for
        // the top of the line, in bold as well as in normal type.
        p.drawText(QPointF(x, y + p.fontMetrics().ascent()), text);
    };
    // y drives the paging. At or below bottom a new page starts and y returns to top; y equal to
    // top means that nothing is on the page yet, so the header is drawn and moves y on. The first
    // line thus gets its header without a call to newPage, as the printer already starts on a
    // page.
    auto printLine = [&](const QString &text) {
        if (y >= bottom) {
            printer.newPage();
            y = top;
        }
        if (y == top) {
            ++page;
            p.setFont(bold);
            const int boldStep = p.fontMetrics().height() + 3;
            drawAt(left, title);
            const QString pageText = TryFormat(GnuGetText::dgettext("dialogs", "Page: %u"), {page});
            // Right-aligned: the text starts its own width before the right margin. The width is
            // taken while the bold font is set.
            drawAt(right - p.fontMetrics().horizontalAdvance(pageText), pageText);
            y += boldStep;
            drawAt(left, fileText);
            y += boldStep;
            p.drawLine(left, y, right, y);
            y += 20;
            // The header left the bold font active; the text and its measured widths need the
            // normal one.
            p.setFont(font);
        }
        drawAt(left, text);
        y += lineStep;
    };
    const auto measure = [&metrics](const QString &s) { return metrics.horizontalAdvance(s); };
    for (const QString &line : lines) {
        for (const QString &piece : BreakPrintLine(line, right - left, measure))
            printLine(piece);
    }
    if (page == 0)
        printLine(QString()); // an empty text still gets its header
    // Output is completed in end(), so its result decides between success and failure. error stays
    // untouched if it fails, and printClicked then shows just its general message.
    return p.end();
}

// ------------------------------------------------------------------------------ find dialog

TShowFindDialog::TShowFindDialog(QWidget *parent) : QDialog(parent)
{
    // The dialog searches nothing itself. It holds the text and the options and emits FindNext;
    // the viewer runs the search and reads the options back through the getters.
    setObjectName(QStringLiteral("ShowFindDialog"));
    setWindowTitle(QStringLiteral(DN_("dialogs", "Find")));
    auto *label = new QLabel(QStringLiteral(DN_("dialogs", "Fi&nd what:")), this);
    label->setObjectName(QStringLiteral("laFind"));
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    label->setBuddy(edFind);
    cbCase = new QCheckBox(QStringLiteral(DN_("dialogs", "Match &case")), this);
    cbCase->setObjectName(QStringLiteral("cbCase"));
    cbWord = new QCheckBox(QStringLiteral(DN_("dialogs", "&Whole word")), this);
    cbWord->setObjectName(QStringLiteral("cbWord"));
    auto *direction = new QGroupBox(QStringLiteral(DN_("dialogs", "Direction")), this);
    direction->setObjectName(QStringLiteral("gbDirection"));
    rbUp = new QRadioButton(QStringLiteral(DN_("dialogs", "&Up")), direction);
    rbUp->setObjectName(QStringLiteral("rbUp"));
    rbDown = new QRadioButton(QStringLiteral(DN_("dialogs", "&Down")), direction);
    rbDown->setObjectName(QStringLiteral("rbDown"));
    rbDown->setChecked(true);
    auto *dirLayout = new QHBoxLayout(direction);
    dirLayout->addWidget(rbUp);
    dirLayout->addWidget(rbDown);

    auto *buttons = new QDialogButtonBox(Qt::Vertical, this);
    // An ActionRole button neither accepts nor rejects, so the dialog stays open for the next hit.
    btnFind = buttons->addButton(QStringLiteral(DN_("dialogs", "&Find next")), QDialogButtonBox::ActionRole);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setDefault(true);
    btnCancel = buttons->addButton(QStringLiteral(DN_("dialogs", "Cancel")), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnFind, &QPushButton::clicked, this, [this] {
        if (!edFind->text().isEmpty())
            emit FindNext();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edFind, &QLineEdit::textChanged, this,
            [this](const QString &t) { btnFind->setEnabled(!t.isEmpty()); });
    // textChanged does not fire for the text a new line edit starts with, so the button has to be
    // disabled once by hand.
    btnFind->setEnabled(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edFind, 0, 1, 1, 2);
    grid->addWidget(cbCase, 1, 0, 1, 2);
    grid->addWidget(cbWord, 2, 0, 1, 2);
    grid->addWidget(direction, 1, 2, 2, 1);
    grid->addWidget(buttons, 0, 3, 3, 1);
    // The window follows the layout's size hint and cannot be resized, so longer translated
    // captions still get their room.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // Runs last because the captions above are plain source texts; a widget created after this
    // call would stay untranslated.
    GnuGetText::TranslateComponent(this, kDomain);
}

QString TShowFindDialog::FindText() const { return edFind->text(); }
// Setting the text fires textChanged when it differs, so the state of btnFind follows texts set
// from code too.
void TShowFindDialog::SetFindText(const QString &text) { edFind->setText(text); }
bool TShowFindDialog::Down() const { return rbDown->isChecked(); }
// The two buttons exclude each other, so checking one clears the other. Unchecking the active one
// would not work, as Qt keeps one of an exclusive group checked.
void TShowFindDialog::SetDown(bool down) { (down ? rbDown : rbUp)->setChecked(true); }
bool TShowFindDialog::MatchCase() const { return cbCase->isChecked(); }
bool TShowFindDialog::WholeWord() const { return cbWord->isChecked(); }

// ------------------------------------------------------------------------------ the viewer

TShowTextDialog::TShowTextDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ShowTextDialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFixedHeight(kButtonHeight + 4);
    // The bar has no layout. The filter sees its resize events and keeps EndeBtn at the right
    // edge.
    TopPanel->installEventFilter(this);
    auto textButton = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, TopPanel);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default, so without this Enter could press one of
        // them, Delete included.
        b->setAutoDefault(false);
        // The x of 0 is provisional: layoutButtons moves the buttons into a row and keeps their y.
        b->setGeometry(0, 2, kTextButtonWidth, kButtonHeight);
        return b;
    };
    auto iconButton = [this](const char *name, const QString &hint) {
        auto *b = new QToolButton(TopPanel);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        // a glyph only: the hint names it for a screen reader too
        b->setAccessibleName(hint);
        b->setGeometry(0, 2, kIconButtonWidth, kButtonHeight);
        return b;
    };
    OpenBtn = textButton("OpenBtn", QStringLiteral(DN_("dialogs", "&Open")));
    UpdateBtn = iconButton("UpdateBtn", QStringLiteral(DN_("dialogs", "Update")));
    UpdateBtn->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    FontBtn = iconButton("FontBtn", QStringLiteral(DN_("dialogs", "Select font")));
    FontBtn->setText(QStringLiteral("A"));
    EncBtn = iconButton("EncBtn", QStringLiteral(DN_("dialogs", "Select codepage")));
    EncBtn->setText(QStringLiteral("\u00C4"));
    PrintBtn = textButton("PrintBtn", QStringLiteral(DN_("dialogs", "&Print")));
    DeleteBtn = textButton("DeleteBtn", QStringLiteral(DN_("dialogs", "&Delete")));
    SearchBtn = textButton("SearchBtn", QStringLiteral(DN_("dialogs", "&Search")));
    PrevSectBtn = iconButton("PrevSectBtn", QStringLiteral(DN_("dialogs", "Go to previous section")));
    PrevSectBtn->setIcon(arrowIcon(true, QColor(0, 0, 160)));
    NextSectBtn = iconButton("NextSectBtn", QStringLiteral(DN_("dialogs", "Go to next section")));
    NextSectBtn->setIcon(arrowIcon(false, QColor(0, 0, 160)));
    PrevErrBtn = iconButton("PrevErrBtn", QStringLiteral(DN_("dialogs", "Go to previous error")));
    PrevErrBtn->setIcon(arrowIcon(true, QColor(200, 0, 0)));
    NextErrBtn = iconButton("NextErrBtn", QStringLiteral(DN_("dialogs", "Go to next error")));
    NextErrBtn->setIcon(arrowIcon(false, QColor(200, 0, 0)));
    EndeBtn = textButton("EndeBtn", QStringLiteral(DN_("dialogs", "Close")));

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Selection by keyboard also gives the read-only text a caret that the keys can move. This
    // must follow setReadOnly, which resets the interaction flags.
    Memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo->setFont(styledFont(QStringLiteral("Courier New"), 10, 0, false));
    Memo->installEventFilter(this);
    // Keys arrive at Memo but mouse events at its viewport, so both are watched.
    Memo->viewport()->installEventFilter(this);
    // The selection stays visible when the text area has no focus.
    QPalette pal = Memo->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    Memo->setPalette(pal);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    // The dialog already has a size grip of its own.
    StatusBar->setSizeGripEnabled(false);
    LinePanel = new QLabel(StatusBar);
    LinePanel->setObjectName(QStringLiteral("LinePanel"));
    LinePanel->setFixedWidth(200);
    MessagePanel = new QLabel(StatusBar);
    MessagePanel->setObjectName(QStringLiteral("MessagePanel"));
    MessagePanel->setMinimumWidth(50);
    StatusBar->addWidget(LinePanel);
    StatusBar->addWidget(MessagePanel, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TopPanel);
    layout->addWidget(Memo, 1);
    layout->addWidget(StatusBar);

    FindDialog = new TShowFindDialog(this);
    ListSelectDialog = new TListSelectDialog(this);

    connect(OpenBtn, &QPushButton::clicked, this, &TShowTextDialog::openClicked);
    // Reads the same file again. showText then puts the caret back on the line stored by Execute,
    // or at the end of the text.
    connect(UpdateBtn, &QToolButton::clicked, this, [this] {
        loadFile(m_textName);
        showText();
    });
    connect(FontBtn, &QToolButton::clicked, this, &TShowTextDialog::fontClicked);
    connect(EncBtn, &QToolButton::clicked, this, &TShowTextDialog::codePageClicked);
    connect(PrintBtn, &QPushButton::clicked, this, &TShowTextDialog::printClicked);
    connect(DeleteBtn, &QPushButton::clicked, this, &TShowTextDialog::deleteClicked);
    connect(SearchBtn, &QPushButton::clicked, this, &TShowTextDialog::openSearch);
    connect(PrevSectBtn, &QToolButton::clicked, this, [this] { navigate(true, false); });
    connect(NextSectBtn, &QToolButton::clicked, this, [this] { navigate(true, true); });
    connect(PrevErrBtn, &QToolButton::clicked, this, [this] { navigate(false, false); });
    connect(NextErrBtn, &QToolButton::clicked, this, [this] { navigate(false, true); });
    // Modal or not, the viewer closes with Cancel.
    connect(EndeBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Both signals are needed: moving the caret changes the line number, a new text changes the
    // total.
    connect(Memo, &QPlainTextEdit::cursorPositionChanged, this, &TShowTextDialog::updateLineDisplay);
    connect(Memo, &QPlainTextEdit::textChanged, this, &TShowTextDialog::updateLineDisplay);
    connect(FindDialog, &TShowFindDialog::FindNext, this, [this] {
        if (!search(FindDialog->FindText(), FindDialog->Down(), false))
            ErrorDialog(MsgFormat(GnuGetText::dgettext("dialogs", "\"%s\" not found!"), {FindDialog->FindText()}));
    });

    // The keys work whatever has the focus, in the viewer and in its find dialog.
    auto shortcut = [this](QWidget *window, const QKeySequence &key, auto slot) {
        // The shortcut belongs to the window it serves and is deleted with it, while its slot runs
        // on the viewer.
        auto *s = new QShortcut(key, window);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(this, QKeySequence(Qt::CTRL | Qt::Key_F), [this] { openSearch(); });
    // A window shortcut fires when its own window is active, so the find dialog needs F3 and
    // Shift+F3 separately.
    for (QWidget *window : {static_cast<QWidget *>(this), static_cast<QWidget *>(FindDialog)}) {
        shortcut(window, QKeySequence(Qt::Key_F3), [this] { findAgain(false); });
        shortcut(window, QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { findAgain(true); });
    }

    resize(kDesignWidth, kDesignHeight);
    // showViewer takes the width from m_lWidth, so it must match the starting size until settings
    // are loaded or the dialog has been closed once.
    m_lWidth = kDesignWidth;
    Memo->clear();
    // No flag is set, so the optional buttons stay hidden until Execute names the ones it wants.
    layoutButtons({});
    GnuGetText::TranslateComponent(this, kDomain);
}

TShowTextDialog::~TShowTextDialog() = default;

void TShowTextDialog::saveViewSettings(TUnicodeIniFile &ini) const
{
    // The name is set by LoadViewSettings; without a successful call there nothing is written. The
    // values go to the file passed in, not to one opened by this name.
    if (m_iniName.isEmpty())
        return;
    ini.WriteInteger(kViewSection, QStringLiteral("Top"), y());
    ini.WriteInteger(kViewSection, QStringLiteral("Left"), x());
    ini.WriteInteger(kViewSection, QStringLiteral("Height"), height());
    // While the viewer is hidden, the width that done() stored at the last closing counts.
    ini.WriteInteger(kViewSection, QStringLiteral("Width"), isVisible() ? width() : m_lWidth);
    ini.WriteString(kViewSection, QStringLiteral("FontName"), Memo->font().family());
    // Fonts for Memo are built in points by styledFont, so pointSize() is a real size here; for a
    // font set in pixels it would return -1.
    ini.WriteInteger(kViewSection, QStringLiteral("FontSize"), Memo->font().pointSize());
    ini.WriteInteger(kViewSection, QStringLiteral("FontStyle"), styleOf(Memo->font()));
}

void TShowTextDialog::LoadViewSettings(const QString &aIniName)
{
    // Without the file nothing changes, and m_posFromIni stays false, so Execute goes on placing
    // the window at its aPos.
    if (!QFileInfo::exists(aIniName))
        return;
    // An empty name marks the first load. The test must come before the assignment below:
    // connecting again on a later load would write the settings twice for each request.
    if (m_iniName.isEmpty())
        connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, this,
                [this](TUnicodeIniFile &ini) { saveViewSettings(ini); });
    m_iniName = aIniName;
    m_posFromIni = true;
    // The current values serve as defaults, so a missing key leaves that value as it is. The
    // exception is the font style, which falls back to 0, a plain font.
    const auto ini = TUnicodeIniFile::CreateForRead(aIniName);
    const int top = ini->ReadInteger(kViewSection, QStringLiteral("Top"), y());
    const int left = ini->ReadInteger(kViewSection, QStringLiteral("Left"), x());
    const int h = ini->ReadInteger(kViewSection, QStringLiteral("Height"), height());
    m_lWidth = ini->ReadInteger(kViewSection, QStringLiteral("Width"), width());
    move(left, top);
    resize(m_lWidth, h);
    const QFont current = Memo->font();
    Memo->setFont(styledFont(ini->ReadString(kViewSection, QStringLiteral("FontName"), current.family()),
                             ini->ReadInteger(kViewSection, QStringLiteral("FontSize"), current.pointSize()),
                             ini->ReadInteger(kViewSection, QStringLiteral("FontStyle"), 0), false));
}

void TShowTextDialog::SetPrinter(QPrinter *printer)
{
    // The pointer is borrowed: the viewer does not delete it, so the caller must keep the printer
    // alive while it is set. While set, it takes the place of the printer named in the settings.
    m_printer = printer;
}

void TShowTextDialog::Execute(const QString &title, const QString &textDatei, const QString &prevCap1,
                              const QString &nextCap1, const QString &srchText1, const QString &prevCap2,
                              const QString &nextCap2, const QString &srchText2, const QString &filter,
                              QPoint aPos, int line, TShowDlgType dlgType, TShowDlgButtons buttons,
                              const ShowMemo::TPrinterSettings &prtSettings, int codePage)
{
    // Stored before the call below, so the settings also reach a viewer that is already open.
    m_printerSettings = prtSettings;
    Execute(title, textDatei, prevCap1, nextCap1, srchText1, prevCap2, nextCap2, srchText2, filter, aPos,
            line, dlgType, buttons, codePage);
}

// Prepares the window and opens it. For stModal the call returns after the viewer is closed,
// otherwise at once.
void TShowTextDialog::Execute(const QString &title, const QString &textDatei, const QString &prevCap1,
                              const QString &nextCap1, const QString &srchText1, const QString &prevCap2,
                              const QString &nextCap2, const QString &srchText2, const QString &filter,
                              QPoint aPos, int line, TShowDlgType dlgType, TShowDlgButtons buttons,
                              int codePage)
{
    // An open viewer just changes to the new file. The captions, markers, filter, line and code
    // page of this call are ignored, and those of the earlier call stay in force. If the file does
    // not exist, the old text stays and the window still comes to the front.
    if (isVisible()) {
        if (QFileInfo::exists(textDatei)) {
            loadFile(textDatei);
            showText();
            setWindowTitle(m_title + QStringLiteral(" [") + textDatei + QLatin1Char(']'));
        }
        raise();
        activateWindow();
        return;
    }
    // A position from the settings file wins over the caller's.
    if (!m_posFromIni)
        SetFormPosition(this, aPos);
    m_title = title;
    setWindowTitle(title + QStringLiteral(" [") + textDatei + QLatin1Char(']'));
    m_filter = filter;
    m_lPos = line;

    const auto hint = [](QToolButton *b, const QString &text) {
        b->setToolTip(text);
        b->setAccessibleName(text);
    };
    hint(PrevSectBtn, prevCap1);
    hint(NextSectBtn, nextCap1);
    m_sectText = srchText1;
    hint(PrevErrBtn, prevCap2);
    hint(NextErrBtn, nextCap2);
    m_errText = srchText2;
    layoutButtons(buttons);

    // The list is built once, when the code page button is first asked for, and kept for later
    // calls.
    if (buttons.Contains(sbCodepage) && m_codePageList.isEmpty())
        GetCodePageList(m_codePageList, GnuGetText::dgettext("dialogs", "Automatic"));
    // The caller's code page counts while none is set. A nonzero one, from an earlier call or
    // picked in the list, is kept for the files that follow.
    if (m_codePage == 0)
        m_codePage = codePage;
    m_dlgType = dlgType;
    if (!QFileInfo::exists(textDatei)) {
        ErrorDialog(TMsgText::Plain(GnuGetText::dgettext("dialogs", "File: ")
                                    + TryFormat(GnuGetText::dgettext("dialogs", "\"%s\" not found!"), {textDatei})));
        // The window is not opened, and m_textName still names the previous file.
        return;
    }
    m_textName = textDatei;
    showViewer();
}

void TShowTextDialog::layoutButtons(TShowDlgButtons buttons)
{
    struct Slot {
        QWidget *button;
        bool shown;
    };
    // The array order is the order on screen from left to right; a hidden button leaves no gap.
    const Slot order[] = {
        {OpenBtn, buttons.Contains(sbOpen)},        {UpdateBtn, buttons.Contains(sbOpen)},
        {FontBtn, buttons.Contains(sbFont)},        {EncBtn, buttons.Contains(sbCodepage)},
        {PrintBtn, buttons.Contains(sbPrint)},      {DeleteBtn, buttons.Contains(sbErase)},
        {SearchBtn, buttons.Contains(sbSearch)},    {PrevSectBtn, buttons.Contains(sbSection)},
        {NextSectBtn, buttons.Contains(sbSection)}, {PrevErrBtn, buttons.Contains(sbError)},
        {NextErrBtn, buttons.Contains(sbError)},
    };
    int x = 2;
    for (const Slot &s : order) {
        s.button->setVisible(s.shown);
        if (!s.shown)
            continue;
        s.button->move(x, s.button->y());
        // One pixel less than the width, so that neighbouring borders overlap: Open at 2 with a
        // width of 75 puts Update at 76, and that with 25 puts the next button at 100.
        x += s.button->width() - 1;
    }
}

// Settles the printer name to print with. A printer from SetPrinter comes first, then the one
// named in the settings if the system knows it, then the default printer. If none is left the name
// is empty and printing is disabled.
void TShowTextDialog::selectPrinter()
{
    if (m_printer) {
        // A printer that writes to a file may have no name; the file name then stands in, so that
        // PrintBtn stays enabled.
        m_printerSettings.PrtName = m_printer->printerName().isEmpty() ? m_printer->outputFileName()
                                                                      : m_printer->printerName();
    } else if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        m_printerSettings.PrtName.clear();
    } else {
        QPrinterInfo info = QPrinterInfo::printerInfo(m_printerSettings.PrtName);
        if (info.isNull())
            info = QPrinterInfo::defaultPrinter();
        m_printerSettings.PrtName = info.isNull() ? QString() : info.printerName();
    }
    PrintBtn->setEnabled(!m_printerSettings.PrtName.isEmpty());
}

void TShowTextDialog::showViewer()
{
    ListSelectDialog->SetSorted(false);
    ListSelectDialog->Width = width() / 4;
    ListSelectDialog->OnSelect = [this](int codePage) { codePageChosen(codePage); };
    selectPrinter();
    // Restores the width of the last closing or of the settings; the height is left as it is. This
    // comes before the fitting, which works on the final size.
    resize(m_lWidth, height());
    FitFormToWorkArea(this);
    // Shown beside the main window: below its menu bar, above its document tabs.
    if (m_dlgType != stModal)
        PlaceInFreeArea(this);
    loadFile(m_textName);
    showText();
    // exec() returns after the dialog is closed. show() returns at once, so the window is then
    // brought to the front explicitly.
    if (m_dlgType == stModal) {
        exec();
    } else {
        show();
        raise();
        activateWindow();
    }
}

void TShowTextDialog::ReloadText()
{
    // A hidden viewer needs no reload, since showViewer reads the file at each opening.
    if (!isVisible())
        return;
    loadFile(m_textName);
    showText();
}

// Reads the file into m_raw and shows it. On failure Memo gets a line starting with "*** " instead
// and m_loaded stays false, which tells showText to leave the caret alone and deleteSelection not
// to write to the file.
bool TShowTextDialog::loadFile(const QString &fileName)
{
    m_textName = fileName;
    // The old state goes first, so a failed read cannot leave the previous text paired with the
    // new file name.
    m_loaded = false;
    m_raw.clear();
    const QFileInfo info(fileName);
    QFile file(fileName);
    if (info.exists() && info.isFile() && info.size() < kMaxFileSize && file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        // readAll returns what it got even after an error, so the error is checked before a
        // partial text counts as loaded.
        if (file.error() == QFileDevice::NoError) {
            TShowTextDecoded decoded = DecodeShowText(bytes, m_codePage);
            if (decoded.CodePageFailed) {
                ErrorDialogAt(BottomRightPos(EncBtn),
                              GnuGetText::dgettext("dialogs", "Invalid code page - Windows default is used!"));
                // The decoded text is still used. Storing the default here keeps the next load
                // from reporting the same code page again, and the selection list marks the
                // default.
                m_codePage = kAnsiCodePage;
            }
            m_raw = decoded.Text;
            m_format = decoded.Format;
            m_loaded = true;
            const QFileInfo read(fileName);
            // deleteSelection compares the file with this size and time before it writes.
            m_loadedSize = read.size();
            m_loadedTime = read.lastModified();
        }
    }
    // Memo holds the display form, which can differ from m_raw, so positions in Memo must go
    // through RawTextPosition before they are used on m_raw.
    if (m_loaded)
        Memo->setPlainText(DisplayText(m_raw));
    else
        Memo->setPlainText(QStringLiteral("*** ")
                           + TryFormat(GnuGetText::dgettext("dialogs", "Error loading file: \"%s\""), {m_textName}));
    return m_loaded;
}

void TShowTextDialog::showText()
{
    if (m_loaded) {
        const int lines = ShownLineCount(Memo->toPlainText());
        QTextCursor cursor(Memo->document());
        if (m_lPos > 0 && m_lPos < lines) {
            cursor.setPosition(Memo->document()->findBlockByNumber(m_lPos - 1).position());
            Memo->setTextCursor(cursor);
            Memo->ensureCursorVisible();
        } else {
            cursor.movePosition(QTextCursor::End);
            Memo->setTextCursor(cursor);
            Memo->verticalScrollBar()->setValue(Memo->verticalScrollBar()->maximum());
            Memo->ensureCursorVisible();
        }
        // With the caret at the end of the text an upward search is the one that can find
        // something, so each load sets the direction to up.
        FindDialog->SetDown(false);
    }
    MessagePanel->clear();
    updateLineDisplay();
}

void TShowTextDialog::updateLineDisplay()
{
    const int line = Memo->textCursor().blockNumber() + 1;
    const int total = ShownLineCount(Memo->toPlainText()) + 1;
    LinePanel->setText(TryFormat(GnuGetText::dgettext("dialogs", " Line: %u of %u"), {line, total}));
}

void TShowTextDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The scroll range is known only once the text area has its size.
    Memo->ensureCursorVisible();
}

void TShowTextDialog::done(int result)
{
    // Taken while the window is still open: showViewer restores this width, and saveViewSettings
    // writes it while the viewer is hidden.
    m_lWidth = width();
    // The find dialog is a window of its own and works on this text, so it goes along with the
    // viewer.
    FindDialog->hide();
    QDialog::done(result);
}

bool TShowTextDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (!Memo) // still being built
        return QDialog::eventFilter(watched, event);
    if (watched == TopPanel && event->type() == QEvent::Resize) {
        // Two pixels stay free on the right: a bar 700 wide puts the button, 75 wide, at 623.
        EndeBtn->move(TopPanel->width() - EndeBtn->width() - 2, EndeBtn->y());
    } else if (watched == Memo && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The text is read-only, so Del would do nothing by itself. With a selection it starts the
        // confirmed deletion, and returning true ends the event here; without one the key takes
        // its normal way.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier
            && Memo->textCursor().hasSelection()) {
            deleteSelection();
            return true;
        }
    } else if ((watched == Memo || watched == Memo->viewport())
               && (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonPress)) {
        updateLineDisplay();
    }
    return QDialog::eventFilter(watched, event);
}

// ---- searching

bool TShowTextDialog::search(const QString &text, bool down, bool nextButton)
{
    // An empty text counts as not found, so a marker button without a marker text reports that
    // there is nothing further.
    if (text.isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (!down)
        flags |= QTextDocument::FindBackward;
    if (FindDialog->MatchCase())
        flags |= QTextDocument::FindCaseSensitively;
    if (FindDialog->WholeWord())
        flags |= QTextDocument::FindWholeWords;
    // find starts at the caret, selects the hit and does not wrap round at the end. Without a hit
    // the caret stays where it was.
    if (!Memo->find(text, flags))
        return false;
    Memo->ensureCursorVisible();
    if (nextButton) {
        QScrollBar *bar = Memo->verticalScrollBar();
        // In a text area without wrapping the scroll value is the first visible line.
        if (Memo->textCursor().blockNumber() != bar->value())
            bar->setValue(bar->value() + 2);
    }
    return true;
}

void TShowTextDialog::findAgain(bool reverse)
{
    const QString text = FindDialog->FindText();
    // Nothing to repeat yet, so F3 opens the dialog instead.
    if (text.isEmpty()) {
        openSearch();
        return;
    }
    // Shift+F3 turns the direction round for this one search: down becomes up and up becomes down.
    // The radio buttons keep their setting.
    const bool down = FindDialog->Down() != reverse;
    if (!search(text, down, false))
        ErrorDialog(MsgFormat(GnuGetText::dgettext("dialogs", "\"%s\" not found!"), {text}));
}

void TShowTextDialog::openSearch()
{
    const QString selected = Memo->textCursor().selectedText();
    // selectedText() marks line breaks with the paragraph separator. A selection across lines is
    // no use in a one-line field, so the last search text stays.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        FindDialog->SetFindText(selected);
    FindDialog->move(TopRightPos(SearchBtn));
    // Shown without exec(), so the viewer can be used while the dialog is open.
    FindDialog->show();
    FindDialog->raise();
    FindDialog->activateWindow();
    FindDialog->edFind->setFocus();
    // The whole text is selected, so typing replaces it.
    FindDialog->edFind->selectAll();
}

void TShowTextDialog::setCaretKeepingView(const QTextCursor &cursor)
{
    // setTextCursor scrolls to bring the caret into view; putting the old scroll values back
    // undoes that.
    const int v = Memo->verticalScrollBar()->value();
    const int h = Memo->horizontalScrollBar()->value();
    Memo->setTextCursor(cursor);
    Memo->verticalScrollBar()->setValue(v);
    Memo->horizontalScrollBar()->setValue(h);
}

void TShowTextDialog::navigate(bool sections, bool next)
{
    const QString marker = sections ? m_sectText : m_errText;
    // The marker and the direction go into the find dialog, so F3 carries on the same search. Its
    // case and whole word options apply to marker jumps too.
    FindDialog->SetFindText(marker);
    FindDialog->SetDown(next);
    if (search(marker, next, next)) {
        MessagePanel->clear();
        return;
    }
    QTextCursor cursor(Memo->document());
    // The caret goes to the end that was reached, so the opposite button then runs through the
    // whole text: after "no further" going forward, going back finds the last marker.
    cursor.movePosition(next ? QTextCursor::End : QTextCursor::Start);
    // A forward search for errors that finds nothing keeps the visible part of the text in place;
    // the other cases scroll to the caret.
    if (!next || sections) {
        Memo->setTextCursor(cursor);
        Memo->ensureCursorVisible();
    } else {
        setCaretKeepingView(cursor);
    }
    MessagePanel->setText(sections ? GnuGetText::dgettext("dialogs", "No further sections!")
                                   : GnuGetText::dgettext("dialogs", "No further errors!"));
}

// ---- deleting

void TShowTextDialog::deleteClicked()
{
    const QPoint at = pos() + QPoint(200, 100);
    // The button has two meanings: with a selection it deletes that text, without one the whole
    // file.
    if (Memo->textCursor().hasSelection()) {
        deleteSelection();
        return;
    }
    if (ConfirmDialogAt(at, MsgFormat(GnuGetText::dgettext("dialogs", "Delete file \"%s\"?"), {m_textName}), mbYes)) {
        QFile file(m_textName);
        if (file.remove()) {
            // The file is gone, so the text and the loaded state go too; a later deletion then has
            // nothing to write back.
            Memo->clear();
            m_raw.clear();
            m_loaded = false;
        } else {
            ErrorDialog(TMsgText::Plain(TryFormat(GnuGetText::dgettext("dialogs", "Error deleting file \"%s\""),
                                                  {m_textName})
                                        + QStringLiteral("\n") + file.errorString()));
        }
    }
    if (m_dlgType == stModal)
        done(QDialog::Rejected);
}

void TShowTextDialog::deleteSelection()
{
    if (!ConfirmDialogAt(pos() + QPoint(200, 100), GnuGetText::dgettext("dialogs", "Delete selected text?"), mbYes))
        return;
    QTextCursor cursor = Memo->textCursor();
    // Memo shows no file content in this state, so the deletion changes the display alone.
    if (!m_loaded) {
        cursor.removeSelectedText();
        return;
    }
    // Writing back what was read would drop what has been added since (a log run).
    const QFileInfo now(m_textName);
    if (!now.exists() || now.size() != m_loadedSize || now.lastModified() != m_loadedTime) {
        ErrorDialog(MsgFormat(GnuGetText::dgettext("dialogs", "\"%s\" has been changed since it was loaded; "
                                                              "nothing was deleted."),
                              {m_textName}));
        // Reading again renews the text, size and time, so the user can select once more in the
        // current content.
        loadFile(m_textName);
        showText();
        return;
    }
    // The file keeps its encoding and its line ends; a failed write keeps the old file.
    const int from = RawTextPosition(m_raw, cursor.selectionStart());
    // selectionStart is not greater than selectionEnd, whichever way the text was selected, so the
    // length below is not negative.
    const int to = RawTextPosition(m_raw, cursor.selectionEnd());
    // The cut is made in a copy. If the write fails, m_raw and the display still match the file.
    QString raw = m_raw;
    raw.remove(from, to - from);
    if (const auto written = WriteFileAtomic(m_textName, EncodeShowText(raw, m_format)); !written) {
        ErrorDialog(TMsgText::Plain(TryFormat(GnuGetText::dgettext("dialogs", "Error writing to \"%s\""),
                                              {m_textName})
                                    + QStringLiteral("\n") + written.Message()));
        return;
    }
    m_raw = raw;
    const QFileInfo written(m_textName);
    // The write changed size and time. Without the new values the next deletion would take the
    // viewer's own change for a foreign one and refuse.
    m_loadedSize = written.size();
    m_loadedTime = written.lastModified();
    // The display changes last, after the file has been written.
    cursor.removeSelectedText();
    Memo->setTextCursor(cursor);
}

// ---- printing

void TShowTextDialog::printClicked()
{
    const QTextCursor selection = Memo->textCursor();
    bool selectedOnly = false;
    if (selection.hasSelection())
        selectedOnly = ConfirmDialog(GnuGetText::dgettext("dialogs", "Print selected lines?"), mbYes);

    // Owns a printer made for this one job and frees it on every way out; one from SetPrinter is
    // used without taking ownership.
    std::unique_ptr<QPrinter> own;
    QPrinter *printer = m_printer;
    if (!printer) {
        own = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(m_printerSettings.PrtName),
                                         QPrinter::HighResolution);
        printer = own.get();
    }
    // Cancelling the dialog ends here, before anything is sent to the printer.
    if (!Prompts().PrintDialog(this, *printer, std::nullopt))
        return;

    QStringList lines;
    const QTextDocument *doc = Memo->document();
    int first = 0;
    // Block numbers count from 0. With a line count of 0, last is -1 and the loop below adds no
    // lines.
    int last = ShownLineCount(Memo->toPlainText()) - 1;
    if (selectedOnly) {
        first = doc->findBlock(selection.selectionStart()).blockNumber();
        last = doc->findBlock(selection.selectionEnd()).blockNumber();
    }
    for (int i = first; i <= last; ++i)
        lines << doc->findBlockByNumber(i).text();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Must be set before PrintTextLines, which starts the painter and lays the text out by the
    // printer's page size.
    printer->setPageOrientation(m_printerSettings.Orientation);
    printer->setDocName(windowTitle());
    QString error;
    const bool ok = PrintTextLines(*printer, lines, m_printerSettings, m_title, m_textName, &error);
    // Override cursors are stacked, so each set needs one restore. It comes before the error
    // message, so that the message does not show the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!ok)
        ErrorDialog(TMsgText::Plain(GnuGetText::dgettext("dialogs", "Printing failed!")
                                    + (error.isEmpty() ? QString() : QStringLiteral("\n") + error)));
}

// ---- font, code page, open

void TShowTextDialog::fontClicked()
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, Memo->font(), this, FontBtn->toolTip(),
                                              QFontDialog::MonospacedFonts | QFontDialog::DontUseNativeDialog);
    if (!ok)
        return;
    // A font without a point size returns -1 and becomes 10. Others are held between 6 and 24, so
    // 36 gives 24 and 4 gives 6.
    const int size = qBound(6, chosen.pointSize() > 0 ? chosen.pointSize() : 10, 24);
    Memo->setFont(styledFont(chosen.family(), size, styleOf(chosen), false));
}

void TShowTextDialog::codePageClicked()
{
    TEntryList entries;
    int current = -1;
    for (const TCodePageEntry &e : std::as_const(m_codePageList)) {
        // Taken before the entry is appended, so the size is the index this entry will get.
        // current stays -1 if the code page in use is not in the list.
        if (e.codePage == m_codePage)
            current = int(entries.size());
        entries.append({e.text, e.codePage});
    }
    ListSelectDialog->Assign(entries, current);
    // The choice comes back through OnSelect, which showViewer connected to codePageChosen.
    ListSelectDialog->ShowList(BottomLeftPos(EncBtn, 0, 2), Memo->height());
}

void TShowTextDialog::codePageChosen(int codePage)
{
    // Set first, because loadFile decodes with it. The file is read again, since m_raw holds
    // decoded text and not the bytes.
    m_codePage = codePage;
    loadFile(m_textName);
    showText();
}

void TShowTextDialog::openClicked()
{
    const QString dir = m_textName.isEmpty() ? QString() : QFileInfo(m_textName).absolutePath();
    const QString name = Prompts().OpenFileName({this, m_title, dir, qtFilter(m_filter)});
    // A cancelled dialog returns an empty name; the current file then stays on show.
    if (name.isEmpty() || !QFileInfo(name).isFile())
        return;
    loadFile(name);
    showText();
    setWindowTitle(m_title + QStringLiteral(" [") + name + QLatin1Char(']'));
}

// ------------------------------------------------------------------------------ the instance

TShowTextDialog *ShowTextDialog()
{
    // Null before the first CreateShowTextDialog and again once the viewer has been destroyed, so
    // callers must test the result.
    return g_viewer.data();
}

TShowTextDialog *CreateShowTextDialog(QWidget *owner)
{
    // While the viewer exists it is returned as it is, and the owner of a later call has no
    // effect.
    if (!g_viewer) {
        g_viewer = new TShowTextDialog(owner);
        // With an owner, Qt deletes the dialog together with its parent. Without one nothing
        // would, so it is tied to the end of the application.
        if (!owner)
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, g_viewer.data(), &QObject::deleteLater);
    }
    return g_viewer.data();
}
