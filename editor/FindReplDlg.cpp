/*
 * Runs the find and replace dialog and the question asked before each replacement. The dialog does
 * no searching: its check boxes and radio buttons write into one option word, m_options, and the
 * buttons adjust that word and then call OnFind or OnReplace, whose receiver can read the texts
 * and options back. Execute must set the mode before the buttons make sense, since searchClicked
 * and repeatClicked branch on m_replace. The histories live in the two combo boxes and travel to
 * and from the settings file together with the position and the keep-open flag.
 */
#include "editor/FindReplDlg.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/IniFileUtils.h"
#include "foundation/SettingsHub.h"
#include "foundation/WinUtils.h"
#include "platform/SynEdit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

namespace FindReplHistory {

// A repeated text is not moved to the front: with "b", "a" in the list, adding "A" changes
// nothing. addHistory relies on this to see that its combo box needs no refill.
void Add(QStringList &list, const QString &text)
{
    for (const QString &s : list)
        if (s.compare(text, Qt::CaseInsensitive) == 0)
            return;
    // Room is made before the insert, so a full list of 20 drops its oldest entry to 19 and ends
    // at 20 again. The loop also brings a list that is already too long back to the limit.
    while (list.size() >= MaxEntries)
        list.removeLast();
    list.prepend(text);
}

// Only a carriage return cuts and trims an entry. A text without one is returned unchanged, outer
// spaces included.
QString StoredEntry(const QString &entry)
{
    const int cr = entry.indexOf(QLatin1Char('\r'));
    return cr < 0 ? entry : entry.left(cr).trimmed();
}

} // namespace FindReplHistory

namespace {
// The tables in SaveToIni and LoadFromIni hold references to these section names, so they must
// outlive those calls, which namespace scope ensures.
const QString kFind = QStringLiteral("Find");
const QString kReplace = QStringLiteral("Replace");
const QString kPos = QStringLiteral("FindReplaceDialog");

// Gives the drop-down entries only; text typed into the edit line is not among them until
// addHistory puts it there.
QStringList items(const QComboBox *c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

// Both buttons share the group box as parent, which makes them exclude each other but not the
// buttons of other groups. The first is the default choice, and both pointers are handed back
// through the reference parameters into the dialog's members.
QGroupBox *radioGroup(QWidget *parent, const QString &title, QRadioButton *&first, QRadioButton *&second,
                      const QString &t1, const QString &t2)
{
    auto *g = new QGroupBox(title, parent);
    auto *l = new QVBoxLayout(g);
    first = new QRadioButton(t1, g);
    second = new QRadioButton(t2, g);
    first->setChecked(true);
    l->addWidget(first);
    l->addWidget(second);
    return g;
}
} // namespace

TFindReplDialog::TFindReplDialog(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FindReplDialog"));
    setModal(false);
    auto *v = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto *searchLabel = new QLabel(QStringLiteral("Search for:"), this);
    cbxSearch = new QComboBox(this);
    cbxSearch->setObjectName(QStringLiteral("cbxSearch"));
    cbxSearch->setEditable(true);
    // With NoInsert, pressing Enter adds nothing to the list by itself, so addHistory alone
    // decides on order, duplicates and length during use. The same holds for the replace box.
    cbxSearch->setInsertPolicy(QComboBox::NoInsert);
    cbxSearch->setMinimumWidth(300);
    searchLabel->setBuddy(cbxSearch);
    grid->addWidget(searchLabel, 0, 0);
    grid->addWidget(cbxSearch, 0, 1);
    v->addLayout(grid);

    pnlReplace = new QWidget(this);
    pnlReplace->setObjectName(QStringLiteral("pnlReplace"));
    auto *rg = new QGridLayout(pnlReplace);
    rg->setContentsMargins(0, 0, 0, 0);
    auto *replLabel = new QLabel(QStringLiteral("Replace by:"), pnlReplace);
    cbxReplace = new QComboBox(pnlReplace);
    cbxReplace->setObjectName(QStringLiteral("cbxReplace"));
    cbxReplace->setEditable(true);
    cbxReplace->setInsertPolicy(QComboBox::NoInsert);
    replLabel->setBuddy(cbxReplace);
    cbConfirm = new QCheckBox(QStringLiteral("With confirmation"), pnlReplace);
    rg->addWidget(replLabel, 0, 0);
    rg->addWidget(cbxReplace, 0, 1);
    rg->addWidget(cbConfirm, 1, 1);
    v->addWidget(pnlReplace);

    auto *opts = new QHBoxLayout;
    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    auto *ol = new QVBoxLayout(options);
    cbCase = new QCheckBox(QStringLiteral("Case sensitive"), options);
    cbWord = new QCheckBox(QStringLiteral("Whole words"), options);
    ol->addWidget(cbCase);
    ol->addWidget(cbWord);
    opts->addWidget(options);
    opts->addWidget(radioGroup(this, QStringLiteral("Start "), rbFromCursor, rbFromBeginning,
                               QStringLiteral("from cursor"), QStringLiteral("from beginning")));
    opts->addWidget(radioGroup(this, QStringLiteral("Direction"), rbForward, rbBackward, QStringLiteral("Forward"),
                               QStringLiteral("Backward")));
    opts->addWidget(radioGroup(this, QStringLiteral("Range"), rbWholeText, rbSelectedText,
                               QStringLiteral("Whole text"), QStringLiteral("Selected text")));
    v->addLayout(opts);

    auto *buttons = new QHBoxLayout;
    cbAutoclose = new QCheckBox(QStringLiteral("Keep this window opened"), this);
    btnSearch = new QPushButton(QStringLiteral("&Search"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setDefault(true);
    btnRepeat = new QPushButton(QStringLiteral("&Continue"), this);
    btnRepeat->setObjectName(QStringLiteral("btnRepeat"));
    btnReplAll = new QPushButton(QStringLiteral("Replace &all"), this);
    btnReplAll->setObjectName(QStringLiteral("btnReplAll"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(cbAutoclose);
    buttons->addStretch();
    for (QPushButton *b : {btnSearch, btnRepeat, btnReplAll, btnClose}) {
        // A focused auto-default button would take over the Enter key. With it off, Enter stays
        // with the search button, the default one.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    btnSearch->setDefault(true);
    v->addLayout(buttons);

    // Each row ties a control to the bit that is set while it is checked. The opposite radio
    // buttons need no row: choosing "Forward" unchecks "Backward", whose toggled signal then
    // clears its bit.
    const struct { QAbstractButton *w; int bit; } bits[] = {
        {cbConfirm, ssoPrompt}, {cbCase, ssoMatchCase}, {cbWord, ssoWholeWord},
        {rbSelectedText, ssoSelectedOnly}, {rbBackward, ssoBackwards}, {rbFromBeginning, ssoEntireScope},
    };
    for (const auto &b : bits) {
        const int bit = b.bit;
        QAbstractButton *w = b.w;
        connect(w, &QAbstractButton::toggled, this, [this, w, bit] { setBit(bit, w->isChecked()); });
    }
    // Uses clicked, not toggled, so that only the user's own choice hides Continue; setting the
    // button from optionsToControls leaves it as it is.
    connect(rbFromCursor, &QRadioButton::clicked, this, [this] { btnRepeat->hide(); });
    connect(cbxSearch, &QComboBox::editTextChanged, this, [this] { updateButtons(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { searchClicked(); });
    connect(btnRepeat, &QPushButton::clicked, this, [this] { repeatClicked(); });
    connect(btnReplAll, &QPushButton::clicked, this, [this] { replaceAllClicked(); });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        setBit(ssoReplaceAll, false);
        close();
    });

    // Translation comes after all captions are set, and the options come after the connections, so
    // controls and m_options agree from the start: confirmation on, everything else off.
    GnuGetText::TranslateComponent(this, QStringLiteral("dialogs"));
    SetOptions(ssoPrompt);
    updateButtons();
}

// True once the dialog was opened, a loaded file had one of its sections, or a history has
// entries. Otherwise SaveToIni returns before it erases anything in the settings.
bool TFindReplDialog::worthStoring() const
{
    return m_keep || cbxSearch->count() > 0 || cbxReplace->count() > 0;
}

TFindReplDialog::~TFindReplDialog() = default;

void TFindReplDialog::SaveToIni(TUnicodeIniFile &ini) const
{
    if (!worthStoring())
        return;
    const struct { const QString &section; const QComboBox *combo; } lists[] = {
        {kFind, cbxSearch}, {kReplace, cbxReplace}};
    for (const auto &l : lists) {
        // The whole section goes first, or a list that became shorter would leave old TextN keys
        // behind, and the next load would bring them back.
        ini.EraseSection(l.section);
        const QStringList entries = items(l.combo);
        for (int i = 0; i < entries.size(); ++i)
            ini.WriteString(l.section, QStringLiteral("Text%1").arg(i), FindReplHistory::StoredEntry(entries[i]));
    }
    ini.WriteInteger(kPos, QStringLiteral("Left"), x());
    ini.WriteInteger(kPos, QStringLiteral("Top"), y());
    // Despite the key's name, true means that the window stays open after a search, as the check
    // box says.
    ini.WriteBool(kPos, QStringLiteral("AutoClose"), cbAutoclose->isChecked());
}

// May be called repeatedly: the save request is connected on the first call only, so one save
// never writes the sections twice. The connection ends with the dialog.
void TFindReplDialog::LoadFromIni(const QString &iniName)
{
    // Loaded from the settings: its sections go back with every save of them.
    if (!std::exchange(m_answersSettings, true))
        connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, this,
                [this](TUnicodeIniFile &settings) { SaveToIni(settings); });
    const auto ini = TUnicodeIniFile::CreateForRead(iniName);
    m_keep = m_keep || ini->SectionExists(kFind) || ini->SectionExists(kReplace) || ini->SectionExists(kPos);
    const struct { const QString &section; QComboBox *combo; } lists[] = {{kFind, cbxSearch}, {kReplace, cbxReplace}};
    for (const auto &l : lists) {
        if (!ini->SectionExists(l.section))
            continue;
        // Clearing the box and adding its first item both change the edit line, so the text being
        // typed is put aside here and restored after the list is filled.
        const QString text = l.combo->currentText();
        l.combo->clear();
        // All 20 slots are tried and empty ones skipped, so a gap does not end the list: Text0 and
        // Text2 without Text1 give two entries.
        for (int i = 0; i < FindReplHistory::MaxEntries; ++i) {
            const QString s = ini->ReadString(l.section, QStringLiteral("Text%1").arg(i), QString());
            if (!s.isEmpty())
                l.combo->addItem(s);
        }
        l.combo->setEditText(text);
    }
    // The current position serves as the default, so a file without these keys does not move the
    // dialog. A stored Left also marks it as placed, which keeps Execute from centring it.
    move(ini->ReadInteger(kPos, QStringLiteral("Left"), x()), ini->ReadInteger(kPos, QStringLiteral("Top"), y()));
    m_placed = m_placed || ini->ValueExists(kPos, QStringLiteral("Left"));
    cbAutoclose->setChecked(ini->ReadBool(kPos, QStringLiteral("AutoClose"), false));
}

QString TFindReplDialog::FindText() const { return cbxSearch->currentText(); }

// Changes the edit line only; the text joins the history when a button uses it.
void TFindReplDialog::SetFindText(const QString &text)
{
    cbxSearch->setEditText(text);
    updateButtons();
}

QString TFindReplDialog::ReplaceText() const { return cbxReplace->currentText(); }
void TFindReplDialog::SetReplaceText(const QString &text) { cbxReplace->setEditText(text); }

void TFindReplDialog::SetOptions(int options)
{
    m_options = options;
    optionsToControls();
}

void TFindReplDialog::setBit(int bit, bool on)
{
    if (on)
        m_options |= bit;
    else
        m_options &= ~bit;
}

// Works from a copy, because each setChecked may fire a toggled signal that changes m_options
// while the remaining controls are still to be set.
void TFindReplDialog::optionsToControls()
{
    const int o = m_options;
    cbConfirm->setChecked(o & ssoPrompt);
    cbCase->setChecked(o & ssoMatchCase);
    cbWord->setChecked(o & ssoWholeWord);
    (o & ssoSelectedOnly ? rbSelectedText : rbWholeText)->setChecked(true);
    (o & ssoBackwards ? rbBackward : rbForward)->setChecked(true);
    (o & ssoEntireScope ? rbFromBeginning : rbFromCursor)->setChecked(true);
    m_options = o; // the toggles above write bits back; keep the ones that have no control
}

void TFindReplDialog::updateButtons()
{
    const bool on = !cbxSearch->currentText().isEmpty();
    for (QPushButton *b : {btnSearch, btnRepeat, btnReplAll})
        b->setEnabled(on);
}

// Puts the current text at the front of the box's history. Signals are blocked during the refill,
// since clearing the box empties the edit line for a moment and updateButtons would react to it.
void TFindReplDialog::addHistory(QComboBox *combo)
{
    const QString text = combo->currentText();
    if (text.isEmpty())
        return;
    QStringList list = items(combo);
    FindReplHistory::Add(list, text);
    if (list == items(combo))
        return;
    combo->blockSignals(true);
    combo->clear();
    combo->addItems(list);
    combo->setEditText(text);
    combo->blockSignals(false);
}

// Opens the dialog or switches the mode of one already open, which then keeps its place. The
// result is true in every case and says nothing about a match. Options carry over from the last
// use, apart from the two replace bits set here.
bool TFindReplDialog::Execute(bool replace)
{
    m_replace = replace;
    m_keep = true;
    setWindowTitle(replace ? GnuGetText::dgettext(QStringLiteral("dialogs"), "Replace text")
                           : GnuGetText::dgettext(QStringLiteral("dialogs"), "Search for text"));
    pnlReplace->setVisible(replace);
    btnReplAll->setVisible(replace);
    // In search mode Continue stays hidden until a search from the beginning has run;
    // searchClicked shows it then.
    btnRepeat->setVisible(replace);
    btnSearch->setText(replace ? GnuGetText::dgettext(QStringLiteral("dialogs"), "&Replace")
                               : GnuGetText::dgettext(QStringLiteral("dialogs"), "&Search"));
    setBit(ssoReplace, replace);
    setBit(ssoReplaceAll, false);
    m_repeat = false;
    updateButtons();
    // The size must be settled after panels and buttons are shown or hidden, because the centring
    // below uses width and height. Over a 1000 x 800 window at (100, 100), whose centre is (599,
    // 499), a 400 x 200 dialog moves to (399, 399).
    adjustSize();
    if (!isVisible()) {
        // Never placed: over the window it searches, not at the screen's corner.
        if (!m_placed) {
            if (QWidget *over = QApplication::activeWindow() ? QApplication::activeWindow() : MainForm())
                move(over->geometry().center() - QPoint(width() / 2, height() / 2));
            m_placed = true;
        }
        show();
        FitFormToWorkArea(this);
    }
    // Typing goes into the search text, Escape closes.
    raise();
    activateWindow();
    cbxSearch->setFocus();
    if (QLineEdit *edit = cbxSearch->lineEdit())
        edit->selectAll();
    return true;
}

void TFindReplDialog::closeUnlessKept()
{
    cbxSearch->setFocus();
    if (!cbAutoclose->isChecked())
        close();
}

// Runs the search, or in replace mode a single replacement, with the options as they stand. The
// start choice is read first, since the entire-scope bit is cleared again at the end.
void TFindReplDialog::searchClicked()
{
    setBit(ssoReplaceAll, false);
    addHistory(cbxSearch);
    const bool fromStart = rbFromBeginning->isChecked();
    if (m_replace) {
        addHistory(cbxReplace);
        setBit(ssoReplace, true);
        // After Continue has searched in replace mode, this one replacement runs with the
        // direction reversed. The second flip restores the user's choice, so the radio buttons and
        // the bit agree again.
        if (m_repeat) {
            m_options ^= ssoBackwards;
            if (OnReplace)
                OnReplace();
            m_options ^= ssoBackwards;
        } else if (OnReplace) {
            OnReplace();
        }
    } else {
        if (fromStart)
            setBit(ssoEntireScope, true);
        if (OnFind)
            OnFind();
        if (fromStart)
            btnRepeat->show();
    }
    // Only the bit is cleared, the radio button stays checked. Continue therefore goes on without
    // the entire-scope bit, while the next Search in search mode sets it again from the button.
    if (fromStart)
        setBit(ssoEntireScope, false);
    m_repeat = false;
    closeUnlessKept();
}

// In replace mode this only looks for the next match: the replace bits are taken out, OnFind runs,
// and m_repeat tells the next click on Replace about it. The dialog stays open here, whatever the
// keep-open box says.
void TFindReplDialog::repeatClicked()
{
    if (m_replace) {
        addHistory(cbxSearch);
        setBit(ssoReplace, false);
        setBit(ssoReplaceAll, false);
        if (OnFind)
            OnFind();
        m_repeat = true;
    } else if (OnFind) {
        OnFind();
    }
    cbxSearch->setFocus();
}

// The replace-all bit stays set afterwards; a Search click, Continue in replace mode, the Close
// button and Execute each clear it.
void TFindReplDialog::replaceAllClicked()
{
    addHistory(cbxSearch);
    addHistory(cbxReplace);
    setBit(ssoReplace, true);
    setBit(ssoReplaceAll, true);
    m_repeat = false;
    if (OnReplace)
        OnReplace();
    closeUnlessKept();
}

TConfirmReplDialog::TConfirmReplDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmReplDialog"));
    setWindowTitle(QStringLiteral("Confirm replacement"));
    auto *v = new QVBoxLayout(this);
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("lblPrompt"));
    v->addWidget(m_prompt);
    auto *h = new QHBoxLayout;
    const struct { const char *text; const char *name; int result; } buttons[] = {
        {"&Yes", "btnYes", raReplace}, {"&No", "btnNo", raSkip}, {"&All", "btnAll", raReplaceAll},
        {"Cancel", "btnCancel", raCancel}};
    for (const auto &b : buttons) {
        auto *p = new QPushButton(QString::fromUtf8(b.text), this);
        p->setObjectName(QString::fromLatin1(b.name));
        // The result code is captured by value, because the button table is gone when a click
        // arrives. Each button ends the dialog through accept, so the answer lies in m_result and
        // not in the dialog code.
        const int r = b.result;
        connect(p, &QPushButton::clicked, this, [this, r] {
            m_result = r;
            accept();
        });
        h->addWidget(p);
    }
    v->addLayout(h);
    // The window follows the size of its prompt and cannot be resized by hand.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    GnuGetText::TranslateComponent(this, QStringLiteral("dialogs"));
}

int TConfirmReplDialog::Execute(QPoint pos, const QString &prompt)
{
    m_prompt->setText(prompt);
    move(pos);
    // Set before the dialog runs, so Escape or closing the window, which pass none of the button
    // handlers, count as cancel.
    m_result = raCancel;
    exec();
    return m_result;
}

TFindReplDialog *FindReplDialog()
{
    // The guarded pointer becomes null when the main window deletes the dialog, so a later call
    // makes a new one instead of returning a dead pointer.
    static QPointer<TFindReplDialog> dialog;
    if (!dialog) {
        // a window of the main window: it ends with it, and the program with the main window
        dialog = new TFindReplDialog(MainForm());
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog.data(), &QObject::deleteLater);
    }
    return dialog;
}
