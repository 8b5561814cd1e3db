#include "editor/UpperPanel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

TUpperPanel::TUpperPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlUpper"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_pcTop = new QStackedWidget(this);
    m_pcTop->setObjectName(QStringLiteral("pcTop"));
    m_pnlSplit = new QWidget(this);
    m_pnlSplit->setObjectName(QStringLiteral("pnlSplit"));
    m_pnlSplit->setFixedHeight(2);
    m_pnlSplit->setCursor(Qt::SplitVCursor);
    m_pnlSplit->setAutoFillBackground(true);
    m_pnlSplit->setBackgroundRole(QPalette::Mid);
    m_pnlSplit->installEventFilter(this);
    v->addWidget(m_pcTop);
    v->addWidget(m_pnlSplit);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    SetPagesHeight(0);
}

int TUpperPanel::AddPage(QWidget *page)
{
    return m_pcTop->addWidget(page);
}

void TUpperPanel::ShowPage(QWidget *page)
{
    if (m_pcTop->indexOf(page) >= 0)
        m_pcTop->setCurrentWidget(page);
}

QWidget *TUpperPanel::CurrentPage() const
{
    return m_pcTop->currentWidget();
}

void TUpperPanel::SetPagesHeight(int height)
{
    m_height = qMax(0, height);
    m_pcTop->setFixedHeight(m_height);
    setFixedHeight(m_height > 0 ? m_height + m_pnlSplit->height() : 0);
    setVisible(m_height > 0);
}

bool TUpperPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_pnlSplit)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            break;
        m_dragging = true;
        m_dragStartY = int(me->globalPosition().y());
        m_dragStartHeight = m_height;
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            break;
        auto *me = static_cast<QMouseEvent *>(event);
        // Never so small that the next start would drop the height, never past the documents.
        const int room = parentWidget() ? parentWidget()->height() - 60 : m_height;
        const int h = m_dragStartHeight + int(me->globalPosition().y()) - m_dragStartY;
        SetPagesHeight(qBound(MinDragHeight, h, qMax(MinDragHeight, room)));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_dragging)
            break;
        m_dragging = false;
        emit heightDragged(m_height);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
