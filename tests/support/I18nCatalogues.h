#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Message catalogues built by msgfmt from small texts, for the translation tests.
namespace I18nCatalogues {

struct TEntry {
    QString msgId;
    QString msgStr;                // singular entries
    QString msgIdPlural = {};      // plural entries: msgStr unused
    QList<QString> plurals = {};
};

// A .po text with the given charset in its header and the entries.
QByteArray PoText(const QList<TEntry> &entries, const QString &charset = QStringLiteral("UTF-8"),
                  const QString &pluralForms = QString());
// The .mo bytes msgfmt makes of a .po text; empty with *error on failure.
QByteArray Compile(const QByteArray &poText, bool bigEndian = false, QString *error = nullptr);
// Compile(PoText(entries)) written to fileName (folders created); false on failure.
bool WriteMo(const QString &fileName, const QList<TEntry> &entries, bool bigEndian = false,
             const QString &charset = QStringLiteral("UTF-8"));

} // namespace I18nCatalogues
