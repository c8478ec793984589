/*
 * Builds the dark transition screen: a centred column with the logo above a nested status column
 * holding the label and the activity indicator, spaced 18 and 10 pixels. The constructor makes
 * every child and logs, and showEvent logs only the first time the view appears.
 */
#include "BrandTransitionView.h"

#include "BrandTransitionActivityIndicator.h"
#include "BrandTransitionDebugLog.h"
#include "BrandTransitionLogo.h"
#include "Fonts.h"

#include <QLabel>
#include <QVBoxLayout>

BrandTransitionView::BrandTransitionView(QWidget* parent) : QWidget(parent) {
    BrandTransitionDebugLog::log(QStringLiteral("BrandTransitionView init"));
    setObjectName(QStringLiteral("brandTransitionView"));
    // Auto-fill paints the Window role set just below, so the whole widget takes the brand
    // background instead of showing the parent's.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, backgroundColor());
    setPalette(palette);

    auto* stack = new QVBoxLayout(this);
    stack->setAlignment(Qt::AlignCenter);
    stack->setSpacing(18);
    m_logo = new BrandTransitionLogo(this);
    stack->addWidget(m_logo, 0, Qt::AlignHCenter);

    auto* status = new QVBoxLayout();
    status->setSpacing(10);
    auto* text = new QLabel(QStringLiteral("Preparing Workspace..."), this);
    text->setObjectName(QStringLiteral("preparingWorkspaceLabel"));
    text->setFont(Fonts::system(13, QFont::Medium));
    text->setAlignment(Qt::AlignCenter);
    QPalette textPalette = text->palette();
    textPalette.setColor(QPalette::WindowText, secondaryTextColor());
    text->setPalette(textPalette);
    status->addWidget(text, 0, Qt::AlignHCenter);
    m_indicator = new BrandTransitionActivityIndicator(this);
    status->addWidget(m_indicator, 0, Qt::AlignHCenter);
    stack->addLayout(status);
}

void BrandTransitionView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The flag limits the log line to the first show, so later hides and shows log nothing.
    if (!m_hasAppeared) {
        m_hasAppeared = true;
        BrandTransitionDebugLog::log(QStringLiteral("BrandTransitionView appears"));
    }
}
