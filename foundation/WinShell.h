#pragma once

#include <QString>

// The user's standard folders, without trailing "/".
QString GetPersonalFolder();        // documents
QString GetRoamingAppDataFolder();  // $XDG_CONFIG_HOME, else ~/.config
QString GetLocalAppDataFolder();    // $XDG_CACHE_HOME, else ~/.cache
QString GetDesktopFolder();

// Program-files folders: kinds 0..5. Kinds 2..5 try their environment variable
// ("ProgramFiles(x86)", "CommonProgramFiles(x86)", "ProgramW6432",
// "CommonProgramW6432") first; otherwise /usr/bin.
QString GetProgramFilesFolder(int kind);

// Folder of a Windows folder number (5 documents, 26 roaming, 28 local, 0 and 16
// desktop, 38/42/43/44 program files); empty when there is none here.
QString GetShellFolder(int csidl);
// Folder of a known-folder id ("{FDD39AD0-...}"); empty when there is none here.
QString GetKnownFolder(const QString &folderId);

// Reads a link: a symbolic link (target) or a .desktop file (Exec, Path, Comment).
// 0 on success, 2 when the file does not exist, another errno value on failure.
int ReadShellLink(const QString &fileName, QString &target, QString &arguments, QString &workDir,
                  QString &description, bool &runAsAdmin);
bool GetShellLinkInfo(const QString &fileName, QString &target, QString &arguments,
                      QString &workDir, QString &description);

// Deletes a file or a folder tree, to the desktop trash with allowUndo.
// A symbolic link is removed as a link; what it points to is never touched.
// 0 on success, an errno value on failure.
int ShellDeleteFile(const QString &fileName, bool allowUndo);
int ShellDeleteFolder(const QString &dir, bool allowUndo);
