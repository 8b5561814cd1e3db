/*
 * Shows a running transfer and turns the same window into its closing summary. ShowWindow begins a
 * run and resets what the last one left; the Start, Set and UpdateProgress calls then change
 * labels, bar and protocol; CloseWindow ends the run and blocks until the summary is dismissed.
 * Two timers keep frequent updates cheap: protocol lines are added in batches, and paint requests
 * too close to the last paint are held back. The flag m_wStatus separates the phases: it decides
 * whether the button cancels or closes and whether painting is throttled.
 */
#include "publishing/TransferStat.h"

#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/IniFileUtils.h"
#include "foundation/NumberUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/SettingsHub.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/Prgrss.h"
#include "foundation/dialogs/StyleUtils.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString domain = QStringLiteral("dialogs");

QString dlg(const char *msgId)
{
    return GnuGetText::dgettext(domain, msgId);
}

void setColor(QLabel *label, Qt::GlobalColor color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

// A label of one line whose size does not depend on its text: a new text does not make the
// window measure it again. Word-wrapped (the summary) it sizes to its text.
class TLineLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override
    {
        if (wordWrap())
            return QLabel::sizeHint();
        const QMargins m = contentsMargins();
        // The 40 pixels are only a hint: the layout may stretch the label, but a long file name
        // cannot widen the window.
        return {40, fontMetrics().height() + m.top() + m.bottom() + 2 * margin()};
    }
    QSize minimumSizeHint() const override { return wordWrap() ? QLabel::minimumSizeHint() : sizeHint(); }
};

} // namespace

// Tries ever smaller character limits until the measured text fits, since characters differ in
// width. A path of 30 characters is tried with 29, 28 and so on. The result for 4 is returned
// unmeasured, so it may still be wider than the limit.
QString ShortenPathToWidth(const QString &path, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    for (int maxLen = int(path.size()) - 1; maxLen > 3; --maxLen) {
        const QString s = ShortenPath(path, maxLen);
        if (metrics.horizontalAdvance(s) <= width)
            return s;
    }
    return ShortenPath(path, 4);
}

TTransferStatus::TTransferStatus(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TransferStatus"));
    setWindowTitle(QStringLiteral("Transfer status"));
    setModal(false);

    auto *top = new QVBoxLayout;
    m_actionLabel = new TLineLabel(this);
    m_actionLabel->setObjectName(QStringLiteral("ActionLabel"));
    m_destLabel = new TLineLabel(this);
    m_destLabel->setObjectName(QStringLiteral("DestLabel"));
    QFont bold = font();
    bold.setBold(true);
    m_actionLabel->setFont(bold);
    m_destLabel->setFont(bold);
    m_dirLabel = new TLineLabel(this);
    m_dirLabel->setObjectName(QStringLiteral("DirLabel"));
    top->addWidget(m_actionLabel);
    top->addWidget(m_destLabel);
    top->addWidget(m_dirLabel);

    auto *protocolLabel = new QLabel(QStringLiteral("Protocol:"), this);
    m_lbxLog = new QListWidget(this);
    m_lbxLog->setObjectName(QStringLiteral("lbxLog"));
    // one line of text per item: without this every new line lays out all lines again
    m_lbxLog->setUniformItemSizes(true);
    protocolLabel->setBuddy(m_lbxLog);

    m_statusLabel = new TLineLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("StatusLabel"));
    m_pbTransfer = new TNewProgressBar(this);
    m_pbTransfer->setObjectName(QStringLiteral("pbTransfer"));
    m_pbTransfer->SetMin(0);
    m_pbTransfer->SetMax(100);
    m_pbTransfer->SetStyle(npsNormal);
    m_pbTransfer->SetBorder(0);
    m_pbTransfer->SetBarWidth(50);
    m_pbTransfer->SetInterval(10);
    m_pbTransfer->SetTransparent(false);
    m_pbTransfer->SetBackColor(clBtnHighlight);
    m_pbTransfer->setMinimumHeight(11);
    m_progLabel = new TLineLabel(this);
    m_progLabel->setObjectName(QStringLiteral("ProgLabel"));
    m_button = new QPushButton(QStringLiteral("Cancel"), this);
    m_button->setObjectName(QStringLiteral("Button"));
    m_button->setDefault(true);
    connect(m_button, &QPushButton::clicked, this, &TTransferStatus::buttonClick);

    auto *progress = new QVBoxLayout;
    progress->addWidget(m_statusLabel);
    progress->addWidget(m_pbTransfer);
    progress->addWidget(m_progLabel);
    auto *bottom = new QHBoxLayout;
    bottom->addLayout(progress, 1);
    bottom->addWidget(m_button, 0, Qt::AlignBottom);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(protocolLabel);
    layout->addWidget(m_lbxLog, 1);
    layout->addLayout(bottom);

    resize(387, 336);
    m_cw = width();
    // The dialog filters its own events, so that eventFilter sees a paint request before QDialog
    // handles it.
    installEventFilter(this);
    m_paintTimer.setSingleShot(true);
    connect(&m_paintTimer, &QTimer::timeout, this, &TTransferStatus::paintNow);
    m_logTimer.setSingleShot(true);
    connect(&m_logTimer, &QTimer::timeout, this, &TTransferStatus::FlushLog);
    GnuGetText::TranslateComponent(this, domain);
}

TTransferStatus::~TTransferStatus() = default;

void TTransferStatus::LoadFromIni(const QString &iniName, const QString &section)
{
    // Connected only while no name is stored, so a later call that replaces stored names does not
    // add a second connection and write the geometry twice per save.
    if (m_iniName.isEmpty() && m_iniSection.isEmpty())
        connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, this,
                [this](TUnicodeIniFile &ini) { SaveToIni(ini); });
    m_iniName = iniName;
    m_iniSection = section;
    if (iniName.isEmpty() || section.isEmpty())
        return;
    const auto ini = TUnicodeIniFile::CreateForRead(iniName);
    m_geometryKnown = ini->SectionExists(section);
    // The present geometry serves as default, so a missing key leaves that value unchanged.
    const int top = ini->ReadInteger(section, QStringLiteral("Top"), y());
    const int left = ini->ReadInteger(section, QStringLiteral("Left"), x());
    const int w = ini->ReadInteger(section, QStringLiteral("Width"), width());
    const int h = ini->ReadInteger(section, QStringLiteral("Height"), height());
    move(left, top);
    resize(std::max(w, minimumSizeHint().width()), std::max(h, minimumSizeHint().height()));
}

void TTransferStatus::SaveToIni(TUnicodeIniFile &ini) const
{
    // A window never shown has no position of the user's to keep.
    if (m_iniName.isEmpty() || m_iniSection.isEmpty() || !m_geometryKnown)
        return;
    ini.WriteInteger(m_iniSection, QStringLiteral("Top"), y());
    ini.WriteInteger(m_iniSection, QStringLiteral("Left"), x());
    ini.WriteInteger(m_iniSection, QStringLiteral("Width"), width());
    ini.WriteInteger(m_iniSection, QStringLiteral("Height"), height());
}

// Space for a path label: the window width less the left margin on both sides, at least 40. With a
// margin of 9, a window of 387 leaves 369.
int TTransferStatus::pathWidth() const
{
    const QMargins m = layout()->contentsMargins();
    return std::max(40, width() - 2 * m.left());
}

// Undoes what CloseWindow and buttonClick left behind, because the window is reused: stop flag,
// summary flag, failure text, word wrap, hidden bar and modality. Without the reset of m_stopped a
// new run would look cancelled at once.
void TTransferStatus::ShowWindow(QObject *cfHandle, const QString &title, const QString &dest,
                                 const QString &action)
{
    m_stopped = false;
    m_wStatus = false;
    m_failure.clear();
    m_geometryKnown = true;
    m_handle = cfHandle;
    setWindowTitle(title);
    m_destLabel->setText(dest);
    m_progLabel->clear();
    SetAction(action);
    m_pbTransfer->show();
    m_statusLabel->setWordWrap(false);
    m_statusLabel->clear();
    // Lines still waiting belong to the run before and would otherwise appear in the new protocol
    // at the next flush.
    m_pendingLines.clear();
    m_pendingSelect = -1;
    m_logTimer.stop();
    m_lbxLog->clear();
    m_dirLabel->clear();
    m_button->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    m_button->setText(dlg("Cancel"));
    SetPosition(0);
    setModal(false);
    if (!isVisible())
        PlaceInFreeArea(this);
    show();
}

void TTransferStatus::SetAction(const QString &text)
{
    m_actionLabel->setText(ShortenPathToWidth(text, m_actionLabel->fontMetrics(), pathWidth()));
}

void TTransferStatus::SetDirectory(const QString &text)
{
    m_dirLabel->setText(ShortenPathToWidth(text, m_dirLabel->fontMetrics(), pathWidth()));
}

void TTransferStatus::SetTarget(const QString &text)
{
    m_destLabel->setText(text);
}

// Queues a line instead of touching the list. Further lines do not restart a running timer, so a
// steady stream cannot put off the flush, which falls due PaintIntervalMs after the first of them.
void TTransferStatus::addLogLine(const QString &line, bool select)
{
    m_pendingLines << line;
    if (select)
        m_pendingSelect = int(m_pendingLines.size()) - 1;
    if (!m_logTimer.isActive())
        m_logTimer.start(PaintIntervalMs);
}

void TTransferStatus::FlushLog()
{
    m_logTimer.stop();
    if (m_pendingLines.isEmpty())
        return;
    // Needed because m_pendingSelect counts within the waiting lines: with 12 rows in the list and
    // index 2 to select, row 14 becomes current.
    const int first = m_lbxLog->count();
    m_lbxLog->addItems(m_pendingLines);
    if (m_pendingSelect >= 0)
        m_lbxLog->setCurrentRow(first + m_pendingSelect);
    m_lbxLog->scrollToBottom();
    m_pendingLines.clear();
    m_pendingSelect = -1;
}

void TTransferStatus::SetStatus(const QString &text)
{
    setColor(m_statusLabel, Qt::blue);
    const int w = m_pbTransfer->width() > 0 ? m_pbTransfer->width() : pathWidth();
    const QString shortened = ShortenPathToWidth(text, m_statusLabel->fontMetrics(), w);
    addLogLine(QStringLiteral("  ") + shortened, true);
    m_statusLabel->setText(shortened.trimmed());
}

QString TTransferStatus::StatusText() const { return m_statusLabel->text(); }

void TTransferStatus::SetError(const QString &text)
{
    setColor(m_statusLabel, Qt::red);
    m_statusLabel->setText(text);
    addLogLine(text, false);
}

void TTransferStatus::SetPosition(int position)
{
    m_pbTransfer->SetPosition(std::clamp(position, m_pbTransfer->Min(), m_pbTransfer->Max()));
}

void TTransferStatus::StartDelete()
{
    SetAction(dlg("Deleting"));
    addLogLine(dlg("Delete files:"), false);
}

void TTransferStatus::StartSync()
{
    SetAction(dlg("Synchronizing"));
    addLogLine(dlg("Delete files:"), false);
}

void TTransferStatus::StartCopy()
{
    SetAction(dlg("Copying to"));
    // The check below counts rows, so waiting lines must be in the list first. A single row can be
    // the heading "Delete files:" with nothing under it; it is dropped before the copy heading
    // follows.
    FlushLog();
    if (m_lbxLog->count() == 1)
        m_lbxLog->clear();
    addLogLine(dlg("Copy files:"), false);
}

void TTransferStatus::UpdateProgress(qint64 bytes, qint64 size)
{
    if (size > 0) {
        // Divided as double, since whole numbers would give 0 until the end: 2 of 3 bytes give
        // 66.7, rounded to 67. SetPosition cuts off anything above 100.
        SetPosition(int(std::lround(double(bytes) / double(size) * 100.0)));
        m_progLabel->setText(TryFormat(dlg("%s of %s copied"), FileSizeToStr(bytes, false, false),
                                       FileSizeToStr(size, false, false)));
    } else {
        SetPosition(0);
        m_progLabel->clear();
    }
}

// A cancel wins over an error, a negative nDel means an error, and otherwise the two counts pick
// the text: with nDel 0 and nCop 5 only the copied files are named, with 2 and 5 both.
void TTransferStatus::CloseWindow(int nDel, int nCop)
{
    // Hidden first because a change of modality has no effect on a visible window; exec shows it
    // again.
    if (isVisible())
        hide();
    FlushLog();
    m_pbTransfer->hide();
    m_progLabel->clear();
    m_statusLabel->setWordWrap(true);
    if (m_stopped) {
        m_statusLabel->setText(dlg("Canceled by user!"));
    } else if (nDel < 0) {
        setColor(m_statusLabel, Qt::red);
        QString text = dlg("Error during file transfer!");
        if (!m_failure.isEmpty())
            text += u'\n' + QString(m_failure).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        m_statusLabel->setText(text);
    } else {
        setColor(m_statusLabel, Qt::blue);
        QString text;
        if (nDel <= 0 && nCop <= 0)
            text = dlg("Nothing to do!");
        else if (nDel <= 0)
            text = TryFormat(dlg("%u file(s) copied"), nCop);
        else if (nCop <= 0)
            text = TryFormat(dlg("%u file(s) deleted!"), nDel);
        else
            text = TryFormat(dlg("%u file(s) deleted\r\n%u file(s) copied!"), nDel, nCop);
        // The line break is replaced after the lookup, because the message with \r\n is the key
        // for the translation.
        m_statusLabel->setText(text.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    }
    // From here on the button closes the dialog and paint requests pass unthrottled; paintNow
    // sends one that is still held.
    m_wStatus = true;
    paintNow();
    m_button->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    m_button->setText(dlg("OK"));
    QApplication::beep();
    setModal(true);
    raise();
    activateWindow();
    exec();
}

bool TTransferStatus::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != this)
        return QDialog::eventFilter(watched, e);
    // The window's paint request waits when the last paint is recent; the timer sends it
    // later. The summary is painted at once.
    if (e->type() == QEvent::UpdateRequest && !m_wStatus && isVisible()) {
        // With the last paint 15 ms ago the request is swallowed and the timer set to the
        // remaining 25 ms. Further requests until then find the timer active, so many changes end
        // in one paint.
        if (m_lastPaint.isValid() && m_lastPaint.elapsed() < PaintIntervalMs) {
            m_paintHeld = true;
            if (!m_paintTimer.isActive())
                m_paintTimer.start(int(PaintIntervalMs - m_lastPaint.elapsed()));
            return true;
        }
        m_lastPaint.start();
    }
    return false;
}

// Hands the request straight to QDialog::event, past the event filter, which would hold it back
// again because m_lastPaint has just been restarted.
void TTransferStatus::paintNow()
{
    if (!m_paintHeld)
        return;
    m_paintHeld = false;
    m_lastPaint.start();
    QEvent request(QEvent::UpdateRequest);
    QDialog::event(&request);
}

// OK on the summary sets the flag as well, so a caller that must tell a cancelled run from a
// finished one has to read Stopped() before CloseWindow.
void TTransferStatus::buttonClick()
{
    // Set before the event is sent, so that its receiver already finds Stopped() true.
    m_stopped = true;
    if (m_wStatus) {
        accept();
        return;
    }
    // at once: the run's job reads the cancel from its next step on
    if (m_handle) {
        QEvent cancel(WM_CANCELTRANSFER);
        QCoreApplication::sendEvent(m_handle, &cancel);
    }
}

void TTransferStatus::reject()
{
    // Escape acts like the button: cancel while running, close the summary.
    buttonClick();
}
