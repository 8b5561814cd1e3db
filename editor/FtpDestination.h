#pragma once

#include "editor/TransferDestination.h"

#include "foundation/FileUtils.h"
#include "publishing/FtpUtils.h"

#include <QElapsedTimer>
#include <QSet>

#include <atomic>
#include <map>
#include <optional>

class QDateTime;

// What one step of a run hands the next, for that run only.
struct TFtpRunState {
    struct TListing {
        TFileList Files;
        TDirectoryList Dirs;
        // A file deleted since the listing came.
        void Remove(const QString &name);
    };
    // Each folder's listing, read once a run (the synchronization's serves the copy), by
    // the server's path of the folder.
    std::map<QString, TListing> Listings;
};

// An FTP server as the destination: connects with the project's login, synchronizes and
// copies folder by folder (one listing each, uploads on the upload worker) and deletes.
class TFtpDestination : public TTransferDestination
{
public:
    explicit TFtpDestination(TTransferDriver &driver);
    ~TFtpDestination() override;

    void Transfer(int scope, bool sync, bool overwrite, bool recurse, const QString &directory, const QString &mask,
                  const std::vector<TTransferDoc> &docs) override;
    void Clear() override;
    // Ends a listing or a transfer of the connection at once.
    void Cancel() override;

    // A file of the active project (relative to its folder) whose last upload failed; it is
    // sent again whatever the server lists until an upload succeeds.
    bool UploadFailedBefore(const QString &relativeName) const;
    bool Connecting() const { return m_connecting.load(); }

private:
    // For a run: a cancel of an earlier run forgotten, the listings' progress shown.
    class TRunScope
    {
    public:
        explicit TRunScope(TFtpDestination &destination);
        ~TRunScope();

    private:
        TFtpDestination &m_destination;
    };

    // knownMissing: the parent's listing shows no such folder, so it is made without a CWD first.
    bool CopyFtpDir(TFtpRunState &run, const QString &srcRoot, const QString &subDir, int &count, bool overwrite,
                    bool useFilter, bool recurse, const QString &mask, bool knownMissing = false);
    // The listed file has the size and is not older than the file's UTC time; `known` holds
    // remote times already asked for, by name.
    bool remoteIsCurrent(const TFileList &files, const QString &name, qint64 size, const QDateTime &modifiedUtc,
                         const QHash<QString, TDateTime> &known = {});
    // remoteName: the folder's name as the parent's listing shows it (the last level of
    // subDir is the local one).
    bool SyncFtpDir(TFtpRunState &run, const QString &srcRoot, const QString &subDir, int &count, bool useFilter,
                    bool recurse, const QString &mask, const QString &remoteName = QString());
    bool ClearFtpDir(const QString &subDir, int &count, int depth = 0);
    bool tooDeep(int depth, const QString &subDir);
    // The current folder's listing (read once a run), or none with the failure logged and noted.
    TFtpRunState::TListing *readListing(TFtpRunState &run, const QString &subDir);
    // Deletes a listed file of the current folder, counted, or noted with the server's cause.
    bool deleteFile(const QString &name, const QString &display, int &count);
    // The step failed on the server: logged and noted with the connection's cause (a step a
    // cancel ended is not). False.
    bool failed(const QString &what);
    void listingProgress(qint64 bytes);
    bool configureFtp(bool withProxy);
    bool connectFtp();
    void passwordRefused();
    QString serverKey() const;
    QString passwordPrompt() const;
    bool askPassword(const QString &prompt, QString &password);
    // The message followed by the client's reason of the last failure.
    QString failureText(const QString &message) const;
    QString failedUploadsKey() const;

    std::atomic<bool> m_connecting{false};
    QElapsedTimer m_listingShown;
    // passwords typed for this run, the project's once the login succeeded
    std::optional<QString> m_typedPassword;
    std::optional<QString> m_typedProxyPassword;
    std::map<QString, QSet<QString>> m_failedUploads; // per project and destination
    std::map<QString, QString> m_fingerprints;        // without KnownFingerprint/StoreFingerprint
};
