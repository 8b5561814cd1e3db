/*
 * Editor window for one document, built around a TSynEdit with its own actions, tool bars and
 * menus. Loading fills the editor, with declaredEncoding() supplying what the text says about
 * itself, and sets title and status. Edits and caret moves reach the main window through
 * statusChanged(). Saving, autosave copies and closing share the modified flag, m_status and
 * m_tsvName, which decide whether to ask, where to write and which copy to delete. Activation
 * checks for changes on disk and refreshes the controls. The window also works with a null main
 * window link.
 */
#include "editor/QueltoMDI.h"

#include "editor/MainToolBar.h"
#include "editor/SaveRecovery.h"
#include "editor/SynEditSpell.h"
#include "editor/insert/ConvertActions.h"
#include "editor/insert/HtmlActions.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/InitProg.h"
#include "foundation/MsgDialogs.h"
#include "foundation/PathUtils.h"
#include "foundation/dialogs/UserPrompts.h"
#include "platform/LanguageIds.h"
#include "platform/SaveFile.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

namespace {

// Tags of the two spelling commands; enableSpelling() finds their actions again through
// ActionByTag().
constexpr int kTagNextMisspelling = 2030, kTagAddWord = 2031;
// The editing commands' numbers in the key table.
constexpr int kTagUndo = 2014, kTagRedo = 2015, kTagCut = 2016, kTagCopy = 2017, kTagPaste = 2018,
              kTagColumnMode = 4421, kTagSelectWord = 4422, kTagSelectPath = 4425;
constexpr int kTagUppercase = 2020, kTagLowercase = 2021, kTagUtf8 = 2033, kTagUtf16Le = 2034,
              kTagUtf16Be = 2035, kTagAnsi = 2036, kTagPrevious = 4419, kTagNext = 4420;

// Puts the arguments in place of the "%s" of a (translated) text, left to right;
// the arguments themselves are never scanned again.
QString formatS(const QString &fmt, const QStringList &args)
{
    // Only "%s" is special, any other percent sign is copied. "%s and %s" with the single argument
    // "a" gives "a and ", since a missing argument counts as empty; surplus arguments are dropped.
    QString out;
    int argIndex = 0;
    int i = 0;
    while (i < fmt.size()) {
        if (fmt[i] == u'%' && i + 1 < fmt.size() && fmt[i + 1] == u's') {
            out += argIndex < args.size() ? args[argIndex] : QString();
            ++argIndex;
            i += 2;
            continue;
        }
        out += fmt[i++];
    }
    return out;
}

} // namespace

namespace {

// Looks at the owner's write permission alone; the group's and others' bits do not count.
bool isReadOnlyFile(const QString &fileName)
{
    return !(QFileInfo(fileName).permissions() & QFileDevice::WriteOwner);
}

// Ends in a delimiter, as m_textPath does, so SaveText() can compare the two directly.
QString folderOf(const QString &fileName)
{
    return AddPathDelimiter(QFileInfo(fileName).absolutePath());
}

// The reason goes on a line of its own and is appended after formatS() has run, so a "%s" inside
// it stays as it is.
QString writeError(const QString &fileName, const QString &reason)
{
    QString msg = GnuGetText::dgettext(QStringLiteral("Units"), "Error writing to \"%s\"");
    msg = formatS(msg, {fileName});
    if (!reason.isEmpty())
        msg += QStringLiteral("\r\n") + reason;
    return msg;
}

// Start offsets of the lines of a text and their lengths with the line end.
struct LineSpan { int start; int length; int textLength; };
// CR, LF and CRLF each end a line, also mixed in one text. "a\r\nb" gives {0, 3, 1} and {3, 1, 1}:
// the first line takes three characters with its end and one without.
QList<LineSpan> splitLines(const QString &text)
{
    QList<LineSpan> lines;
    int start = 0;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r') {
            int end = i + 1;
            // CRLF counts as one line end; without this step the LF would add an empty line.
            if (c == u'\r' && end < n && text[end] == u'\n')
                ++end;
            lines.append({start, end - start, i - start});
            start = end;
            i = end - 1;
        }
    }
    // The rest after the last line end is always a line too, so an empty text gives one empty span
    // and the list is never empty.
    lines.append({start, n - start, n - start});
    return lines;
}

} // namespace

// ---- the window ------------------------------------------------------------

TMDIForm::TMDIForm(TMainWindowLink *mainWindow, TFileTypes fileType, QWidget *externalPanel,
                   QWidget *parent)
    : QWidget(parent), m_main(mainWindow), m_fileType(fileType)
{
    setObjectName(QStringLiteral("MDIForm"));
    setWindowTitle(QStringLiteral("HTML text"));
    m_externalPanel = externalPanel;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The editor has to exist before createActions(), whose slots capture its pointer.
    m_textBuffer = new TSynEdit(this);
    m_textBuffer->setObjectName(QStringLiteral("TextBuffer"));

    // The order is fixed: createMenus() looks the actions up by object name and uses the encoding
    // group, and the main tool bar made by createToolBars() is filled last, when the menus'
    // installers have added their actions too.
    createActions();
    createToolBars();
    createMenus();
    MainToolBar::Fill(m_tbMain, *this);
    layout->addWidget(m_lokPanel);
    layout->addWidget(m_pcTools);
    layout->addWidget(m_textBuffer, 1);

    m_highlighter = CreateHighlighter(fileType);
    m_textBuffer->SetHighlighter(m_highlighter.get());
    // Without a main window the id is 0, and enableSpelling() below then keeps the spelling
    // commands disabled.
    m_docId = m_main ? m_main->GetId() : 0;
    m_textLangId = 0;
    m_formSet = QLocale(); // the user's format until the document has a language
    enableSpelling();

    connect(m_textBuffer, &TSynEdit::StatusChanged, this, &TMDIForm::statusChanged);
    // The window's own shortcuts are tried first. A key that belongs to a disabled action still
    // returns true, so it does not fall through to the fixed keys below.
    m_textBuffer->OnKeyDown = [this](quint16 sc) {
        if (QAction *a = m_shortCuts.Find(m_actions, sc)) {
            if (a->isEnabled())
                a->trigger();
            return true;
        }
        // Reached only when no action of the window has this key; the same holds for F7 below.
        if (sc == VK::F1 + 5) { // F6
            if (m_main) m_main->PreviousMDI(m_docId);
            return true;
        }
        if (sc == VK::F1 + 6) { // F7
            if (m_main) m_main->NextMDI(m_docId);
            return true;
        }
        return false;
    };
    // The click that brings the program to the front may come before the program's activation.
    connect(m_textBuffer, &TSynEdit::MouseDown, this, [this] { m_markBeforeActivation = !window()->isActiveWindow(); });
    m_textBuffer->EditorWidget()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_textBuffer->EditorWidget(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) {
                // Both calls come before the popup opens, so that paste, the encoding marks, the
                // suggestions and the language list fit the moment of the click.
                UpdateControls();
                prepareSpelling();
                m_pmEditor->popup(m_textBuffer->EditorWidget()->mapToGlobal(p));
            });

    GnuGetText::TranslateComponent(this);
    for (QAction *a : m_actions)
        QueltoAction::SetShortCut(a, QueltoAction::ShortCut(a));
}

TMDIForm::~TMDIForm() = default;

// Creates the window's own commands. Each gets an object name, because createMenus() and
// orderEditorPopup() find actions by name and not by pointer.
void TMDIForm::createActions()
{
    // Creates one action as a child of the window, connects it and appends it to m_actions, the
    // list that the key handler, ActionByTag() and SetKeyStrokes() work on. A key of 0 means no
    // default shortcut.
    auto add = [this](const char *text, int tag, quint16 sc, const char *category,
                      const char *hint, auto slot) {
        auto *a = new QAction(QString::fromUtf8(text), this);
        QueltoAction::Setup(a, tag, sc, QString::fromUtf8(category), QString::fromUtf8(hint));
        connect(a, &QAction::triggered, this, slot);
        m_actions.append(a);
        return a;
    };
    TSynEdit *ed = m_textBuffer;
    QAction *undo = add("&Undo", kTagUndo, quint16(scAlt | VK::Back), "Edit", "Undo the last change", [ed] { ed->Undo(); });
    undo->setObjectName(QStringLiteral("actUndo"));
    add("&Redo", kTagRedo, quint16(scShift | scAlt | VK::Back), "Edit", "Redo the last undone change", [ed] { ed->Redo(); })
        ->setObjectName(QStringLiteral("actRedo"));
    add("&Cut", kTagCut, 0, "Edit", "Cut the selection", [this, ed] { ed->CutToClipboard(); UpdateControls(); })
        ->setObjectName(QStringLiteral("actCut"));
    add("C&opy", kTagCopy, 0, "Edit", "Copy the selection", [this, ed] { ed->CopyToClipboard(); UpdateControls(); })
        ->setObjectName(QStringLiteral("actCopy"));
    add("&Insert", kTagPaste, 0, "Edit", "Paste from the clipboard", [ed] { ed->PasteFromClipboard(); })
        ->setObjectName(QStringLiteral("actPaste"));
    QAction *columnMode = add("Colu&mn mode", kTagColumnMode, VK::F1 + 3, "Edit", "Column selection",
                              [ed] { ed->SetSelectionMode(smColumn); });
    columnMode->setObjectName(QStringLiteral("actColumnMode"));
    QueltoAction::SetSecondShortCut(columnMode, quint16(scShift | scCtrl | 'C'));
    add("&Select word", kTagSelectWord, quint16(scCtrl | 'W'), "Edit", "Select the word at the cursor", [ed] { ed->ExecuteCommand(ecSelWord); })
        ->setObjectName(QStringLiteral("actSelectWord"));
    // Start and length are taken before the command and selected again after it, so the user can
    // go on working with the same selection.
    auto caseCmd = [ed](bool upper) {
        const int start = ed->SelStart();
        const int len = ed->SelLength();
        ed->ExecuteCommand(upper ? ecUpperCase : ecLowerCase);
        ed->Select(start, len);
    };
    add("&Uppercase", kTagUppercase, quint16(scCtrl | scAlt | 'U'), "Conversions",
        "Selection to upper case", [caseCmd] { caseCmd(true); })->setObjectName(QStringLiteral("actUppercase"));
    add("&Lowercase", kTagLowercase, quint16(scCtrl | scAlt | 'L'), "Conversions",
        "Selection to lower case", [caseCmd] { caseCmd(false); })->setObjectName(QStringLiteral("actLowercase"));
    add("&Add word to dictionary", kTagAddWord, VK::F1 + 4, "Spelling", "Add the word to the dictionary", [this] {
        TSynEditSpellCheck *checker = m_main ? m_main->SpellChecker() : nullptr;
        if (!checker || m_textBuffer->Text().isEmpty())
            return;
        // The word was stored by prepareSpelling() when the popup was last prepared; with none
        // stored, nothing is added.
        if (!m_dictWord.isEmpty())
            checker->AddDictWord(m_dictWord);
        // Used up, so pressing the key again does not add the same word a second time.
        m_dictWord.clear();
        m_textBuffer->update();
        m_textBuffer->EditorWidget()->update();
    })->setObjectName(QStringLiteral("actAddWord"));
    add("Find next &misspelling", kTagNextMisspelling, VK::F1 + 5, "Spelling", "Find the next misspelled word",
        [this] {
            if (TSynEditSpellCheck *checker = m_main ? m_main->SpellChecker() : nullptr)
                NextMisspellingCommand(*m_textBuffer, *checker);
        })->setObjectName(QStringLiteral("actNextMisspelling"));
    add("&Previous", kTagPrevious, VK::F1 + 6, "Global", "Previous document",
        [this] { if (m_main) m_main->PreviousMDI(m_docId); })->setObjectName(QStringLiteral("actPrevious"));
    add("&Next", kTagNext, VK::F1 + 7, "Global", "Next document",
        [this] { if (m_main) m_main->NextMDI(m_docId); })->setObjectName(QStringLiteral("actNext"));

    // A QActionGroup is exclusive by default, so at most one encoding is checked at a time.
    m_encodingGroup = new QActionGroup(this);
    const struct { const char *text; int tag; TSynEncoding enc; const char *name; } encs[] = {
        {"UTF-&8", kTagUtf8, seUTF8, "actUtf8"},
        {"UTF-16 (&LE)", kTagUtf16Le, seUTF16LE, "actUtf16Le"},
        {"UTF-16 (&BE)", kTagUtf16Be, seUTF16BE, "actUtf16Be"},
        {"&ANSI Latin 1", kTagAnsi, seAnsi, "actAnsi"},
    };
    for (const auto &e : encs) {
        const TSynEncoding enc = e.enc;
        QAction *a = add(e.text, e.tag, 0, "Conversions", "Change the encoding of the document",
                         [this, enc] { ChangeEncoding(enc); });
        a->setCheckable(true);
        a->setObjectName(QString::fromLatin1(e.name));
        // UpdateControls() compares this number with the document's encoding to set the check
        // mark.
        a->setData(int(enc));
        m_encodingGroup->addAction(a);
    }
    add("Select file &path", kTagSelectPath, 0, "Edit", "Show the document's folder in the folder tree",
        [this] { if (m_main) m_main->ShowFolderInTree(m_textPath); })
        ->setObjectName(QStringLiteral("actSelectPath"));
}

// Returns the first action with the tag, or null when there is none, which callers have to test.
QAction *TMDIForm::ActionByTag(int tag) const
{
    for (QAction *a : m_actions)
        if (QueltoAction::Tag(a) == tag)
            return a;
    return nullptr;
}

// Builds the hidden panel with the main tool bar, which SetActiveDocument() moves into the
// external panel and back, and the tabbed tool bars that stay in the window.
void TMDIForm::createToolBars()
{
    m_lokPanel = new QWidget(this);
    m_lokPanel->setObjectName(QStringLiteral("LokPanel"));
    m_lokPanel->setFixedHeight(31);
    auto *lp = new QHBoxLayout(m_lokPanel);
    lp->setContentsMargins(0, 0, 0, 0);
    m_tbMain = new QToolBar(m_lokPanel);
    m_tbMain->setObjectName(QStringLiteral("tbMain"));
    // Its buttons are added once every action exists (MainToolBar::Fill).
    lp->addWidget(m_tbMain);
    m_lokPanel->hide();

    m_pcTools = new QTabWidget(this);
    m_pcTools->setObjectName(QStringLiteral("pcTools"));
    static const char *const pages[] = {"Global", "Fonts", "Lists", "Tables", "Frames", "Forms",
                                        "Attributes", "Styles", "Other"};
    // The untranslated page name serves for both the tab text and the object name, so "Fonts"
    // becomes the bar "tbFonts".
    for (const char *p : pages) {
        auto *tb = new QToolBar(m_pcTools);
        tb->setObjectName(QStringLiteral("tb") + QString::fromLatin1(p));
        m_pcTools->addTab(tb, QString::fromLatin1(p));
    }
    auto *other = m_pcTools->widget(m_pcTools->count() - 1)->findChild<QToolBar *>();
    Q_UNUSED(other);
    // The check box goes on the last page, so "Other" has to stay at the end of the page list.
    auto *otherBar = qobject_cast<QToolBar *>(m_pcTools->widget(m_pcTools->count() - 1));
    m_cbDynTB = new QCheckBox(QStringLiteral("dynamic Toolbars"), otherBar);
    m_cbDynTB->setObjectName(QStringLiteral("cbDynTB"));
    m_cbDynTB->setAutoFillBackground(true);
    m_cbDynTB->setBackgroundRole(QPalette::Base);
    otherBar->addWidget(m_cbDynTB);
    // clicked, unlike toggled, is not sent by setChecked(). UpdateControls() can therefore mirror
    // the main window's setting without calling back into it.
    connect(m_cbDynTB, &QCheckBox::clicked, this, [this](bool on) {
        if (m_main)
            m_main->SetDynTB(on);
    });
    // Without tracking, Qt sends move events only while a button is held, and eventFilter() could
    // not switch pages on mere hovering.
    m_pcTools->tabBar()->setMouseTracking(true);
    m_pcTools->tabBar()->installEventFilter(this);
}

// Puts the menus together from actions looked up by object name. The names here have to match
// those given in createActions(), as findChild() returns null for an unknown one.
void TMDIForm::createMenus()
{
    m_editMenu = new QMenu(QStringLiteral("&Edit"), this);
    m_editMenu->setObjectName(QStringLiteral("mnuEdit"));
    for (const char *name : {"actUndo", "actRedo", "actCut", "actCopy", "actPaste", "actSelectWord",
                             "actColumnMode", "actUppercase", "actLowercase"})
        m_editMenu->addAction(findChild<QAction *>(QString::fromLatin1(name)));
    m_insertMenu = new QMenu(QStringLiteral("&Insert"), this);
    m_insertMenu->setObjectName(QStringLiteral("mnuInsert"));
    m_insertMenu->addAction(findChild<QAction *>(QStringLiteral("actPrevious")));
    m_insertMenu->addAction(findChild<QAction *>(QStringLiteral("actNext")));
    m_bookmarksMenu = new QMenu(QStringLiteral("&Bookmarks"), this);
    m_bookmarksMenu->setObjectName(QStringLiteral("mnuBookmarks"));
    QMenu *gotoMenu = m_bookmarksMenu->addMenu(QStringLiteral("&Goto"));
    gotoMenu->setObjectName(QStringLiteral("mnuGotoBookmark"));
    // The digit is the mnemonic as well, and i is captured by value, so each entry keeps its own
    // bookmark from 0 to 9.
    for (int i = 0; i < 10; ++i) {
        QAction *a = gotoMenu->addAction(QStringLiteral("Bookmark &%1").arg(i));
        connect(a, &QAction::triggered, this, [this, i] { m_textBuffer->GotoBookMark(i); });
    }

    m_pmEditor = new QMenu(this);
    m_pmEditor->setObjectName(QStringLiteral("pmEditor"));
    m_pmEditor->addAction(findChild<QAction *>(QStringLiteral("actAddWord")));
    m_suggestMenu = m_pmEditor->addMenu(QStringLiteral("&Suggested corrections"));
    m_suggestMenu->setObjectName(QStringLiteral("mnuSuggestions"));
    m_pmEditor->addAction(findChild<QAction *>(QStringLiteral("actNextMisspelling")));
    m_languageMenu = m_pmEditor->addMenu(QStringLiteral("Select &language"));
    m_languageMenu->setObjectName(QStringLiteral("mnuSelectLanguage"));
    // Positions count here: prepareSpelling() takes entry 0 as the add command, and
    // orderEditorPopup() takes entry 4 as the separator that belongs to the group.
    m_spellItems = {findChild<QAction *>(QStringLiteral("actAddWord")), m_suggestMenu->menuAction(),
                    findChild<QAction *>(QStringLiteral("actNextMisspelling")), m_languageMenu->menuAction(),
                    m_pmEditor->addSeparator()};
    m_pmEditor->addAction(findChild<QAction *>(QStringLiteral("actSelectWord")));
    m_pmEditor->addSeparator();
    m_pmEditor->addAction(findChild<QAction *>(QStringLiteral("actUppercase")));
    m_pmEditor->addAction(findChild<QAction *>(QStringLiteral("actLowercase")));
    QMenu *enc = m_pmEditor->addMenu(QStringLiteral("Change &encoding"));
    enc->setObjectName(QStringLiteral("mnuEncoding"));
    enc->addActions(m_encodingGroup->actions());
    m_pmEditor->addSeparator();
    // The same submenu hangs in the bookmarks menu and in the popup, so its ten entries exist
    // once.
    m_pmEditor->addMenu(gotoMenu);
    m_pmEditor->addSeparator();
    m_pmEditor->addAction(findChild<QAction *>(QStringLiteral("actSelectPath")));
    // Both installers receive the popup, so the sorting has to wait until they are done.
    HtmlActions::Install(*this, m_actions, m_insertMenu, m_pmEditor);
    ConvertActions::Install(*this, m_actions, m_editMenu, m_insertMenu, m_pmEditor);
    orderEditorPopup();
}

// The popup's items in their order, whichever part of the window added them; an item the list
// does not know stays above the last group.
void TMDIForm::orderEditorPopup()
{
    // A plain "|" is a new separator. "|spell" is the existing one that disappears with the
    // spelling items, and "|last" takes all items not yet placed, followed by a separator. Names
    // without an item are skipped.
    static const char *const order[] = {
        "actAddWord", "mnuSuggestions", "actNextMisspelling", "mnuSelectLanguage", "|spell",
        "actEditTag", "actHtml4415", "actHtml4801", "actHtml4206", "actSelectWord", "actDecodeText", "|",
        "mnuInsertCode", "pmSymbols", "|",
        "actUppercase", "actLowercase", "actEntityAtCaret", "mnuEncoding", "|",
        "actSetBookmark", "mnuGotoBookmark", "|last", "actSelectPath"};
    const QList<QAction *> items = m_pmEditor->actions();
    // A submenu is represented by its menu action, but the name was set on the menu itself, so
    // that one is asked first.
    auto nameOf = [](const QAction *a) { return a->menu() ? a->menu()->objectName() : a->objectName(); };
    auto find = [&](const char *name) -> QAction * {
        // Searched among the window's children and not in the popup's items, so it is placed even
        // if nobody has put it into the popup.
        if (QString::fromLatin1(name) == QLatin1String("actSetBookmark"))
            return findChild<QAction *>(QStringLiteral("actSetBookmark"));
        for (QAction *a : items)
            if (!a->isSeparator() && nameOf(a) == QLatin1String(name))
                return a;
        return nullptr;
    };
    QAction *spellSeparator = m_spellItems.value(4);
    // removeAction() only detaches the actions and does not delete them, so the pointers in the
    // copied list stay usable for adding them again.
    for (QAction *a : items)
        m_pmEditor->removeAction(a);
    QList<QAction *> placed;
    for (const char *name : order) {
        const QLatin1String n(name);
        if (n == QLatin1String("|last")) {
            // An unlisted item lands below the bookmark entries. actSelectPath is left out because
            // it follows as the last name of the table; taking it here would put it above the
            // separator.
            for (QAction *a : items)
                if (!a->isSeparator() && !placed.contains(a)
                    && nameOf(a) != QLatin1String("actSelectPath")) {
                    m_pmEditor->addAction(a);
                    placed << a;
                }
            m_pmEditor->addSeparator();
        } else if (n == QLatin1String("|spell")) {
            if (spellSeparator)
                m_pmEditor->addAction(spellSeparator);
        } else if (n == QLatin1String("|")) {
            m_pmEditor->addSeparator();
        } else if (QAction *a = find(name)) {
            m_pmEditor->addAction(a);
            placed << a;
        }
    }
}

// Brings the spelling part of the popup up to date. Called before every popup, since the word, its
// suggestions and the dictionaries can differ each time.
void TMDIForm::prepareSpelling()
{
    TSynEditSpellCheck *checker = m_main ? m_main->SpellChecker() : nullptr;
    const bool spelling = spellingDocument() && checker;
    // The list holds the group's separator too, so a document without spelling shows no stray
    // line.
    for (QAction *a : std::as_const(m_spellItems))
        a->setVisible(spelling);
    if (!spelling)
        return;
    const TSpellMenuOffer offer = GetSpellMenuOffer(*m_textBuffer, *checker);
    QAction *addWord = m_spellItems.at(0);
    // With nothing to add, the command vanishes and the suggestion menu below is filled from an
    // empty list, while the language menu stays available.
    addWord->setVisible(offer.ShowAdd());
    if (offer.ShowAdd()) {
        addWord->setText(offer.AddCaption);
        m_dictWord = offer.Word;
    }
    FillSuggestionMenu(m_suggestMenu, m_textBuffer, offer.ShowAdd() ? offer.Suggestions : QStringList());

    // The language entries are built anew each time, each with its check mark taken from
    // m_textLangId.
    m_languageMenu->clear();
    auto *group = new QActionGroup(m_languageMenu);
    auto addLanguage = [this, group, checker](const QString &caption, quint16 id) {
        QAction *a = m_languageMenu->addAction(caption);
        a->setCheckable(true);
        a->setChecked(m_textLangId == id);
        group->addAction(a);
        // A choice has to reach both the window, which keeps the id and the number format, and the
        // checker, which looks words up; the repaint then shows the new result.
        connect(a, &QAction::triggered, this, [this, checker, id] {
            SetTextLangId(id);
            checker->SelectDictionary(id);
            m_textBuffer->EditorWidget()->update();
            if (m_main)
                m_main->ShowStatus(false);
        });
    };
    // Id 0 stands for no language and is the window's initial value, so "None" is checked at
    // first.
    addLanguage(_("None"), 0);
    // m_main needs no test here: a checker was found, and it can only come from the main window.
    for (const auto &lang : m_main->DictLanguages())
        addLanguage(lang.first, lang.second);
}

QList<QPair<int, QMenu *>> TMDIForm::Menus() const
{
    return {{3, m_editMenu}, {4, m_insertMenu}, {5, m_bookmarksMenu}};
}

// With dynamic tool bars switched on, moving the mouse over a tab opens its page without a click.
// The event is passed on, so the tab bar still handles it itself.
bool TMDIForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pcTools->tabBar() && event->type() == QEvent::MouseMove && m_cbDynTB->isChecked()) {
        const auto *me = static_cast<QMouseEvent *>(event);
        const int tab = m_pcTools->tabBar()->tabAt(me->position().toPoint());
        // tabAt() gives -1 beside the tabs, and the page already open is left alone.
        if (tab >= 0 && tab != m_pcTools->currentIndex())
            m_pcTools->setCurrentIndex(tab);
    }
    return QWidget::eventFilter(watched, event);
}

// ---- settings --------------------------------------------------------------

void TMDIForm::SetProperties(const TSynCustomHighlighter *highlighter, const TSynEditProperties &props,
                             const TSynGutterProperties &gutter)
{
    // Kept as a member because InitNewText() applies the setting again after filling the window.
    m_hlEnabled = props.Highlight;
    if (m_highlighter && highlighter)
        m_highlighter->AssignAttributes(*highlighter);
    // Colouring needs both the user's setting and a highlighter for this file type.
    m_textBuffer->SetHighlighterEnabled(m_hlEnabled && m_highlighter);
    m_textBuffer->RefreshHighlighter();
    m_textBuffer->SetOptions(props.Options);
    m_textBuffer->SetTabWidth(props.TabWidth);
    m_textBuffer->SetRightEdge(props.RightEdge);
    m_textBuffer->SetColor(SynColorToQColor(props.BgColor, palette().color(QPalette::Base)));
    // The system text colour is passed as an invalid QColor instead of a fixed value; every other
    // colour is resolved against the palette.
    m_textBuffer->SetFontColor(props.FontColor == clWindowText ? QColor()
                                                                 : StyledColor(props.FontColor, palette()));
    m_textBuffer->SetGutter(gutter.Visible, gutter.ShowLineNumbers, gutter.LeadingZeros, gutter.DigitCount);
}

void TMDIForm::SetNewFont(const QFont &font) { m_textBuffer->SetEditorFont(font); }

void TMDIForm::SetKeyStrokes(const TSynEditKeyStrokes &keyStrokes)
{
    // The same key table serves the actions and the editor; without a main window only the editor
    // receives it.
    if (m_main)
        m_main->UpdateKeyStrokes(keyStrokes, m_actions);
    m_textBuffer->SetKeyStrokes(keyStrokes);
}

// Only HTML and text documents have a language; for other types the id becomes 0 and the default
// locale applies.
void TMDIForm::SetTextLangId(quint32 value)
{
    m_textLangId = (m_fileType == ftHtml || m_fileType == ftText) ? value : 0;
    m_formSet = m_textLangId ? LanguageIds::LangIdToLocale(quint16(m_textLangId)) : QLocale();
    // Has to follow m_formSet, from which it is derived: a language that writes 1,5 gives true,
    // one that writes 1.5 gives false.
    m_decComma = GetCommaMode();
}

bool TMDIForm::GetCommaMode() const { return m_formSet.decimalPoint() == QLatin1String(","); }

// ---- loading ---------------------------------------------------------------

void TMDIForm::applyTemplateEncoding(TSynEncoding windowEncoding, bool windowBom)
{
    // Called after a template was read. Example: an ANSI template in a window set to UTF-8 is
    // first tested for storable text, then gets UTF-8, and ChangeEncoding() rewrites its charset
    // tag because that still names the old encoding.
    TSynDocument &doc = document();
    const TSynEncoding detected = doc.Detected().encoding;
    doc.SetUseBom(windowBom);
    // Other file types keep the encoding found in the file; for HTML this branch means that both
    // already agree.
    if (m_fileType != ftHtml || detected == windowEncoding) {
        doc.SetEncoding(m_fileType == ftHtml ? windowEncoding : detected);
        return;
    }
    // Taking the project's encoding over must not lose characters.
    if (!m_textBuffer->CanEncodeText(windowEncoding)) {
        doc.SetEncoding(detected);
        // Told once per window, however often a template is loaded into it.
        if (!m_toldEncodingKept) {
            m_toldEncodingKept = true;
            InfoDialog(TMsgText::Plain(formatS(_("The text of\r\n%s\r\nholds characters that %s cannot store.\r\n"
                                                  "The document keeps its encoding %s."),
                                                {doc.FileName(), HtmlCharset::EncodingName(windowEncoding),
                                                 HtmlCharset::EncodingName(detected)})));
        }
        return;
    }
    doc.SetEncoding(windowEncoding);
    // Without a charset tag GetEncodingFromHeader() answers seAnsi, so this call can also happen
    // when there is no tag to rewrite.
    if (GetEncodingFromHeader() != windowEncoding)
        ChangeEncoding(windowEncoding);
}

// Handed to the document's Load() as a callback. An empty result means that the text declares
// nothing, in contrast to GetEncodingFromHeader(), which then answers seAnsi.
std::optional<TSynEncoding> TMDIForm::declaredEncoding() const
{
    if (m_fileType == ftCss) {
        // The rule counts only at the very start of a style sheet, so the first 64 characters are
        // enough.
        const QString rule = HtmlCharset::LeadingCharsetRule(m_textBuffer->TextRange(0, 64));
        if (!rule.isEmpty())
            return HtmlCharset::EncodingOfCharset(rule);
    } else if (m_fileType == ftHtml) {
        QString value;
        if (findMetaCharset(value).Found())
            return HtmlCharset::EncodingOfCharset(value);
    }
    return std::nullopt;
}

bool TMDIForm::LoadText(const QString &fileName) { return loadText(fileName, false); }

// Shared by opening a file and by filling a new document from a template. It sets title and status
// as for an opened file, which InitNewText() replaces afterwards.
bool TMDIForm::loadText(const QString &fileName, bool asTemplate)
{
    TSynDocument &doc = document();
    // The window's own choice has to be read before Load(), so that applyTemplateEncoding() can
    // still compare it with what the file brought.
    const TSynEncoding windowEncoding = doc.Encoding();
    const bool windowBom = doc.UseBom();
    m_textBuffer->BeginUpdate();
    QString err;
    if (!doc.Load(fileName, err, [this] { return declaredEncoding(); })) {
        // Every path has to balance BeginUpdate(); here it happens before the message, so the
        // editor is not held back while the dialog is open.
        m_textBuffer->EndUpdate();
        ErrorDialog(TMsgText::Plain(formatS(_("Error: %s\r\nLoading of %s canceled!"), {err, fileName})));
        return false;
    }
    if (isReadOnlyFile(fileName)) {
        m_status = tsReadOnly;
        // The star in front of the name marks a read-only file in the title.
        setWindowTitle(u'*' + fileName);
    } else {
        m_status = tsOld;
        setWindowTitle(fileName);
    }
    if (asTemplate)
        applyTemplateEncoding(windowEncoding, windowBom);
    if (m_main)
        m_main->ShowStatus(true);
    formActivate();
    m_textBuffer->EndUpdate();
    return true;
}

// Reads the file again under its present name and puts the caret back where it was. Title and
// status stay as they are.
bool TMDIForm::ReLoadText()
{
    m_textBuffer->BeginUpdate();
    QString err;
    const TBufferCoord caret = m_textBuffer->CaretXY();
    if (!document().Load(TextName(), err, [this] { return declaredEncoding(); })) {
        m_textBuffer->EndUpdate();
        ErrorDialog(TMsgText::Plain(formatS(_("Error: %s\r\nLoading of %s canceled!"), {err, TextName()})));
        return false;
    }
    UpdateControls();
    if (m_main)
        m_main->ShowStatus(false);
    m_textBuffer->SetCaretXY(caret);
    m_textBuffer->EndUpdate();
    return true;
}

// Returns the place of the charset name in the text and copies the name to value, which stays
// untouched when nothing is found. Offsets from the head hold for the whole text, since both start
// at 0.
HtmlCharset::TRange TMDIForm::findMetaCharset(QString &value) const
{
    // The meta tag is near the top: the head of the text first, the whole text only when
    // the head gives no complete answer.
    constexpr int kHead = 64 * 1024;
    const int total = m_textBuffer->TextLength();
    if (total > kHead) {
        const QString head = m_textBuffer->TextRange(0, kHead);
        int tagEnd = 0;
        const HtmlCharset::TRange r = HtmlCharset::FindMetaCharset(head, &tagEnd);
        // A tag that reaches the end of the head may be cut, and its value with it, so only one
        // that ends earlier is accepted.
        if (r.Found() && tagEnd < head.size()) {
            value = head.mid(r.Start, r.Length);
            return r;
        }
    }
    const QString text = m_textBuffer->Text();
    const HtmlCharset::TRange r = HtmlCharset::FindMetaCharset(text);
    if (r.Found())
        value = text.mid(r.Start, r.Length);
    return r;
}

TSynEncoding TMDIForm::GetEncodingFromHeader() const
{
    QString value;
    const HtmlCharset::TRange r = findMetaCharset(value);
    if (!r.Found())
        return seAnsi;
    return HtmlCharset::EncodingOfCharset(value);
}

// Changes the declared charset and the document's encoding together, so the two do not contradict
// each other. Without a charset tag only the encoding changes.
void TMDIForm::ChangeEncoding(TSynEncoding encoding)
{
    QString value;
    const HtmlCharset::TRange r = findMetaCharset(value);
    const QString name = HtmlCharset::CharsetName(encoding);
    if (r.Found() && value != name) {
        // Taken before the replacement, because all offsets behind the name move by delta.
        const int selStart = m_textBuffer->SelStart();
        const int selLen = m_textBuffer->SelLength();
        const int delta = int(name.size()) - r.Length;
        m_textBuffer->ReplaceRange(r.Start, r.Length, name);
        // Example: a 10-character name at 100 gives way to one of 5, so delta is -5. Offset 150
        // becomes 145, 107 inside the old name is held at 105, and 50 stays 50.
        auto shift = [&](int off) { return off >= r.Start + r.Length ? off + delta : qMin(off, r.Start + int(name.size())); };
        const int s = shift(selStart);
        m_textBuffer->Select(s, qMax(0, shift(selStart + selLen) - s));
    }
    // A change of the document like any other: a save writes it, closing asks.
    document().ConvertEncoding(encoding);
    UpdateControls();
    if (m_main)
        m_main->ShowStatus(false);
}

void TMDIForm::ChangeUseBom(bool useBom)
{
    document().ConvertUseBom(useBom);
    if (m_main)
        m_main->ShowStatus(false);
}

// ---- saving ----------------------------------------------------------------

QByteArray TMDIForm::textBytes(const QString &text) const
{
    // Uses the document's present encoding and BOM setting, so a template is stored in the same
    // form as the document.
    return SynUnicode::Encode(text, Encoding(), document().WritesBom());
}

// Returns false on failure and describes it only if the caller passed errorText, which may be
// null.
bool TMDIForm::writeText(const QString &fileName, const QByteArray &bytes, QString *errorText) const
{
    if (const auto written = WriteFileAtomic(fileName, bytes); !written) {
        if (errorText)
            *errorText = writeError(fileName, written.Message());
        return false;
    }
    return true;
}

// On failure nothing is reset: the document stays modified and its autosave copy stays on disk.
bool TMDIForm::SaveText(QString *errorText, bool *unstorable)
{
    const QString folder = folderOf(TextName());
    // The folder follows the name, which may have changed since the last save.
    if (m_textPath != folder)
        m_textPath = folder;
    QString reason;
    if (!document().Save(reason, unstorable)) {
        if (errorText)
            *errorText = writeError(TextName(), reason);
        return false;
    }
    // Only now is the autosave copy out of date; deleting it before the save succeeded could lose
    // the only record of the changes.
    if (!m_tsvName.isEmpty() && QFileInfo::exists(m_tsvName))
        QFile::remove(m_tsvName);
    m_textBuffer->SetModified(false);
    // A new or read-only document counts as an ordinary file from here on.
    m_status = tsOld;
    return true;
}

QList<char32_t> TMDIForm::UnstorableChars(int max) const
{
    return m_textBuffer->UnstorableChars(Encoding(), max);
}

// Returns true when the text can be saved, either as it is or because the user agreed to UTF-8 and
// the change has been made. False means that the save should not go on.
bool TMDIForm::AskStorableEncoding()
{
    constexpr int shown = 10;
    // Asks for one character more than is shown, so an eleventh reveals that the list goes on.
    const QList<char32_t> chars = UnstorableChars(shown + 1);
    if (chars.isEmpty())
        return true;
    const QString caption = _("Quelto") + (m_main ? m_main->ProgVers() : QString());
    const QString msg = formatS(_("The text of\r\n%s\r\nholds characters that %s cannot store:\r\n%s\r\n"
                                  "Save it as UTF-8 instead?"),
                                {TextName(), HtmlCharset::EncodingName(Encoding()), UnstorableCharsText(chars, shown)});
    if (MessageDialog(caption, TMsgText::Plain(msg), mtConfirmation, mbYes | mbCancel) != mrYes)
        return false;
    // Goes through ChangeEncoding(), so a charset tag in the text is rewritten too.
    ChangeEncoding(seUTF8);
    return true;
}

// Writes the changes to a copy beside the document and leaves the document modified. An unchanged
// document needs no copy and counts as success.
bool TMDIForm::SaveTextToTemp(QString *errorText)
{
    if (!m_textBuffer->Modified())
        return true;
    // A copy that an earlier run left (not yet offered, or left for later) is never written over.
    if (const QString base = CopyBase(); m_tsvName.isEmpty() || m_tsvBase != base) {
        // The name is kept for later autosaves and chosen anew only when the base changes, for
        // instance once a new document has been saved under a real name.
        m_tsvName = SaveRecovery::FreeCopyName(base);
        m_tsvBase = base;
        // A new document has no file of its own, so its type and encoding are noted along with the
        // copy.
        if (m_status == tsNew)
            SaveRecovery::NoteNewDocumentCopy({m_tsvName, int(m_fileType), Encoding()});
    }
    QString reason;
    bool unstorable = false;
    if (!document().WriteTo(m_tsvName, Encoding(), document().WritesBom(), reason, &unstorable)) {
        // Unstorable characters get a message of their own, because trying again does not help
        // while the encoding stays the same.
        if (errorText && unstorable)
            *errorText = formatS(_("Autosave skipped: %s holds characters that %s cannot store."),
                                 {windowTitle(), HtmlCharset::EncodingName(Encoding())});
        else if (errorText)
            *errorText = writeError(m_tsvName, reason);
        return false;
    }
    return true;
}

// Returns the copy's name, or an empty string on failure. An unchanged document returns m_tsvName
// as it stands, possibly empty. After a successful second try errorText still holds the first
// failure, so the name is what counts.
QString TMDIForm::WriteCopyForEnd(QString &errorText)
{
    if (!SaveTextToTemp(&errorText)) {
        // Every character counts more than the encoding of a copy nobody chose.
        QString reason;
        // Second try in UTF-8 with a BOM, which can hold characters that the document's encoding
        // cannot.
        if (m_tsvName.isEmpty() || !document().WriteTo(m_tsvName, seUTF8, true, reason)) {
            if (!m_tsvName.isEmpty() && !reason.isEmpty())
                errorText = writeError(m_tsvName, reason);
            return QString();
        }
    }
    return m_tsvName;
}

// Lets the window close without a question and with its copy left on disk: formClose() deletes
// only a copy it has a name for, and AskForSave() asks only about modified text.
void TMDIForm::KeepCopyAtClose()
{
    m_tsvName.clear();
    m_textBuffer->SetModified(false);
}

// Name from which the copy's name is made. A new document titled "*a.html" with the folder "/p/"
// gives "/p/a.html", as the title's first character is dropped.
QString TMDIForm::CopyBase() const
{
    return m_status == tsNew ? AddPathDelimiter(m_textPath) + windowTitle().mid(1) : TextName();
}

// Puts a copy's text into the window. The copy is read first, so a failure leaves the document
// untouched.
bool TMDIForm::RestoreCopy(const QString &copyName, QString &reason)
{
    QString text;
    if (!SaveRecovery::ReadCopy(copyName, Encoding(), text, reason))
        return false;
    // One block for the whole exchange, so a single undo brings back the text as it was before.
    m_textBuffer->BeginUndoBlock();
    m_textBuffer->ReplaceRange(0, m_textBuffer->TextLength(), text);
    m_textBuffer->EndUndoBlock();
    m_textBuffer->SetCaretXY({1, 1});
    // The window takes the copy over: later autosaves write to it, and a save or close deletes it.
    // Setting the base as well keeps SaveTextToTemp() from choosing a new name.
    m_tsvName = copyName;
    m_tsvBase = CopyBase();
    return true;
}

bool TMDIForm::SaveTemplate(const QString &fileName, QString *errorText)
{
    // The caret line goes only into the file: the document and its modified flag stay.
    QString text = m_textBuffer->Text();
    const QString eol = m_textBuffer->LineBreak();
    // The caret note has to stand on a line of its own, or takeCaretLine() would not find it when
    // the template is used.
    if (!text.isEmpty() && !text.endsWith(u'\n') && !text.endsWith(u'\r'))
        text += eol;
    const TBufferCoord c = m_textBuffer->CaretXY();
    text += TemplateCaret::Format(c.Line, c.Char) + eol;
    return writeText(fileName, textBytes(text), errorText);
}

// ---- new documents ---------------------------------------------------------

void TMDIForm::takeCaretLine(bool last)
{
    Q_UNUSED(last);
    const QString text = m_textBuffer->Text();
    // The spans and the plain lines share their indexes, so the line found below leads straight to
    // its place in the text.
    const QList<LineSpan> spans = splitLines(text);
    QStringList lines;
    lines.reserve(spans.size());
    for (const LineSpan &s : spans)
        lines.append(text.mid(s.start, s.textLength));
    int line = 1, chr = 1;
    const int idx = TemplateCaret::FindLast(lines, line, chr);
    // A template without a caret note keeps its text and caret.
    if (idx < 0)
        return;
    // length includes the line end, so the whole line disappears and no blank one is left.
    m_textBuffer->ReplaceRange(spans[idx].start, spans[idx].length, QString());
    m_textBuffer->SetCaretXY({chr, line});
}

// Picks the template for a new HTML document. The name returned may be empty or belong to no file;
// InitNewText() tests for both.
QString TMDIForm::templateFor(const QString &dir)
{
    const QString root = m_main ? m_main->HtmPath() : QString();
    const QString rootTemplate = root.isEmpty() ? QString()
                                                : AddPathDelimiter(root) + QStringLiteral("~template.html");
    // Without a folder there is nothing to choose from, so the template of the project's root is
    // taken without a question.
    if (dir.isEmpty())
        return rootTemplate;
    const QString chosen = Prompts().ChooseFolder(_("Select subdirectory of template for new document"), dir, root);
    // A cancelled choice gives no template, which sends InitNewText() to the program's
    // default.html.
    if (chosen.isEmpty())
        return {};
    const QString own = AddPathDelimiter(chosen) + QStringLiteral("~template.html");
    if (QFileInfo::exists(own))
        return own;
    const bool projectDefault = !rootTemplate.isEmpty() && QFileInfo::exists(rootTemplate);
    InfoDialog(TMsgText::Plain(_("No template found in:") + QStringLiteral("\r\n") + chosen + QStringLiteral("\r\n")
                               + (projectDefault ? _("Using project default template!")
                                                 : _("Using program default template!"))));
    return rootTemplate;
}

// Fills the window with the starting text of its file type and then marks it as new and
// unmodified. For HTML it tries the project's template, then default.html, and at last an empty
// text.
void TMDIForm::InitNewText(const QString &name, const QString &dir, TSynEncoding encoding)
{
    m_textPath = dir.isEmpty() ? (m_main ? m_main->HtmPath() : QString()) : dir;
    if (!m_textPath.isEmpty())
        m_textPath = AddPathDelimiter(m_textPath);
    const QString charset = HtmlCharset::CharsetName(encoding);
    const QString eol = QStringLiteral("\r\n");
    switch (m_fileType) {
    case ftHtml: {
        const QString tmpl = templateFor(dir);
        if (!tmpl.isEmpty() && QFileInfo::exists(tmpl) && loadText(tmpl, true)) {
            // The document belongs to the folder its template came from, which may be the
            // project's root and not the folder passed in.
            m_textPath = folderOf(tmpl);
            SetTimeStamp(0);
            takeCaretLine(true);
        } else {
            const QString def = PrgPath + QStringLiteral("default.html");
            if (QFileInfo::exists(def) && loadText(def, true)) {
                SetTimeStamp(0);
                QString text = m_textBuffer->Text();
                // default.html carries "%s" where the charset name belongs; "%S" is replaced as
                // well.
                text.replace(QStringLiteral("%s"), charset, Qt::CaseInsensitive);
                m_textBuffer->SetText(text);
                takeCaretLine(true);
            } else {
                m_textBuffer->SetText(QString());
            }
        }
        m_textBuffer->SetSelLength(0);
        break;
    }
    case ftCss:
        m_textBuffer->SetText(QStringLiteral("@charset \"") + charset + QStringLiteral("\";") + eol);
        m_textBuffer->SetCaretXY({1, 2});
        break;
    case ftPhp:
        m_textBuffer->SetText(QStringLiteral("<?php") + eol + eol + QStringLiteral("?>"));
        m_textBuffer->SetCaretXY({1, 2});
        break;
    case ftVbs:
        m_textBuffer->SetText(QStringLiteral("' Visual Basic Script") + eol);
        m_textBuffer->SetCaretXY({1, 2});
        break;
    case ftPerl:
        m_textBuffer->SetText(QStringLiteral("#!/bin/perl") + eol + QStringLiteral("require \"cgi-lib.pl\";") + eol);
        m_textBuffer->SetCaretXY({1, 2});
        break;
    default:
        m_textBuffer->SetText(QString());
        break;
    }
    // The starting text is no change by the user: it cannot be undone, and closing the untouched
    // window asks nothing.
    m_textBuffer->ClearUndo();
    m_textBuffer->SetModified(false);
    // A template load has set its own title and status, so these lines have to come after the
    // switch.
    m_status = tsNew;
    setWindowTitle(name);
    SetTextName(name);
    document().ForgetFile();
    m_textBuffer->SetHighlighterEnabled(m_hlEnabled && m_highlighter);
}

// ---- activation and updates ------------------------------------------------

void TMDIForm::formActivate()
{
    // Comes first, as it may load the file again, and the controls should show the result.
    UpdateText();
    m_tbOrg = m_textBuffer->mapToGlobal(QPoint(0, 0));
    enableSpelling();
    // UpdateControls() clears m_tagMark. When the click that activated the window came first, its
    // mark is put back, or that click would be lost.
    const TTagMark clicked = m_tagMark;
    UpdateControls();
    if (m_markBeforeActivation)
        m_tagMark = clicked;
    m_markBeforeActivation = false;
    m_textBuffer->setFocus();
}

void TMDIForm::enableSpelling()
{
    // Only where the checker looks: HTML and text documents.
    const bool on = m_docId > 0 && spellingDocument() && m_main && m_main->SpellChecker();
    for (int tag : {kTagNextMisspelling, kTagAddWord}) {
        if (QAction *a = ActionByTag(tag))
            a->setEnabled(on);
    }
}

void TMDIForm::Activate() { formActivate(); }

// Lends the panel with the main tool bar to the external panel while the document is active and
// takes it back afterwards. A window without an external panel only announces its activation.
void TMDIForm::SetActiveDocument(bool active)
{
    if (active)
        HtmlActions::DocumentActivated(*this);
    if (!m_externalPanel)
        return;
    if (active) {
        m_lokPanel->setParent(m_externalPanel);
        if (m_externalPanel->layout())
            m_externalPanel->layout()->addWidget(m_lokPanel);
        else
            m_lokPanel->setGeometry(m_externalPanel->rect());
        // setParent() hides a widget, so it has to be shown again.
        m_lokPanel->show();
        if (m_main)
            m_main->ShowStatus(false);
    } else if (m_lokPanel->parent() == m_externalPanel) {
        if (m_externalPanel->layout())
            m_externalPanel->layout()->removeWidget(m_lokPanel);
        m_lokPanel->hide();
        m_lokPanel->setParent(this);
        // Position 0 is the panel's place from the constructor; it stays hidden there until the
        // next activation.
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_lokPanel);
        m_lokPanel->hide();
    }
}

void TMDIForm::UpdateText()
{
    if (m_updating)
        return;
    // The question runs its own event loop, in which the window may be activated again; the flag
    // stops a second question.
    m_updating = true;
    // A window closing with the others, or one whose name is only a proposal, has nothing
    // to read again.
    if (m_winIndex >= 0 && m_status != tsNew && m_status != tsClose && OwnsFile() && QFileInfo::exists(TextName())
        && ChangedOnDisk()) {
        const TMsgText msg = TMsgText::Plain(
            formatS(_("The text file:\r\n%s\r\nwas changed by another application!\r\n"
                      "Reload this file?\r\nOwn changes not saved yet will be lossed!"),
                    {TextName()}));
        if (ConfirmDialog(msg, mbYes))
            ReLoadText();
    }
    m_updating = false;
}

// True means that saving may go on, at once if the file has not changed since it was read. Any
// answer other than yes gives false.
bool TMDIForm::AskOverwriteChangedFile()
{
    if (!ChangedOnDisk())
        return true;
    const QString caption = _("Quelto") + (m_main ? m_main->ProgVers() : QString());
    // A deleted file counts as changed too but gets its own wording, as there is nothing to
    // overwrite.
    const bool gone = !FileStateOf(TextName()).Exists;
    const QString fmt = gone ? _("The text file:\r\n%s\r\nno longer exists!\r\nSave it again?")
                             : _("The text file:\r\n%s\r\nwas changed by another application since it was read!\r\n"
                                 "Overwrite it with this text?");
    return MessageDialogAt(caption, MsgFormat(fmt, TextName()), mtConfirmation, mbYes | mbNo, mbNo,
                           MainFormCenterPos, 0)
        == mrYes;
}

// Brings paste, the tool bar check box and the encoding marks in line with the clipboard, the main
// window and the document. It also clears the tag mark, which formActivate() saves beforehand when
// needed.
void TMDIForm::UpdateControls()
{
    const QMimeData *md = QApplication::clipboard()->mimeData();
    if (QAction *paste = findChild<QAction *>(QStringLiteral("actPaste")))
        paste->setEnabled(md && md->hasText());
    if (QAction *jsArgument = ActionByTag(4806))
        jsArgument->setEnabled(md && md->hasText());
    if (m_main)
        m_cbDynTB->setChecked(m_main->DynTB());
    for (QAction *a : m_encodingGroup->actions())
        a->setChecked(a->data().toInt() == int(Encoding()));
    m_tagMark.TagType = ttNone;
}

// Passes editor changes on to the main window: insert mode and modified state at once, pure caret
// moves bundled and delayed.
void TMDIForm::statusChanged(int changes)
{
    if (!m_main || !(changes & (scCaretX | scCaretY | scInsertMode | scModified)))
        return;
    if (changes & (scInsertMode | scModified)) {
        // the commands that depend on it (Save ...) follow at once
        m_statusPending = false;
        m_main->ShowStatus(changes & scModified);
        return;
    }
    // A caret move is reported from inside the editor's paint: the status bar follows that
    // paint, so that a key's own repaint does not wait for it.
    m_statusPending = true;
    // Three caret moves before the event loop runs again cause one report, since the first has
    // already queued it.
    if (m_statusQueued)
        return;
    m_statusQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_statusQueued = false;
            // An immediate report in the meantime has cleared m_statusPending, so the queued call
            // then does nothing. With this as its context, Qt drops the call if the window is
            // gone.
            if (std::exchange(m_statusPending, false) && m_main)
                m_main->ShowStatus(false);
        },
        Qt::QueuedConnection);
}

// Name for display, without the project's root. With the root "/p/", "/p/a/b.html" becomes
// "a/b.html", cut to 255 characters at most. A name that does not contain the root is returned
// whole.
QString TMDIForm::GetTextName() const
{
    const QString root = m_main ? m_main->HtmPath() : QString();
    const QString name = TextName();
    const int i = root.isEmpty() ? -1 : int(name.indexOf(root, 0, Qt::CaseInsensitive));
    if (i >= 0)
        return name.mid(i + root.size(), 255);
    return name;
}

// Takes the line first, while the editor's coordinate has the column first.
void TMDIForm::GotoPos(int line, int chr) { m_textBuffer->SetCaretXY({chr, line}); }
void TMDIForm::GotoBeginOfLine() { m_textBuffer->ExecuteCommand(ecLineStart); }
void TMDIForm::GotoEndOfLine() { m_textBuffer->ExecuteCommand(ecLineEnd); }
void TMDIForm::InsertNewLine() { m_textBuffer->ExecuteCommand(ecLineBreak); }

// ---- closing ---------------------------------------------------------------

bool TMDIForm::AskForSave()
{
    // True means that the window may close: nothing was changed, the save succeeded, or the user
    // gave the changes up.
    if (!m_textBuffer->Modified())
        return true;
    const QString caption = _("Quelto") + (m_main ? m_main->ProgVers() : QString());
    const TModalResult r = MessageDialog(caption, TMsgText::Plain(formatS(_("Save %s?"), {windowTitle()})),
                                         mtConfirmation, mbYes | mbNo | mbCancel);
    // An answer the coming end gave keeps the window: the end keeps its changes.
    if (r == mrCancel || r == mrNone || ProgramEnding())
        return false;
    if (r == mrYes) {
        // Only a save that happened lets the window close.
        if (!m_main || !m_main->SaveTextFromMDI(this, false, true, false))
            return false;
    }
    // After a no the changes are given up, and a later close does not ask about them again.
    m_textBuffer->SetModified(false);
    return true;
}

// Runs once the question of saving is settled, so the autosave copy is no longer needed. A copy
// that should survive has had its name cleared by KeepCopyAtClose().
void TMDIForm::formClose()
{
    if (!m_tsvName.isEmpty() && QFileInfo::exists(m_tsvName))
        QFile::remove(m_tsvName);
    // The main window gets the status as it was, so the reset has to come after this call.
    if (m_main)
        m_main->CloseMDI(m_winIndex, m_docId, TextName(), m_status);
    m_status = tsNew;
    m_closed = true;
}

void TMDIForm::closeEvent(QCloseEvent *event)
{
    // A window that has been closed already accepts further close events without asking or
    // reporting again.
    if (m_closed) {
        event->accept();
        return;
    }
    if (!AskForSave()) {
        event->ignore();
        return;
    }
    formClose();
    event->accept();
}

// Applies changed options to the open windows of one file type; null entries and windows of other
// types are passed over.
void ApplyFileTypeOptions(const QList<TMDIForm *> &windows, TFileTypes type,
                          const TSynCustomHighlighter *highlighter, const TSynEditProperties &props,
                          const TSynGutterProperties &gutter)
{
    for (TMDIForm *w : windows) {
        if (!w || w->FileType() != type)
            continue;
        w->SetProperties(highlighter, props, gutter);
        // SetProperties() does not set the font, so it is handed over separately.
        w->SetNewFont(props.Font);
    }
}
