/*
 * Builds a window-modal dialog whose header holds a title, a subtitle and Close, over an
 * EngineContainerView showing the engine's content. A show asked for by the application starts an
 * engine wait. An application-wide event filter lets Escape on the dialog's own window reject it
 * even while the web page has focus. applyColors sets the colours for the scheme and is guarded
 * against the palette change it causes itself.
 */
#include "LegacyDashboardSheet.h"

#include "Appearance.h"
#include "EngineContainerView.h"
#include "EngineWait.h"
#include "Fonts.h"
#include "PythonService.h"
#include "SchemeColor.h"
#include "SystemColors.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace {

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

LegacyDashboardSheet::LegacyDashboardSheet(PythonService& pythonService, WebViewFactory makeWebView,
                                           QWidget* parent)
    : QDialog(parent), m_pythonService(pythonService) {
    setObjectName(QStringLiteral("legacyDashboardSheet"));
    setWindowTitle(QStringLiteral("Legacy Dashboard"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(1040, 720);
    setAutoFillBackground(true);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(16, 12, 16, 12);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(3);
    m_title = new QLabel(QStringLiteral("Legacy Dashboard"), this);
    m_title->setObjectName(QStringLiteral("legacyDashboardTitle"));
    m_title->setFont(Fonts::system(16, QFont::Bold));
    m_subtitle = new QLabel(QStringLiteral("Existing local dashboard fallback."), this);
    m_subtitle->setObjectName(QStringLiteral("legacyDashboardSubtitle"));
    m_subtitle->setFont(Fonts::system(12, QFont::Medium));
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    stack->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    stack->addWidget(divider);

    // The container starts with its own default timeout; setEngineTimeoutSeconds keeps it in step
    // with the sheet's.
    m_container = new EngineContainerView(m_pythonService, std::move(makeWebView), this);
    stack->addWidget(m_container, 1);
    applyColors();
    onSchemeChange(this, [this] { applyColors(); });
    // The web page takes every key while it has focus, Escape included. The sheet's window sees
    // each key before any widget does; the application's filter reaches that window even after
    // the web view has had it recreated for its GL surface.
    QCoreApplication::instance()->installEventFilter(this);
}

void LegacyDashboardSheet::setEngineTimeoutSeconds(double seconds) {
    // Both waits change together: the sheet's own wait on show and the container's for Start
    // Engine and Retry.
    m_engineTimeoutSeconds = seconds;
    m_container->setEngineTimeoutSeconds(seconds);
}

void LegacyDashboardSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window; only a
    // show asked for by the application starts a wait, and the task is not awaited.
    if (!event->spontaneous())
        ensureEngineRunningIgnoringOutcome(&m_pythonService, m_engineTimeoutSeconds);
}

bool LegacyDashboardSheet::eventFilter(QObject* watched, QEvent* event) {
    // A key for another window (a popup of the page, a dialog over the sheet) is not the sheet's.
    if (event->type() == QEvent::KeyPress && watched->isWindowType() && watched == windowHandle()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a bare Escape closes the sheet; Escape with a modifier, and every other key, passes
        // on to the page.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            reject();
            // Returning true consumes the key, so the page never sees it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LegacyDashboardSheet::changeEvent(QEvent* event) {
    // applyColors calls setPalette, which sends a PaletteChange back here; the flag stops that
    // from calling applyColors again.
    if (event->type() == QEvent::PaletteChange && !m_applyingColors)
        applyColors();
    QDialog::changeEvent(event);
}

void LegacyDashboardSheet::applyColors() {
    // The rollback sets the flag for this call and restores false when the call returns.
    const QScopedValueRollback guard(m_applyingColors, true);
    // Read once, so the background and both text colours resolve for the same scheme.
    const bool dark = Appearance::isDark();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, SystemColors::windowBackground().resolved(dark));
    setPalette(palette);
    setTextColor(m_title, SystemColors::primaryText().resolved(dark));
    setTextColor(m_subtitle, SystemColors::whiteBlack(0.62, 0.58).resolved(dark));
}
