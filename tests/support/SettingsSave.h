#pragma once

#include "foundation/SettingsHub.h"

#include <QString>

// One save of the settings into iniName, as the program's quit does it: every living owner
// of a section writes it. The hub forgets the name afterwards.
inline TResult<> SaveSettingsInto(const QString &iniName)
{
    TSettingsHub &hub = TSettingsHub::Instance();
    hub.SetFileName(iniName);
    auto saved = hub.Save();
    hub.SetFileName(QString());
    return saved;
}

// The settings file of the program while the object lives, as if it had started on iniName:
// the saves of user commands go there.
class TSettingsFileScope
{
public:
    explicit TSettingsFileScope(const QString &iniName) { TSettingsHub::Instance().SetFileName(iniName); }
    ~TSettingsFileScope() { TSettingsHub::Instance().SetFileName(QString()); }
    TSettingsFileScope(const TSettingsFileScope &) = delete;
    TSettingsFileScope &operator=(const TSettingsFileScope &) = delete;
};
