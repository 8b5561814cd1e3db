/*
 * Shows a modal dialog that asks which project files to publish and with which options, and hands
 * the choice back to the caller as a bit mask plus folder, folder history and filter. Execute
 * fills the widgets from its in/out arguments, runs the dialog and reads the widgets back only
 * after Start. In between, the click handlers switch the dependent fields on and off, and accept
 * can refuse to close while the chosen folder does not exist. The project folder stored by Execute
 * is the base of all relative paths here, and the folder that accept checks is the one Execute
 * returns. LoadFromIni has to run before Execute if the filter history is to be loaded and saved.
 */
#include "publishing/TransferDlg.h"

#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/MsgDialogs.h"
#include "foundation/PathUtils.h"
#include "foundation/SettingsHub.h"
#include "foundation/StringUtils.h"
#include "foundation/dialogs/DlgPlacement.h"
#include "foundation/dialogs/HListBox.h"
#include "foundation/dialogs/UserPrompts.h"
#include "publishing/TransferStat.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString filterSection = QStringLiteral("TransferFilter");
// Serves both as the preset mask and as the value the typed mask is compared with, so a box
// showing "*.*" counts as unfiltered.
const QString allFiles = QStringLiteral("*.*");
// Width the destination and folder labels shorten their paths to.
constexpr int pathLabelWidth = 300;

// The platform's comma text: items split at commas and at blanks outside double quotes;
// "\"my images\",css" -> {"my images", "css"}.
QStringList commaItems(const QString &text)
{
    // Empty items are dropped: "a,,b" gives {"a", "b"}. A missing closing quote lets the item run
    // to the end of the text. Every pass moves i past a quote, a character or a comma, so the loop
    // ends for any input.
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto skipBlanks = [&] {
        while (i < n && text[i] <= QLatin1Char(' '))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    // A doubled quote inside a quoted item stands for one quote character, so the
                    // index jumps over both and the item goes on; a single quote closes it.
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            // A quote that is not the first character of an item is kept as an ordinary character
            // here.
            while (i < n && text[i] > QLatin1Char(' ') && text[i] != QLatin1Char(','))
                item += text[i++];
        }
        if (!item.isEmpty())
            items << item;
        skipBlanks();
        if (i < n && text[i] == QLatin1Char(',')) {
            ++i;
            skipBlanks();
        }
    }
    return items;
}

// The inverse: items with blanks, commas or quotes are quoted.
QString commaText(const QStringList &items)
{
    QStringList parts;
    for (const QString &item : items) {
        // An empty item is written as "" so that it still shows in the text, although commaItems
        // skips it when reading.
        bool quote = item.isEmpty();
        for (const QChar c : item)
            quote = quote || c <= QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('"');
        // replace works in place, so it runs on a copy of the item. An item say "hi" becomes "say
        // ""hi""", which commaItems turns back into the same text.
        parts << (quote ? QLatin1Char('"') + QString(item).replace(QLatin1String("\""), QLatin1String("\"\""))
                              + QLatin1Char('"')
                        : item);
    }
    return parts.join(QLatin1Char(','));
}

} // namespace

// Builds the widgets and wires them up; the values come later from Execute. Every widget gets the
// dialog or the group box as parent, so Qt deletes them with the dialog.
TTransferDialog::TTransferDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TransferDialog"));
    setWindowTitle(QStringLiteral("File transfer"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    QFont bold = font();
    bold.setBold(true);
    m_lblHostname = new QLabel(QStringLiteral("Server:"), this);
    m_lblHostname->setObjectName(QStringLiteral("lblHostname"));
    m_lblHostname->setFont(bold);
    m_lblHost = new QLabel(this);
    m_lblHost->setObjectName(QStringLiteral("lblHost"));
    m_lblVerz = new QLabel(QStringLiteral("Dir.:"), this);
    m_lblVerz->setObjectName(QStringLiteral("lblVerz"));
    m_lblVerz->setFont(bold);
    m_lblDest = new QLabel(this);
    m_lblDest->setObjectName(QStringLiteral("lblDest"));
    auto *destLayout = new QGridLayout;
    destLayout->addWidget(m_lblHostname, 0, 0);
    destLayout->addWidget(m_lblHost, 0, 1);
    destLayout->addWidget(m_lblVerz, 1, 0);
    destLayout->addWidget(m_lblDest, 1, 1);
    destLayout->setColumnStretch(1, 1);

    auto *group = new QGroupBox(QStringLiteral("File selection"), this);
    // The five radio buttons share the group box as parent, which makes them mutually exclusive
    // without a button group.
    m_rbTransferMode0 = new QRadioButton(QStringLiteral("Only current file:"), group);
    m_rbTransferMode0->setObjectName(QStringLiteral("rbTransferMode0"));
    m_rbTransferMode0->setChecked(true);
    m_lblFile = new QLabel(group);
    m_lblFile->setObjectName(QStringLiteral("lblFile"));
    m_rbTransferMode1 = new QRadioButton(QStringLiteral("All project files in current directory:"), group);
    m_rbTransferMode1->setObjectName(QStringLiteral("rbTransferMode1"));
    m_lblDir = new QLabel(group);
    m_lblDir->setObjectName(QStringLiteral("lblDir"));
    m_rbTransferMode2 = new QRadioButton(QStringLiteral("All project files"), group);
    m_rbTransferMode2->setObjectName(QStringLiteral("rbTransferMode2"));
    m_rbTransferMode4 = new QRadioButton(QStringLiteral("All changed files"), group);
    m_rbTransferMode4->setObjectName(QStringLiteral("rbTransferMode4"));
    m_rbTransferMode3 = new QRadioButton(QStringLiteral("All files in"), group);
    m_rbTransferMode3->setObjectName(QStringLiteral("rbTransferMode3"));
    m_edPath = new THistoryCombo(group);
    m_edPath->setObjectName(QStringLiteral("edPath"));
    m_edPath->SetAutoUpdate(false);
    m_edPath->setMinimumWidth(220);
    m_btnPath = new QToolButton(group);
    m_btnPath->setObjectName(QStringLiteral("btnPath"));
    m_btnPath->setText(QStringLiteral("..."));
    m_btnPath->setToolTip(QStringLiteral("Select directory"));
    m_cbSubDir = new QCheckBox(QStringLiteral("Include subdirectories"), group);
    m_cbSubDir->setObjectName(QStringLiteral("cbSubDir"));
    m_lblFilter = new QLabel(QStringLiteral("Filter:"), group);
    m_lblFilter->setObjectName(QStringLiteral("lblFilter"));
    m_edFilter = new THistoryCombo(group);
    m_edFilter->setObjectName(QStringLiteral("edFilter"));
    m_edFilter->SetAutoUpdate(false);
    m_edFilter->SetEraseSection(true);
    m_edFilter->SetMaxItems(m_edFilter->maxVisibleItems());
    m_edFilter->AddItem(allFiles);
    m_lblFilter->setBuddy(m_edFilter);

    auto *groupLayout = new QGridLayout(group);
    groupLayout->addWidget(m_rbTransferMode0, 0, 0);
    groupLayout->addWidget(m_lblFile, 0, 1, 1, 2);
    groupLayout->addWidget(m_rbTransferMode1, 1, 0);
    groupLayout->addWidget(m_lblDir, 1, 1, 1, 2);
    groupLayout->addWidget(m_rbTransferMode2, 2, 0);
    groupLayout->addWidget(m_rbTransferMode4, 3, 0);
    groupLayout->addWidget(m_rbTransferMode3, 4, 0);
    groupLayout->addWidget(m_edPath, 4, 1);
    groupLayout->addWidget(m_btnPath, 4, 2);
    groupLayout->addWidget(m_cbSubDir, 5, 0);
    auto *filterLayout = new QHBoxLayout;
    filterLayout->addWidget(m_lblFilter);
    filterLayout->addWidget(m_edFilter, 1);
    groupLayout->addLayout(filterLayout, 5, 1, 1, 2);
    groupLayout->setColumnStretch(1, 1);

    m_cbSync = new QCheckBox(QStringLiteral("Synchronize remote files"), this);
    m_cbSync->setObjectName(QStringLiteral("cbSync"));
    m_cbOverwrite = new QCheckBox(QStringLiteral("Overwrite all"), this);
    m_cbOverwrite->setObjectName(QStringLiteral("cbOverwrite"));

    auto *buttons = new QDialogButtonBox(this);
    m_okBtn = buttons->addButton(QStringLiteral("Start"), QDialogButtonBox::AcceptRole);
    m_okBtn->setObjectName(QStringLiteral("OkBtn"));
    m_okBtn->setDefault(true);
    m_cancelButton = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    // accept is virtual, so Start reaches the override in this class and its folder check, even
    // though the connection names QDialog::accept.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(destLayout);
    layout->addWidget(group);
    layout->addWidget(m_cbSync);
    layout->addWidget(m_cbOverwrite);
    layout->addWidget(buttons);
    // Ties the dialog to its size hint: the user cannot resize it, and it follows when labels
    // change or are hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // clicked fires on user action but not on setChecked. Code that selects a button itself must
    // therefore also set the dependent fields, as showTransferMode and onFolderButton do.
    connect(m_rbTransferMode0, &QRadioButton::clicked, this, &TTransferDialog::onCurrentFile);
    connect(m_rbTransferMode1, &QRadioButton::clicked, this, &TTransferDialog::onProjectScope);
    connect(m_rbTransferMode2, &QRadioButton::clicked, this, &TTransferDialog::onProjectScope);
    connect(m_rbTransferMode4, &QRadioButton::clicked, this, &TTransferDialog::onProjectScope);
    connect(m_rbTransferMode3, &QRadioButton::clicked, this, &TTransferDialog::onFolderScope);
    connect(m_btnPath, &QToolButton::clicked, this, &TTransferDialog::onFolderButton);

    // Comes last because the captions have to exist before they can be translated.
    GnuGetText::TranslateComponent(this);
}

TTransferDialog::~TTransferDialog() = default;

void TTransferDialog::LoadFromIni(const QString &iniName)
{
    // Without a name m_iniName stays empty, and Execute then skips saving the settings.
    if (iniName.isEmpty())
        return;
    m_iniName = iniName;
    // The box writes its history back to the section with every save of the settings.
    m_edFilter->LoadFromIni(iniName, filterSection);
    // If a history was loaded but nothing is shown, its first entry becomes the preset. Execute
    // replaces it when the caller passes a filter.
    if (m_edFilter->count() > 0 && m_edFilter->currentText().isEmpty())
        m_edFilter->SetText(m_edFilter->itemText(0));
}

// Returns an empty string for the project folder itself. With the project in "/site/",
// "/site/img/" gives "img" and "/other" gives "../other". m_prPath must be set first and ends in a
// delimiter, which is why the folder gets one before the comparison.
QString TTransferDialog::relativeFolder(const QString &folder) const
{
    if (AddPathDelimiter(QDir::cleanPath(folder)) == m_prPath)
        return QString();
    // Climbs out of the project folder with ".." where it must.
    return QDir(m_prPath).relativeFilePath(QDir::cleanPath(folder));
}

bool TTransferDialog::Execute(const QString &dest, const QString &prPath, QPoint pos,
                              int &transferMode, QString &directory, QString &subDirs,
                              QString &filter)
{
    // Must precede the relativeFolder call below, which measures against this path.
    m_prPath = AddPathDelimiter(prPath);
    m_edPath->AssignList(commaItems(subDirs));

    // Without an active document there is no current file to offer, so the preset is replaced by
    // tmChanged. That also drops the caller's flags, and the three option boxes start unticked.
    if (directory.isEmpty()) {
        m_fPath = m_prPath;
        transferMode = tmChanged;
        m_lblFile->clear();
    } else {
        // On entry directory holds the path of a file, not of a folder: "/site/css/a.css" gives
        // "/site/css/".
        m_fPath = AddPathDelimiter(QFileInfo(directory).path());
        m_lblFile->setText(ShortenPathToWidth(RelativePath(m_prPath, directory),
                                              m_lblFile->fontMetrics(), pathLabelWidth));
    }
    const QString relative = relativeFolder(m_fPath);
    m_edPath->SetText(relative);
    m_lblDir->setText(relative.isEmpty()
                          ? _("<root>")
                          : ShortenPathToWidth(relative, m_lblDir->fontMetrics(), pathLabelWidth));

    m_cbSubDir->setChecked(transferMode & tmSubDirs);
    m_cbSync->setChecked(transferMode & tmSync);
    m_cbOverwrite->setChecked(transferMode & tmOverwrite);

    // An empty preset keeps what the box already shows, for example the entry from LoadFromIni,
    // and falls back to "*.*" only if the box is blank.
    if (filter.isEmpty()) {
        if (m_edFilter->currentText().isEmpty())
            m_edFilter->SetText(allFiles);
    } else {
        m_edFilter->SetText(filter);
    }

    // The host is split off a copy because the folder case below still needs dest in full.
    QString rest = dest;
    const QString host = ReadNextString(rest, QLatin1Char('|'));
    // Nothing after the separator means a plain folder destination: one line labelled as a path,
    // with the directory caption hidden. Both branches set caption and visibility, so a dialog
    // used again shows the right pair.
    if (rest.isEmpty()) {
        m_lblHostname->setText(_("Path:"));
        m_lblVerz->hide();
        m_lblHost->clear();
        m_lblDest->setText(ShortenPathToWidth(dest, m_lblDest->fontMetrics(), pathLabelWidth));
    } else {
        m_lblHostname->setText(_("Server:"));
        m_lblVerz->show();
        m_lblHost->setText(host);
        m_lblDest->setText(ShortenPathToWidth(rest, m_lblDest->fontMetrics(), pathLabelWidth));
    }

    showTransferMode(transferMode);
    // The label texts are final by now, so the size is settled before the dialog is positioned.
    adjustSize();
    DlgSetPosition(this, pos);
    // On Cancel directory, subDirs and filter keep their values, but transferMode may already have
    // been changed to tmChanged above.
    if (exec() != QDialog::Accepted)
        return false;

    filter = allFiles;
    // Stands when none of the other four buttons is checked, so the first button needs no test.
    int mode = tmCurrentFile;
    if (m_rbTransferMode1->isChecked()) {
        mode = tmCurrentDir;
    } else if (m_rbTransferMode4->isChecked()) {
        mode = tmChanged;
    } else if (m_rbTransferMode2->isChecked()) {
        mode = tmAllFiles | tmSubDirs;
    } else if (m_rbTransferMode3->isChecked()) {
        mode = tmFolder;
        // accept has just rebuilt m_fPath from the entry and checked that the folder exists.
        directory = m_fPath;
        subDirs = commaText(m_edPath->HistoryList().Items());
        const QString mask = m_edFilter->currentText().trimmed();
        // "*.*" is not added to the history as a mask of its own.
        if (!mask.isEmpty() && mask != allFiles) {
            m_edFilter->AddItem(mask);
            m_edFilter->SetText(mask);
        }
        filter = mask.isEmpty() ? allFiles : mask;
        if (m_cbSubDir->isChecked())
            mode |= tmSubDirs;
    }
    // The sync box can still be ticked while disabled, so the scope is tested as well. A folder
    // transfer with all options gives 3 + 8 + 16 + 32 = 59.
    if (mode != tmCurrentFile && m_cbSync->isChecked())
        mode |= tmSync;
    if (m_cbOverwrite->isChecked())
        mode |= tmOverwrite;
    transferMode = mode;
    // Saving also writes the filter history. A failure is reported, but the method still returns
    // true and the transfer can go ahead.
    if (!m_iniName.isEmpty()) {
        if (const auto saved = TSettingsHub::Instance().Save(); !saved)
            ErrorDialog(TMsgText::Plain(saved.Message()));
    }
    return true;
}

// Runs for Start before the dialog closes. Returning without calling QDialog::accept keeps it open
// so that the entry can be corrected.
void TTransferDialog::accept()
{
    // Only the folder scope needs the folder; a stale entry must not block the others.
    if (m_rbTransferMode3->isChecked()) {
        // The entry is always taken relative to the project folder: blank means the project folder
        // itself, and "../shared" under "/site/" becomes "/shared".
        const QString folder = QDir::cleanPath(m_prPath + m_edPath->currentText().trimmed());
        if (!QFileInfo(folder).isDir()) {
            // The line breaks are converted after the translation lookup, because the lookup needs
            // the text exactly as written, and before the folder name is inserted.
            ErrorDialogAt(BottomLeftPos(m_okBtn),
                          MsgFormat(_("Directory:\r\n%s\r\nnot found!").replace(QLatin1String("\r\n"), QLatin1String("\n")),
                                    folder));
            m_edPath->setFocus();
            return;
        }
        // cleanPath removed the trailing delimiter, and callers of Execute expect one.
        m_fPath = AddPathDelimiter(folder);
    }
    QDialog::accept();
}

// Selects the button for a preset and sets the dependent fields itself, since setChecked does not
// trigger the click handlers. Unlike onFolderScope it leaves the sync tick as preset.
void TTransferDialog::showTransferMode(int mode)
{
    m_cbSync->setEnabled(true);
    // Cuts off the option flags: 59 & 7 = 3, which is tmFolder.
    const int scope = mode & tmScopeMask;
    const bool folder = scope == tmFolder;
    m_edPath->setEnabled(folder);
    m_cbSubDir->setEnabled(folder);
    m_edFilter->setEnabled(folder);
    m_lblFilter->setEnabled(folder);
    switch (scope) {
    case tmFolder: m_rbTransferMode3->setChecked(true); break;
    case tmCurrentDir: m_rbTransferMode1->setChecked(true); break;
    case tmAllFiles: m_rbTransferMode2->setChecked(true); break;
    case tmChanged: m_rbTransferMode4->setChecked(true); break;
    // Takes tmCurrentFile and also the unused scope values 5 to 7. Sync is not offered for a
    // single file.
    default:
        m_rbTransferMode0->setChecked(true);
        m_cbSync->setEnabled(false);
        break;
    }
}

void TTransferDialog::onCurrentFile()
{
    m_edPath->setEnabled(false);
    m_cbSubDir->setEnabled(false);
    m_edFilter->setEnabled(false);
    m_lblFilter->setEnabled(false);
    m_cbSync->setEnabled(false);
}

// Shared by the three scopes that take their files from the project or the open documents; they
// need no folder or filter but do allow sync.
void TTransferDialog::onProjectScope()
{
    m_edPath->setEnabled(false);
    m_cbSubDir->setEnabled(false);
    m_edFilter->setEnabled(false);
    m_lblFilter->setEnabled(false);
    m_cbSync->setEnabled(true);
}

void TTransferDialog::onFolderScope()
{
    m_cbSubDir->setEnabled(true);
    m_edFilter->setEnabled(true);
    m_lblFilter->setEnabled(true);
    m_cbSync->setEnabled(true);
    // Sync deletes destination files, and a click on this scope clears it, so it has to be ticked
    // again for the chosen folder.
    m_cbSync->setChecked(false);
    // Enabled before setFocus because a disabled widget cannot take the focus.
    m_edPath->setEnabled(true);
    m_edPath->setFocus();
    if (m_edPath->count() > 0)
        m_edPath->showPopup();
}

void TTransferDialog::onFolderButton()
{
    // The folder button stays enabled in every scope, so pressing it also switches to the folder
    // scope.
    if (!m_rbTransferMode3->isChecked()) {
        m_rbTransferMode3->setChecked(true);
        onFolderScope();
        // Closes the history list that onFolderScope may have opened, before the folder prompt
        // appears.
        m_edPath->hidePopup();
    }
    // Only the starting point for the prompt. If the user cancels, the entry is unchanged and
    // accept derives m_fPath from it again.
    m_fPath = m_prPath + m_edPath->currentText().trimmed();
    const QString folder = Prompts().ChooseFolder(_("Select directory"), m_fPath, m_prPath);
    if (folder.isEmpty())
        return;
    m_fPath = AddPathDelimiter(QDir::cleanPath(folder));
    const QString relative = relativeFolder(m_fPath);
    // The project folder gives an empty text, which is not worth a history entry but is still
    // shown; accept resolves it back to the project folder.
    if (!relative.isEmpty())
        m_edPath->AddItem(relative);
    m_edPath->SetText(relative);
}
