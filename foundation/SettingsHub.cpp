#include "foundation/SettingsHub.h"

#include "foundation/IniFileUtils.h"

#include <QScopedValueRollback>

TSettingsHub &TSettingsHub::Instance()
{
    // Lives until the process ends: owners disconnect themselves when they die.
    static TSettingsHub *hub = new TSettingsHub;
    return *hub;
}

TResult<> TSettingsHub::Save()
{
    if (m_saving || m_fileName.isEmpty())
        return TResult<>::Success();
    const QScopedValueRollback<bool> saving(m_saving, true);
    const auto ini = TUnicodeIniFile::CreateForWrite(m_fileName, false);
    emit writeRequested(*ini);
    return ini->Save();
}
