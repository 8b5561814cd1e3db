#pragma once

#include "editor/TransferDestination.h"

// A folder of the file system as the destination: copies through the copy worker,
// synchronizes and deletes with the file system's calls.
class TFolderDestination : public TTransferDestination
{
public:
    using TTransferDestination::TTransferDestination;

    // Neither the destination lies in the project folder nor the project folder in it.
    bool Accepts() override;
    void Transfer(int scope, bool sync, bool overwrite, bool recurse, const QString &directory, const QString &mask,
                  const std::vector<TTransferDoc> &docs) override;
    void Clear() override;

private:
    bool CopyLocalDir(const QString &srcRoot, const QString &destRoot, int &count, TTextChange caseMode,
                      bool overwrite, bool useFilter, bool recurse, const QString &mask, const QString &subDir);
    bool SyncLocalDir(const QString &srcRoot, const QString &destRoot, int &count, TTextChange caseMode,
                      bool useFilter, bool recurse, const QString &mask, const QString &subDir);
    void ClearLocalDir(const QString &root, const QString &subDir, int &count, bool delFiles);
    // Deletes one file of the destination, counted, or noted with the system's cause.
    void removeFile(const QString &path, const QString &name, const QString &display, int &count);
};
