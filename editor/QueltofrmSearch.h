#pragma once

#include "editor/QueltofrmTypes.h"
#include "foundation/LongWork.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class THistoryCombo;
class TMDIForm;
class TMainWindowServices;
class TTextFilter;
class TUnicodeIniFile;

Q_DECLARE_METATYPE(TTextBlockPos)

// Item data of the result and anchor trees.
enum TSearchTreeRole : int {
    srBlockRole = Qt::UserRole + 1, // TTextBlockPos of a hit or anchor node
    srMarkStartRole,                // the framed part of the node text: first character
    srMarkLengthRole,               // and its length
};

// Draws both trees: file nodes bold, hit and anchor nodes with their framed part in red.
class TSearchTreeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The main window's left pages "Search in files" and "Local anchors" and the page of
// search results in the upper panel. Searches take the files on the GUI thread one after
// another, read ahead on workers, and process pending events between them.
class TSearchPages : public QObject
{
    Q_OBJECT
public:
    explicit TSearchPages(TMainWindowServices &services);
    ~TSearchPages() override;

    // The pages "Search in files" and "Local anchors" after the explorer, the results in the
    // upper panel while the search page is shown; the histories read and written with the
    // settings.
    void Install();

    QWidget *SearchPage() const { return m_searchPage; }
    QWidget *AnchorPage() const { return m_anchorPage; }
    QWidget *ResultsPage() const { return m_resultsPage; }
    TTextFilter &Filter() const { return *m_filter; }

    // The four histories of the search page, kept with the main window's settings.
    void LoadFromIni(const TUnicodeIniFile &ini);
    void SaveToIni(TUnicodeIniFile &ini) const;

    // The left page control shows the search page.
    void EnterSearchPage();
    // Enabling of the scope buttons, the scope and the file types.
    void UpdateScope();

    void StartSearch();
    void SearchAnchors();
    void ExportAnchors();
    void OpenSelectedHit();
    void OpenSelectedAnchor();

    // A search or anchor scan is running.
    bool Searching() const { return m_running; }
    // Stops a running search after its current file.
    void RequestCancel();

    // Replaceable for tests: where the confirmation dialog appears.
    std::function<QPoint()> DialogPos;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateSearchPage();
    void CreateAnchorPage();
    void CreateResultsPage();
    void LeftPageChanged(QWidget *page);
    void ReplaceToggled(bool on);
    void ScopeClicked();
    void ChooseFolder();
    void SetStatus(QLabel *label, const QString &text);
    QStringList OpenFileNames(bool activeOnly) const;
    QTreeWidgetItem *AddFileNode(QTreeWidget *tree, const QString &text, bool sorted);
    void OpenAt(const QString &fileName, const TTextBlockPos &pos);
    void ReloadChanged(const QStringList &files);
    // The search is the program's long work while it runs.
    void SetRunning(bool on, TLongWorkKind kind = lwSearch);
    QString ProjectFolder() const;
    QString ActiveFileName() const;

    TMainWindowServices &m_services;
    std::unique_ptr<TTextFilter> m_filter;
    TSearchTreeDelegate *m_delegate = nullptr; // a child of the main window, outlives the trees
    QPointer<QWidget> m_searchPage;
    QPointer<QWidget> m_anchorPage;
    QPointer<QWidget> m_resultsPage;
    THistoryCombo *m_hcSearch = nullptr;
    QCheckBox *m_cbReplace = nullptr;
    THistoryCombo *m_hcReplace = nullptr;
    QCheckBox *m_cbConfirm = nullptr;
    QCheckBox *m_cbWord = nullptr;
    QCheckBox *m_cbCase = nullptr;
    THistoryCombo *m_hcSearchTypes = nullptr;
    QRadioButton *m_rbSearchOpen = nullptr;
    QRadioButton *m_rbSearchProject = nullptr;
    QRadioButton *m_rbSearchFolder = nullptr;
    THistoryCombo *m_hcSearchDir = nullptr;
    QToolButton *m_btnDir = nullptr;
    QCheckBox *m_cbSearchSubDir = nullptr;
    QPushButton *m_btnStart = nullptr;
    QLabel *m_laSearchStatus = nullptr;
    QProgressBar *m_pbSearch = nullptr;
    QTreeWidget *m_tvSearchresults = nullptr;
    QRadioButton *m_rbAnchorProject = nullptr;
    QRadioButton *m_rbAnchorOpen = nullptr;
    QRadioButton *m_rbAnchorCurrent = nullptr;
    QRadioButton *m_rbSortLines = nullptr;
    QRadioButton *m_rbSortAlpha = nullptr;
    QTreeWidget *m_tvAnchors = nullptr;
    QLabel *m_laAnchorStatus = nullptr;
    QProgressBar *m_pbAnchors = nullptr;
    QPushButton *m_btnAnchors = nullptr;
    QToolButton *m_btnExport = nullptr;
    bool m_running = false;
    bool m_cancel = false;
    std::unique_ptr<TLongWork> m_work;
};
