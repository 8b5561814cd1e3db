#include "editor/MacroPage.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kToolIcon = 16;
constexpr int kToolButtons = 6;
} // namespace

TMacroPage::TMacroPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsMacros"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("MacroSplitter"));
    m_splitter->setChildrenCollapsible(false);
    outer->addWidget(m_splitter);

    m_listPanel = new QWidget(m_splitter);
    m_listPanel->setObjectName(QStringLiteral("pnlMacroList"));
    auto *lv = new QVBoxLayout(m_listPanel);
    lv->setContentsMargins(2, 2, 2, 2);
    lv->setSpacing(2);
    auto *caption = new QLabel(QStringLiteral("Macros:"), m_listPanel);
    m_lbMacros = new QListWidget(m_listPanel);
    m_lbMacros->setObjectName(QStringLiteral("lbMacros"));
    m_lbMacros->setSelectionMode(QAbstractItemView::SingleSelection);
    caption->setBuddy(m_lbMacros);
    auto *listRow = new QHBoxLayout;
    listRow->setSpacing(2);
    auto *moveButtons = new QVBoxLayout;
    moveButtons->setSpacing(2);
    m_btnUp = new QToolButton(m_listPanel);
    m_btnUp->setObjectName(QStringLiteral("btnMacroUp"));
    m_btnDown = new QToolButton(m_listPanel);
    m_btnDown->setObjectName(QStringLiteral("btnMacroDown"));
    moveButtons->addWidget(m_btnUp);
    moveButtons->addWidget(m_btnDown);
    moveButtons->addStretch(1);
    listRow->addWidget(m_lbMacros, 1);
    listRow->addLayout(moveButtons);
    m_toolBar = new QToolBar(m_listPanel);
    m_toolBar->setObjectName(QStringLiteral("tbMacros"));
    m_toolBar->setIconSize(QSize(kToolIcon, kToolIcon));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    lv->addWidget(caption);
    lv->addLayout(listRow, 1);
    lv->addWidget(m_toolBar);

    auto *previewPanel = new QWidget(m_splitter);
    auto *pv = new QVBoxLayout(previewPanel);
    pv->setContentsMargins(2, 2, 2, 2);
    pv->setSpacing(2);
    auto *previewCaption = new QLabel(QStringLiteral("Preview:"), previewPanel);
    m_memPreview = new QPlainTextEdit(previewPanel);
    m_memPreview->setObjectName(QStringLiteral("memPreview"));
    m_memPreview->setReadOnly(true);
    m_memPreview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memPreview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memPreview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    previewCaption->setBuddy(m_memPreview);
    pv->addWidget(previewCaption);
    pv->addWidget(m_memPreview, 1);

    m_splitter->addWidget(m_listPanel);
    m_splitter->addWidget(previewPanel);
    m_splitter->setStretchFactor(1, 1);
    m_listPanel->setMinimumWidth(MinListWidth());
    m_listWidth = MinListWidth();
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        m_listWidth = m_splitter->sizes().value(0, m_listWidth);
        emit listWidthChanged(m_listWidth);
    });
}

int TMacroPage::MinListWidth() const
{
    // One tool button as the tool bar lays it out.
    QToolButton probe;
    probe.setIconSize(QSize(kToolIcon, kToolIcon));
    probe.setToolButtonStyle(Qt::ToolButtonIconOnly);
    probe.setIcon(QIcon::fromTheme(QStringLiteral("document-new")));
    return kToolButtons * probe.sizeHint().width() + 6;
}

int TMacroPage::ListWidth() const
{
    return m_listWidth;
}

void TMacroPage::SetListWidth(int width)
{
    const int w = qMax(width, MinListWidth());
    m_listWidth = w;
    const int total = qMax(m_splitter->width(), w + 100);
    m_splitter->setSizes({w, total - w});
}
