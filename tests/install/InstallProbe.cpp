// An observer inside the installed program, built as libqttestability.so: QApplication loads
// it itself when QT_LOAD_TESTABILITY=1 and the library is on LD_LIBRARY_PATH, so the program
// runs as installed, unchanged. When the main window shows, it appends what it sees to the file
// $QUELTO_PROBE_REPORT, one "<pid> key=value" a line. With $QUELTO_PROBE_CHOOSE it then picks
// that interface language from the menu and answers the restart question with Yes (once: the
// variable is gone before the restart, so the restarted program only reports).
#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {

// Filter and reporter in one: eventFilter() watches for Show events, reportMainWindow() runs once
// for the main window, and answerYes() runs only after a language item was triggered. The two
// flags carry that state between events.
class TProbe : public QObject
{
public:
    explicit TProbe(QObject *parent) : QObject(parent)
    {
        // A process that is killed outright never emits aboutToQuit, so a quit line tells the test
        // that the event loop ended in order.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this]() { report(QStringLiteral("quit"), QString()); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The widget check also makes the static_cast below valid.
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow())
            report(QStringLiteral("shown"), widget->objectName() + QLatin1Char('|') + widget->windowTitle());
        // Set on the first Show, so hiding and showing the main window again gives no second
        // report.
        if (!m_reported && widget->objectName() == QLatin1String("HauptForm")) {
            m_reported = true;
            QTimer::singleShot(0, this, [this, widget]() { reportMainWindow(qobject_cast<QMainWindow *>(widget)); });
        } else if (m_answering && widget->objectName() == QLatin1String("TMessageForm")) {
            // The filter runs before the box has handled its own Show event. The zero timer puts
            // the click off until an event loop runs again.
            QTimer::singleShot(0, this, [this, widget]() { answerYes(widget); });
        }
        // False lets the event go on to its receiver; true would swallow it and change the program
        // under test.
        return false;
    }

private:
    void report(const QString &key, const QString &value)
    {
        // Opened and closed for each line, so a reader sees it at once and two processes can
        // append to one file in turn. Without the variable the name is empty, open() fails and
        // nothing is written.
        QFile file(qEnvironmentVariable("QUELTO_PROBE_REPORT"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        file.write(QByteArray::number(QCoreApplication::applicationPid()) + ' ' + key.toUtf8() + '='
                   + QString(value).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8() + '\n');
    }

    // The libraries a start must leave for their first use.
    static QStringList loadedOnDemandLibraries()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        const QByteArray mapped = maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
        QStringList out;
        for (const char *name : {"libQt6Network", "libQt6WebEngineCore", "libquelto_network", "libquelto_webengine",
                                 "libssl", "libcrypto"}) {
            if (mapped.contains(name))
                out << QLatin1String(name);
        }
        return out;
    }

    static QStringList texts(const QList<QAction *> &actions)
    {
        QStringList out;
        for (const QAction *a : actions) {
            if (!a->isSeparator())
                out << a->text();
        }
        return out;
    }

    void reportMainWindow(QMainWindow *window)
    {
        if (!window)
            return;
        report(QStringLiteral("exe"), QCoreApplication::applicationFilePath());
        report(QStringLiteral("desktop"), QGuiApplication::desktopFileName());
        report(QStringLiteral("class"), QCoreApplication::applicationName());
        report(QStringLiteral("icon"), QString::number(!window->windowIcon().isNull()
                                                       && !window->windowIcon().pixmap(48, 48).isNull()));
        report(QStringLiteral("title"), window->windowTitle());
        report(QStringLiteral("menus"), texts(window->menuBar()->actions()).join(QLatin1Char('|')));
        if (auto *dicts = window->findChild<QMenu *>(QStringLiteral("mnDictLanguage")))
            report(QStringLiteral("dictionaries"), texts(dicts->actions()).join(QLatin1Char('|')));
        const QList<QsciScintilla *> editors = window->findChildren<QsciScintilla *>();
        report(QStringLiteral("document"), editors.isEmpty() ? QString() : editors.first()->text().section(QLatin1Char('\n'), 0, 0).trimmed());
        report(QStringLiteral("loaded"), loadedOnDemandLibraries().join(QLatin1Char('|')));
        const QString hidden = qEnvironmentVariable("QUELTO_PROBE_HIDDEN");
        // Last of the lines that every main window report has: the test takes this key as the sign
        // that those above are written.
        report(QStringLiteral("hidden"), QString::number(!hidden.isEmpty() && QDir(hidden).isEmpty()));
        const QString choose = qEnvironmentVariable("QUELTO_PROBE_CHOOSE");
        if (choose.isEmpty())
            return;
        qunsetenv("QUELTO_PROBE_CHOOSE");
        auto *languages = window->findChild<QMenu *>(QStringLiteral("mnDesktopLanguage"));
        report(QStringLiteral("languages"), languages ? texts(languages->actions()).join(QLatin1Char('|')) : QString());
        // Without the menu the list is empty and control falls through to the error line.
        for (QAction *a : languages ? languages->actions() : QList<QAction *>()) {
            if (a->text() == choose) {
                // Set before trigger(), which runs the connected slots at once and may show the
                // box before it returns.
                m_answering = true;
                a->trigger();
                return;
            }
        }
        report(QStringLiteral("error"), QStringLiteral("no language item ") + choose);
    }

    // Reports the question before the click, as the click may end the program. The flag is cleared
    // before it too, so a later message box is left alone.
    void answerYes(QWidget *box)
    {
        if (auto *message = box->findChild<QLabel *>(QStringLiteral("Message")))
            report(QStringLiteral("question"), message->text());
        if (auto *yes = box->findChild<QAbstractButton *>(QStringLiteral("Yes"))) {
            m_answering = false;
            yes->click();
        }
    }

    bool m_reported = false;
    bool m_answering = false;
};

} // namespace

// Qt looks this function up by its plain name, so it needs C linkage and must be exported; a
// mangled name would not be found.
extern "C" Q_DECL_EXPORT void qt_testability_init()
{
    qApp->installEventFilter(new TProbe(qApp));
}
