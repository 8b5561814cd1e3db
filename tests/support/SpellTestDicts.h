#pragma once

#include <QString>

// Real Hunspell dictionaries of the system for the spelling tests.
namespace SpellTestDicts {

// Folder of the installed dictionaries (/usr/share/hunspell).
QString systemDictDir();

// Copies <source>.aff and <source>.dic from the system folder into dir as
// <target>.aff/.dic (target defaults to source); false with a message naming what is missing.
bool copyDictionary(const QString &dir, const QString &source, QString *error,
                    const QString &target = QString());

// en_US, de_DE and hu_HU into dir.
bool copyAll(const QString &dir, QString *error);

} // namespace SpellTestDicts
