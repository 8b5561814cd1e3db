#pragma once

#include "platform/Result.h"

#include <QObject>
#include <QString>

class TUnicodeIniFile;

// The one writer of the settings file. Every owner of a section connects writeRequested
// (with itself as context, so a dead owner is not asked) and writes its sections into the
// one memory copy; Save loads the file, asks every owner and writes it once. Sections no
// living owner writes keep what the file held.
class TSettingsHub : public QObject
{
    Q_OBJECT
public:
    static TSettingsHub &Instance();

    // The settings file; empty: Save writes nothing.
    void SetFileName(const QString &iniName) { m_fileName = iniName; }
    QString FileName() const { return m_fileName; }

    // A Save asked for while the owners write (a dialog reporting a change) does nothing:
    // the running one writes what it reports.
    TResult<> Save();
    bool Saving() const { return m_saving; }

signals:
    void writeRequested(TUnicodeIniFile &ini);

private:
    TSettingsHub() = default;

    QString m_fileName;
    bool m_saving = false;
};
