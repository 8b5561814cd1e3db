#pragma once

#include "foundation/StringUtils.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <vector>

class TTransferDriver;
struct TTransferDoc;
struct TTransferEnv;

// Where a run publishes to: a folder or an FTP server. The driver runs the commands, checks
// the run and keeps what every run shares (status window, log, filter, workers, the first
// failure); a destination walks the project for the run's scope and deletes on request.
class TTransferDestination
{
public:
    explicit TTransferDestination(TTransferDriver &driver);
    virtual ~TTransferDestination();
    TTransferDestination(const TTransferDestination &) = delete;
    TTransferDestination &operator=(const TTransferDestination &) = delete;

    // Refuses a run that must not start (told to the user and logged): false.
    virtual bool Accepts() { return true; }
    // The run the transfer dialog chose: scope (tmAllFiles, ...), sync and the rest as there;
    // docs: the documents with their marks from before saving.
    virtual void Transfer(int scope, bool sync, bool overwrite, bool recurse, const QString &directory,
                          const QString &mask, const std::vector<TTransferDoc> &docs) = 0;
    // Deletes everything below the destination folder.
    virtual void Clear() = 0;
    // The user pressed Cancel: ends what runs on the GUI thread at once.
    virtual void Cancel() {}

protected:
    TTransferDriver &m_driver;
    TTransferEnv &m_env;
};

// "a/", "b" -> "a/b"; "a/", "" -> "a"; "", "b" -> "b"
QString JoinTransferPath(const QString &dir, const QString &name);
// The last level of "a/b/c": "c".
QString LastPathLevel(const QString &subDir);
// A template is turned into its page on the GUI thread before it is sent.
bool IsTemplateName(const QString &name);
// The file as the status window and the summary name it: "sub/name".
QString TransferDisplayName(const QString &subDir, const QString &name);

// The names of a local folder's files (or sub-folders) as the destination knows them: each
// as it is and as the case rule turns it; read once per folder.
class TLocalCounterparts
{
public:
    TLocalCounterparts(const QString &dir, TTextChange caseMode, bool folders);
    // A local file (folder) of that name, as it is or as the case rule turns local names.
    bool Has(const QString &name) const;
    // The local name that the case rule turns into `name`; `name` itself when none does.
    QString LocalName(const QString &name) const;

private:
    QString m_dir;
    bool m_folders;
    TTextChange m_caseMode;
    QHash<QString, QString> m_turned; // turned name -> local name
};
