// The main window's upper panel above the documents and its macro page.
#include "editor/Queltofrm.h"

#include "editor/MacroPage.h"
#include "editor/StartScreen.h"
#include "editor/UpperPanel.h"

#include <QAction>
#include <QIcon>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

void THauptForm::CreateUpperPanel(QWidget *docArea, QVBoxLayout *docLayout)
{
    m_upperPanel = new TUpperPanel(docArea);
    docLayout->addWidget(m_upperPanel);
    m_macroPage = new TMacroPage(m_upperPanel);
    m_upperPanel->AddPage(m_macroPage);
    connect(m_upperPanel, &TUpperPanel::heightDragged, this, [this](int h) { Settings.Form.EditSplit = h; });
    connect(m_macroPage, &TMacroPage::listWidthChanged, this, [this](int w) { Settings.Form.MacroSplit = w; });

    m_showMacros = new QAction(QStringLiteral("&Text macros"), this);
    m_showMacros->setObjectName(QStringLiteral("ActionShowMacros"));
    m_showMacros->setCheckable(true);
    m_showMacros->setStatusTip(QStringLiteral("Show or hide text macros"));
    connect(m_showMacros, &QAction::triggered, this, [this](bool on) { ShowMacroPanel(on); });
    m_actions << m_showMacros;
    if (m_macroButton) {
        m_macroButton->setToolTip(QStringLiteral("Show or hide text macros"));
        m_macroButton->setAutoRaise(true);
        connect(m_macroButton, &QToolButton::clicked, this, [this] { ShowMacroPanel(!m_macrosShown); });
    }
    connect(m_pcLeft, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget *left = m_pcLeft->widget(index);
        for (const auto &link : std::as_const(m_upperLinks))
            if (link.first == left) {
                ShowUpperPage(link.second);
                return;
            }
        ShowMacroPage();
    });
    UpdateMacroButton();
}

void THauptForm::LinkUpperPage(QWidget *leftPage, QWidget *upperPage)
{
    if (m_upperPanel->Pages()->indexOf(upperPage) < 0)
        m_upperPanel->AddPage(upperPage);
    m_upperLinks.append(qMakePair(leftPage, upperPage));
    if (m_pcLeft->currentWidget() == leftPage)
        ShowUpperPage(upperPage);
}

void THauptForm::ShowUpperPage(QWidget *page)
{
    if (m_upperPanel->Pages()->indexOf(page) < 0)
        m_upperPanel->AddPage(page);
    EndMacroEdit();
    m_upperPanel->ShowPage(page);
    m_upperPanel->SetPagesHeight(Settings.Form.EditSplit);
    m_macroButton->setEnabled(false);
    m_showMacros->setEnabled(false);
}

void THauptForm::ShowMacroPage()
{
    m_upperPanel->ShowPage(m_macroPage);
    m_upperPanel->SetPagesHeight(m_macrosShown ? Settings.Form.EditSplit : 0);
    m_macroButton->setEnabled(true);
    m_showMacros->setEnabled(true);
    UpdateMacroButton();
}

void THauptForm::ShowMacroPanel(bool show)
{
    m_macrosShown = show;
    if (!show)
        EndMacroEdit();
    if (m_upperPanel->CurrentPage() == m_macroPage)
        ShowMacroPage();
    else
        UpdateMacroButton();
}

void THauptForm::UpdateMacroButton()
{
    // "UP" while the page is open, "DOWN" while it is closed.
    m_macroButton->setIcon(QIcon::fromTheme(m_macrosShown ? QStringLiteral("go-up") : QStringLiteral("go-down")));
    m_macroButton->setProperty("glyph", m_macrosShown ? QStringLiteral("UP") : QStringLiteral("DOWN"));
    m_showMacros->setChecked(m_macrosShown);
}

void THauptForm::EndMacroEdit()
{
    m_macroPage->Preview()->setReadOnly(true);
}
