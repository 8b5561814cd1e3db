#pragma once

#include <QDialog>
#include <QPoint>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class THistoryCombo;

// The transfer mode value: the scope in the low 3 bits, then the flags.
enum TTransferModeBits : int {
    tmScopeMask = 7,
    tmCurrentFile = 0, // only the current file
    tmCurrentDir = 1,  // the project files in the current file's folder
    tmAllFiles = 2,    // all project files (returned with tmSubDirs: 10)
    tmFolder = 3,      // the files of a chosen folder
    tmChanged = 4,     // the files of modified open documents
    tmSubDirs = 8,
    tmSync = 16,       // delete destination files without a local counterpart
    tmOverwrite = 32,  // copy without comparing times
};

// Asks which files of the project to publish and how.
class TTransferDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTransferDialog(QWidget *parent = nullptr);
    ~TTransferDialog() override;

    // Keeps the filter history in the section "TransferFilter" of that file.
    void LoadFromIni(const QString &iniName);

    // dest: "host|remote path" for an FTP destination, else a folder. prPath: project folder.
    // transferMode: preset in, choice out. directory: in the active document (empty: none),
    // out the chosen folder for tmFolder (absolute, trailing "/"). subDirs: folder history as
    // comma text, in and out. filter: in a preset (empty keeps the box), out the mask for
    // tmFolder, "*.*" otherwise. True for "Start".
    bool Execute(const QString &dest, const QString &prPath, QPoint pos, int &transferMode,
                 QString &directory, QString &subDirs, QString &filter);

    void accept() override;

private:
    void showTransferMode(int mode);
    void onCurrentFile();
    void onProjectScope();
    void onFolderScope();
    void onFolderButton();
    QString relativeFolder(const QString &folder) const;

    QLabel *m_lblHostname = nullptr;
    QLabel *m_lblHost = nullptr;
    QLabel *m_lblVerz = nullptr;
    QLabel *m_lblDest = nullptr;
    QRadioButton *m_rbTransferMode0 = nullptr;
    QLabel *m_lblFile = nullptr;
    QRadioButton *m_rbTransferMode1 = nullptr;
    QLabel *m_lblDir = nullptr;
    QRadioButton *m_rbTransferMode2 = nullptr;
    QRadioButton *m_rbTransferMode4 = nullptr;
    QRadioButton *m_rbTransferMode3 = nullptr;
    THistoryCombo *m_edPath = nullptr;
    QToolButton *m_btnPath = nullptr;
    QCheckBox *m_cbSubDir = nullptr;
    QLabel *m_lblFilter = nullptr;
    THistoryCombo *m_edFilter = nullptr;
    QCheckBox *m_cbSync = nullptr;
    QCheckBox *m_cbOverwrite = nullptr;
    QPushButton *m_okBtn = nullptr;
    QPushButton *m_cancelButton = nullptr;

    QString m_iniName;
    QString m_prPath;
    QString m_fPath;
};
