// Folders: the current folder, changing, making and deleting folders and folder trees.
#include "publishing/FtpUtils.h"

#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/LongWork.h"

#include <QRegularExpression>

using namespace Ftp;

// Walks the server's folder tree through one FTP session: it enters, makes, deletes and counts
// folders. The session has a single current folder, remembered in m_currentDir, so the recursive
// walks must leave each folder they enter before the caller goes on. ForceDir leaves in m_dCount
// how many levels it went down, and ForceDirUp uses that number to come back. The low-level moves
// report only the server's answer; the methods built on them record errors, reconnect where that
// helps and read the folder back with PWD.
bool TExtFtp::ReadCurrentDir(QString &Dir)
{
    // A second try is made only after a connection failure; a refusal of another kind would be the
    // same again, so it ends the loop.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const TResult<QString> r = m_session->pwd();
        if (r.Ok()) {
            Dir = RetrieveName(r.Value());
            return true;
        }
        storeError(r);
        pause(200);
        if (errorClass(r) != ecConnection)
            break;
    }
    return false;
}

// Asks for the folder, and if that fails reconnects towards the remembered folder and asks again.
// An empty string means that both ways failed.
QString TExtFtp::GetCurrentDir()
{
    QString d;
    if (ReadCurrentDir(d))
        return d;
    logReconnect();
    pause(200);
    if (ReConnect(m_currentDir, false, true) && ReadCurrentDir(d))
        return d;
    return QString();
}

// The bare move: it stores no error and leaves m_currentDir alone, so the caller decides what a
// failure means and must update the folder itself.
TResult<> TExtFtp::FtpChangeDir(const QString &DName)
{
    m_validListing = false;
    QString name = ModifyName(DName);
    // A prefix that differs from m_dir only in case takes the spelling of m_dir, for servers that
    // tell case apart: with m_dir "/Site", "/site/img" is sent as "/Site/img".
    if (!m_dir.isEmpty() && name.startsWith(m_dir, Qt::CaseInsensitive))
        name = m_dir + name.mid(m_dir.size());
    return m_session->cwd(MakeQuotedPath(name));
}

// The folder is read back from the server even when the move was refused; the result speaks of the
// move alone.
bool TExtFtp::ChangeOneDirUp()
{
    m_validListing = false;
    const TResult<> r = m_session->cdup();
    storeError(r);
    m_changeDirResponse = QString::number(m_session->lastReply().code) + u' ' + m_session->lastReply().firstLine();
    m_currentDir = GetCurrentDir();
    return r.Ok();
}

// Enters a folder, reconnecting once after a connection failure, and works out the new
// m_currentDir from the reply. An empty name succeeds without a command.
bool TExtFtp::ChangeToDir(const QString &DName)
{
    if (DName.isEmpty())
        return true;
    TResult<> r = FtpChangeDir(DName);
    bool result = r.Ok();
    if (!r.Ok()) {
        storeError(r);
        if (errorClass(r) == ecConnection) {
            logReconnect();
            pause(200);
            if (!DoConnect(1, false))
                return false;
            // back to where we were, then to the folder; both must work
            if (!IsAbsoluteFtpPath(DName) && !m_currentDir.isEmpty() && !FtpChangeDir(m_currentDir).Ok())
                return false;
            r = FtpChangeDir(DName);
            result = r.Ok();
            storeError(r);
        }
    }
    m_changeDirResponse = QString::number(m_session->lastReply().code) + u' ' + m_session->lastReply().firstLine();
    if (!result)
        return false;
    const int code = m_session->lastReply().code;
    if (code == 250 || code == 200) {
        const QString line = m_session->lastReply().firstLine();
        QString dir;
        // A quoted path wins over a bare one. Without quotes everything from the first slash on is
        // taken, so "Changed to /www/img" gives "/www/img".
        if (line.contains(u'"')) {
            QString rest = line.mid(line.indexOf(u'"'));
            dir = ReadNextQuotedString(rest, u' ', u'"');
        } else if (line.contains(u'/')) {
            dir = line.mid(line.indexOf(u'/'));
        }
        dir = dir.trimmed();
        // vsftpd says "Directory successfully changed." without a path
        if (!dir.isEmpty() && dir.startsWith(u'/'))
            m_currentDir = dir;
        else if (IsAbsoluteFtpPath(DName))
            m_currentDir = DName;
        else
            return ReadCurrentDir(m_currentDir);
    } else {
        logLine(_("Reported error: ") + QStringLiteral(" - ") + m_idError);
    }
    return true;
}

int TExtFtp::ChangeToNewDir(const QString &DName)
{
    return changeToNewDir(DName, true);
}

// Returns 0 when the folder could be entered at once or the name is empty, 1 when it was entered
// after the MKD, and -1 when it could not be entered. Pass tryEnter as false when the server has
// just refused to enter the folder, which saves a useless CWD.
int TExtFtp::changeToNewDir(const QString &DName, bool tryEnter)
{
    if (DName.isEmpty())
        return 0;
    if (tryEnter && ChangeToDir(DName))
        return 0;
    const TResult<> r = m_session->mkd(MakeQuotedPath(ModifyName(DName)));
    m_idError.clear();
    const Reply reply = m_session->lastReply();
    m_changeDirResponse = QString::number(reply.code) + u' ' + reply.firstLine();
    if (!r.Ok()) {
        SetIndyError(QString::number(reply.code) + u' ' + reply.firstLine());
        m_lastFailure = clientText(r.Message());
        // MKD is also refused for a folder that exists already, so entering it decides. The
        // refusal was stored first, as the next command replaces the last reply.
        return ChangeToDir(DName) ? 1 : -1;
    }
    const QString line = reply.firstLine();
    QString path;
    // Cuts off the text after the closing quote: "/www/new" created becomes just the quoted path,
    // which parsePwd can read.
    const qsizetype last = line.lastIndexOf(u'"');
    if (last > 0)
        path = Ftp::parsePwd(line.left(last + 1)).value_or(QString());
    // The server's path is used only if it decoded cleanly and begins with the folder we are in;
    // otherwise the name asked for is entered instead.
    if (path.isEmpty() || path.contains(QChar(0xFFFD)) || Ftp::holdsRawBytes(path)
        || !path.startsWith(m_currentDir, Qt::CaseInsensitive))
        path = DName;
    return ChangeToDir(path) ? 1 : -1;
}

// Goes to a folder and makes the levels that are missing. One CWD with the whole path is tried
// first, and only if it fails is the path walked level by level. An empty name moves nowhere and
// just reads the current folder again.
bool TExtFtp::ForceDir(const QString &DName)
{
    m_dCount = 0;
    bool result = true;
    if (!DName.isEmpty()) {
        QString name = ModifyName(DName);
        const TResult<> entered = FtpChangeDir(name);
        // the whole path as one level ("site", "/site"): refused just now, so it is made at once
        const QString whole = QString(name).remove(QRegularExpression(QStringLiteral("^/+|/+$")));
        // Only a protocol refusal shows that the folder cannot be entered. After a connection
        // failure nothing is known about it, so the normal attempt to enter is kept.
        const bool oneLevel = errorClass(entered) == ecProtocol && !whole.isEmpty() && !whole.contains(u'/');
        if (entered.Ok()) {
            // a leading or trailing "/" is no level: "a/b/" counts 2, so ForceDirUp comes back
            QString levels = name;
            while (levels.endsWith(u'/'))
                levels.chop(1);
            m_dCount = CountSubStr(QStringLiteral("/"), levels.startsWith(u'/') ? levels.mid(1) : levels) + 1;
        } else {
            bool absolute = false;
            result = true;
            // The base folder is entered in one step and never made; only the rest is walked. With
            // m_dir "/home/u", the name "/home/u/www/img" leaves "www/img". A base of just "/" is
            // left to the general case below.
            if (m_dir.size() >= 2 && name.startsWith(m_dir, Qt::CaseInsensitive)) {
                if (const TResult<> r = m_session->cwd(MakeQuotedPath(m_dir)); !r.Ok()) {
                    storeError(r);
                    result = false;
                } else {
                    name = name.mid(m_dir.size());
                    if (name.startsWith(u'/'))
                        name = name.mid(1);
                    absolute = true;
                }
            }
            if (result && !absolute) {
                QString first = ReadNextString(name, u'/');
                // An empty first part means a leading slash, which is put back on the first level:
                // "/site/img" gives "/site" and leaves "img". For "/" alone the result is "/",
                // which is entered but never made.
                if (first.isEmpty()) {
                    absolute = true;
                    first = u'/' + ReadNextString(name, u'/');
                }
                if (first != u"/") {
                    result = changeToNewDir(first, !(oneLevel && name.isEmpty())) >= 0;
                    if (result)
                        ++m_dCount;
                } else {
                    result = ChangeToDir(first);
                }
            }
            while (result && !name.isEmpty()) {
                const QString part = ReadNextString(name, u'/');
                // Doubled and trailing slashes give empty parts, which are no levels.
                if (part.isEmpty())
                    continue;
                if (ChangeToNewDir(part) < 0)
                    result = false;
                else
                    ++m_dCount;
            }
            // After a walk from the base folder or the root there is no relative way back, so
            // ForceDirUp will send nothing.
            if (absolute)
                m_dCount = 0;
        }
    }
    m_currentDir = GetCurrentDir();
    return result;
}

// Makes the folder and enters it. A protocol refusal may mean that it exists or that a parent is
// missing, and ForceDir copes with both; other failures end here.
bool TExtFtp::CreateDir(const QString &DName)
{
    m_validListing = false;
    const TResult<> r = m_session->mkd(MakeQuotedPath(ModifyName(DName)));
    if (!r.Ok()) {
        if (errorClass(r) != ecProtocol) {
            storeError(r);
            return false;
        }
        return ForceDir(DName);
    }
    return ChangeToDir(DName);
}

// Sends one CDUP for each level that ForceDir counted. The count is then cleared, so that a second
// call does not climb further.
bool TExtFtp::ForceDirUp()
{
    m_validListing = false;
    for (int i = 0; i < m_dCount; ++i)
        if (const TResult<> r = m_session->cdup(); !r.Ok()) {
            storeError(r);
            return false;
        }
    m_dCount = 0;
    m_currentDir = GetCurrentDir();
    return true;
}

bool TExtFtp::SetRemoteDir(const QString &Dir)
{
    const bool r = ForceDir(Dir);
    m_validListing = false;
    return r;
}

bool TExtFtp::DeleteDir(const QString &DName)
{
    m_validListing = false;
    const TResult<> r = m_session->rmd(MakeQuotedPath(ModifyName(DName)));
    storeError(r);
    return r.Ok();
}

// DCount is added to, not reset, so the caller sets its starting value.
bool TExtFtp::DeleteEmptyDirs(const QString &DName, bool DelRoot, int &DCount, const std::atomic<bool> *WasCanceled)
{
    return deleteEmptyDirs(DName, DelRoot, DCount, WasCanceled, 0);
}

bool TExtFtp::depthExceeded(int depth, const QString &DName)
{
    // A folder exactly at MaxDirDepth is still walked; the next level down is refused.
    if (depth <= MaxDirDepth)
        return false;
    // a server may list a folder that leads back to itself, or an endless chain
    SetIndyError(TryFormat(_("Folders nested deeper than %d levels: %s"), MaxDirDepth, DName));
    logError();
    return true;
}

// The common entry of the recursive deletions. An empty name stands for the current folder and
// sends no CWD, so callers must send their CDUP only when they passed a name.
bool TExtFtp::enterWalkedDir(const QString &DName, int depth)
{
    m_validListing = false;
    if (depthExceeded(depth, DName))
        return false;
    const QString here = m_currentDir;
    if (!DName.isEmpty() && !FtpChangeDir(DName).Ok()) {
        (void)FtpChangeDir(here);
        return false;
    }
    return true;
}

// Works from the deepest folders up, because a folder may become empty only once its subfolders
// are gone. DelRoot spares just the top folder: the recursion passes true for those below.
bool TExtFtp::deleteEmptyDirs(const QString &DName, bool DelRoot, int &DCount, const std::atomic<bool> *WasCanceled,
                              int depth)
{
    if (!enterWalkedDir(DName, depth))
        return false;
    auto listed = m_session->list();
    storeError(listed);
    bool result = listed.Ok();
    std::vector<ListEntry> entries = listed.ValueOr({});
    QStringList subDirs;
    for (const ListEntry &e : entries)
        if (e.isDir && IsPlainFtpName(e.name))
            subDirs << RetrieveName(e.name);
    TLongWork::ProcessEvents(); // nothing on a worker's thread
    for (const QString &sub : subDirs) {
        if (!result)
            break;
        result = deleteEmptyDirs(sub, true, DCount, WasCanceled, depth + 1);
    }
    // A cancel becomes a failed result. The outer levels then still climb back with CDUP but
    // delete nothing more.
    if (WasCanceled)
        result = result && !WasCanceled->load();
    TLongWork::ProcessEvents(); // nothing on a worker's thread
    if (!DName.isEmpty()) {
        int count = 0;
        if (result) {
            // The folder is listed again, since the first listing is out of date after the
            // recursion. Files count too: a single one keeps the folder.
            auto again = m_session->list();
            storeError(again);
            result = again.Ok();
            entries = again.ValueOr({});
            for (const ListEntry &e : entries)
                if (e.name != u"." && e.name != u"..")
                    ++count;
        }
        // The folder has to be left before it can be removed, as DeleteDir names it from its
        // parent.
        if (!m_session->cdup().Ok())
            result = false;
        if (result && count == 0 && DelRoot) {
            result = DeleteDir(DName);
            if (result)
                ++DCount;
        }
        m_validListing = false;
    }
    // Only the outermost call fetches the listing again, once the whole walk is over.
    if (depth == 0)
        GetFileList();
    return result;
}

bool TExtFtp::DeleteTree(const QString &DName, bool DelRoot, int &FCount)
{
    return deleteTree(DName, DelRoot, FCount, 0);
}

// Deletes the files first, then the subfolders, then the folder itself from its parent. With an
// empty DName the contents of the current folder go but the folder stays, whatever DelRoot says.
// FCount counts files only.
bool TExtFtp::deleteTree(const QString &DName, bool DelRoot, int &FCount, int depth)
{
    if (!enterWalkedDir(DName, depth))
        return false;
    auto listed = m_session->list();
    if (!listed.Ok()) {
        storeError(listed);
        // Climbs out again, so that the caller's next command does not run one level too deep.
        if (!DName.isEmpty())
            (void)m_session->cdup();
        return false;
    }
    const std::vector<ListEntry> entries = listed.Value();
    QStringList subDirs;
    for (const ListEntry &e : entries) {
        // "../x", "/etc/passwd" or "/" would reach outside the folder being deleted
        if (!IsPlainFtpName(e.name))
            continue;
        if (e.isDir) {
            subDirs << RetrieveName(e.name);
            continue;
        }
        // A refused file is recorded but does not stop the walk or change the result by itself.
        if (const TResult<> r = m_session->dele(MakeQuotedPath(e.name)); r.Ok())
            ++FCount;
        else
            storeError(r);
        TLongWork::ProcessEvents(); // nothing on a worker's thread
    }
    bool result = true;
    for (const QString &sub : subDirs) {
        if (!result)
            break;
        result = deleteTree(sub, true, FCount, depth + 1);
    }
    if (!DName.isEmpty()) {
        if (!m_session->cdup().Ok())
            result = false;
        if (DelRoot && result)
            result = DeleteDir(DName);
    }
    m_validListing = false;
    return result;
}

int TExtFtp::DirFiles(const QString &DName)
{
    return dirFiles(DName, 0);
}

// Counts the files of a folder and of those below it. A folder that cannot be entered or listed
// adds 0 instead of failing, so the number may be too low.
int TExtFtp::dirFiles(const QString &DName, int depth)
{
    if (depthExceeded(depth, DName))
        return 0;
    const QString name = ModifyName(DName);
    if (!name.isEmpty() && !FtpChangeDir(name).Ok())
        return 0;
    TFileList files;
    TDirectoryList dirs;
    int count = 0;
    if (GetFileList(files) && GetDirList(dirs)) {
        for (int i = 0; i < files.Count(); ++i)
            if (IsPlainFtpName(files.Objects(i)->FFileName))
                ++count;
        QStringList subs;
        for (int i = 0; i < dirs.Count(); ++i)
            if (IsPlainFtpName(dirs.Objects(i)->FFileName))
                subs << dirs.Strings(i);
        for (const QString &s : subs)
            count += dirFiles(s, depth + 1);
    }
    // Matches the move at the top: without a name nothing was entered, and climbing would leave
    // the caller's folder.
    if (!name.isEmpty())
        ChangeOneDirUp();
    return count;
}

