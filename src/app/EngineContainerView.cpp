/*
 * Swaps one content widget in and out as the Python service's engine state moves between running,
 * starting, stopped and failed. stateChanged compares the new kind with the one shown: a change
 * rebuilds the content, while the same kind only updates the web view and refreshes. refresh
 * recolours labels tagged with the secondary or critical property, follows the fallback switch and
 * the error text, and runs again on show, palette, scheme and defaults changes. Start Engine and
 * Retry start an engine wait whose outcome is left to the next published state.
 */
#include "EngineContainerView.h"

#include "Contrast.h"
#include "EngineWait.h"
#include "Fonts.h"
#include "NotificationCenter.h"
#include "PythonService.h"
#include "ReloadableMainWebView.h"
#include "SchemeColor.h"
#include "SharedNames.h"
#include "SystemColors.h"
#include "UserDefaults.h"

#include <QCoroTask>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* makeLabel(const QString& text, const QFont& font, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // Plain text, so an error message or title is never read as rich-text markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// Return presses Start Engine unless the focus is on another button, which then takes it.
QPushButton* makeButton(const QString& text, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    return button;
}

// Centred vertically between two stretches; the caller closes it with finish().
QVBoxLayout* centredStack(QWidget* content) {
    auto* stack = new QVBoxLayout(content);
    stack->setSpacing(16);
    stack->addStretch(1);
    return stack;
}

QWidget* finish(QWidget* content) {
    // Relies on the content's layout being the QVBoxLayout made by centredStack; this closing
    // stretch balances the first one so the items sit in the middle.
    static_cast<QVBoxLayout*>(content->layout())->addStretch(1);
    return content;
}

} // namespace

EngineContainerView::EngineContainerView(PythonService& pythonService, WebViewFactory makeWebView,
                                         QWidget* parent)
    : QWidget(parent), m_pythonService(pythonService), m_makeWebView(std::move(makeWebView)) {
    setObjectName(QStringLiteral("engineContainerView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&m_pythonService, &PythonService::stateChanged, this, &EngineContainerView::stateChanged);
    // An error or a defaults change alters text and button visibility without a new state kind, so
    // refresh is enough.
    connect(&m_pythonService, &PythonService::lastErrorChanged, this, &EngineContainerView::refresh);
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, &EngineContainerView::refresh);
    onSchemeChange(this, [this] { refresh(); });
    // Taken from the current state before the first rebuild, so the first content matches the
    // engine rather than the default stopped kind, and a later stateChanged with the same kind
    // does not rebuild.
    m_shownKind = m_pythonService.state().kind();
    rebuild();
}

void EngineContainerView::showEvent(QShowEvent* event) {
    // Refreshed before the base show, so the first frame already has the current colours and error
    // text.
    refresh();
    QWidget::showEvent(event);
}

void EngineContainerView::changeEvent(QEvent* event) {
    // m_content is null until the first rebuild, so a palette change during construction does
    // nothing.
    if (event->type() == QEvent::PaletteChange && m_content)
        refresh();
    QWidget::changeEvent(event);
}

void EngineContainerView::stateChanged() {
    const EngineState::Kind kind = m_pythonService.state().kind();
    if (kind == m_shownKind) {
        // Same content, new publication: a view update, which retries a page never committed.
        if (m_webView)
            m_webView->updateView();
        refresh();
        return;
    }
    // For example, going from starting to running stores running and rebuilds, replacing the
    // progress bar with the web page.
    m_shownKind = kind;
    rebuild();
}

void EngineContainerView::rebuild() {
    // Deleting the old content destroys its web view, error label and buttons, so those QPointer
    // members turn null; the button list is cleared so it holds only the new content's buttons.
    delete m_content;
    m_browserButtons.clear();
    switch (m_shownKind) {
    case EngineState::Kind::running:
        m_content = makeRunning();
        break;
    case EngineState::Kind::starting:
        m_content = makeStarting();
        break;
    case EngineState::Kind::stopped:
        m_content = makeStopped();
        break;
    case EngineState::Kind::failed:
        m_content = makeFailed();
        break;
    }
    layout()->addWidget(m_content);
    // The new labels and buttons get their colours and fallback visibility at once.
    refresh();
}

void EngineContainerView::refresh() {
    const bool fallback = m_pythonService.isBrowserFallbackEnabled();
    // Each Open in Browser button is shown only while the service's browser fallback is enabled.
    for (const QPointer<QPushButton>& button : std::as_const(m_browserButtons))
        if (button)
            button->setVisible(fallback);
    if (m_errorText) {
        const QString error = m_pythonService.lastError();
        m_errorText->setText(error);
        // The label is hidden only for a null error; an empty but non-null string keeps it shown.
        m_errorText->setVisible(!error.isNull());
    }
    const QColor secondary = SystemColors::secondaryLabel().resolved();
    // The failure title sits on the window background; the red deepens just enough to read there.
    const QColor red = Contrast::readableOnSurface(SystemColors::red(), SystemColors::windowBackground()).resolved();
    // findChildren searches the whole tree, so labels in any content are coloured by their tag
    // property, not by their name.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->property("secondary").toBool())
            setTextColor(label, secondary);
        else if (label->property("critical").toBool())
            setTextColor(label, red);
}

QPushButton* EngineContainerView::makeOpenInBrowser(QWidget* parent) {
    QPushButton* button =
        makeButton(QStringLiteral("Open in Browser"), QStringLiteral("openInBrowserButton"), parent);
    connect(button, &QPushButton::clicked, this, [this] { m_pythonService.openWebGUI(); });
    // Registered so refresh can follow the fallback switch; both the running toolbar and the
    // failed content use this button.
    m_browserButtons.append(button);
    return button;
}

QWidget* EngineContainerView::makeRunning() {
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("runningContent"));
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* toolbar = new QHBoxLayout();
    toolbar->setContentsMargins(12, 8, 12, 8);
    QLabel* title = makeLabel(QStringLiteral("Local GUI"), Fonts::system(12, QFont::Bold),
                              QStringLiteral("localGuiLabel"), content);
    title->setProperty("secondary", true);
    toolbar->addWidget(title);
    toolbar->addStretch(1);
    toolbar->addWidget(makeOpenInBrowser(content));
    QPushButton* reload = makeButton(QStringLiteral("Reload"), QStringLiteral("reloadButton"), content);
    // Reload posts a notification rather than calling the web view, leaving the reload to whatever
    // listens for it.
    connect(reload, &QPushButton::clicked, this,
            [] { NotificationCenter::defaultCenter().post(NotificationName::reloadMainWebView); });
    toolbar->addWidget(reload);
    stack->addLayout(toolbar);

    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    stack->addWidget(divider);
    // webURL is read only here, once each time the running content is built.
    m_webView = new ReloadableMainWebView(m_pythonService.webURL(), m_makeWebView, content);
    stack->addWidget(m_webView, 1);
    return content;
}

QWidget* EngineContainerView::makeStarting() {
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("startingContent"));
    QVBoxLayout* stack = centredStack(content);
    auto* progress = new QProgressBar(content);
    progress->setObjectName(QStringLiteral("startingProgress"));
    // A 0..0 range makes the bar a busy indicator.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    progress->setAccessibleName(QStringLiteral("Backup service is starting."));
    stack->addWidget(progress, 0, Qt::AlignHCenter);
    stack->addWidget(makeLabel(QStringLiteral("Backup service is starting."), Fonts::system(17, QFont::Bold),
                               QStringLiteral("startingTitle"), content));
    QLabel* detail = makeLabel(QStringLiteral("Preparing local backup services."), Fonts::system(13),
                               QStringLiteral("startingDetail"), content);
    detail->setProperty("secondary", true);
    stack->addWidget(detail);
    return finish(content);
}

QWidget* EngineContainerView::makeStopped() {
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("stoppedContent"));
    QVBoxLayout* stack = centredStack(content);
    stack->addWidget(makeLabel(QStringLiteral("Backup service is stopped."), Fonts::system(17, QFont::Bold),
                               QStringLiteral("stoppedTitle"), content));
    auto* start = new QPushButton(QStringLiteral("Start Engine"), content);
    start->setObjectName(QStringLiteral("startEngineButton"));
    start->setDefault(true);
    connect(start, &QPushButton::clicked, this, &EngineContainerView::startEngine);
    stack->addWidget(start, 0, Qt::AlignHCenter);
    return finish(content);
}

QWidget* EngineContainerView::makeFailed() {
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("failedContent"));
    QVBoxLayout* stack = centredStack(content);
    QLabel* title = makeLabel(QStringLiteral("Backup service could not be started."),
                              Fonts::system(17, QFont::Bold), QStringLiteral("failedTitle"), content);
    title->setProperty("critical", true);
    stack->addWidget(title);
    // Starts empty, and refresh, called at the end of rebuild, fills it from lastError. Only the
    // failed content sets this label, so for other kinds it stays null and refresh leaves the
    // error alone.
    m_errorText = makeLabel(QString(), Fonts::monospaced(13), QStringLiteral("failedError"), content);
    m_errorText->setProperty("secondary", true);
    m_errorText->setWordWrap(true);
    // Mouse-selectable, so the error text can be copied.
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorText->setContentsMargins(40, 0, 40, 0);
    stack->addWidget(m_errorText);
    auto* buttons = new QHBoxLayout();
    buttons->setAlignment(Qt::AlignCenter);
    QPushButton* retryButton = makeButton(QStringLiteral("Retry"), QStringLiteral("retryButton"), content);
    connect(retryButton, &QPushButton::clicked, this, &EngineContainerView::retry);
    buttons->addWidget(retryButton);
    buttons->addWidget(makeOpenInBrowser(content));
    stack->addLayout(buttons);
    return finish(content);
}

void EngineContainerView::startEngine() {
    // The task is not awaited; the view changes only when the service publishes its next state.
    ensureEngineRunningIgnoringOutcome(&m_pythonService, m_engineTimeoutSeconds);
}

void EngineContainerView::retry() {
    // Stops the service first, then starts the same wait that Start Engine uses.
    m_pythonService.stop();
    ensureEngineRunningIgnoringOutcome(&m_pythonService, m_engineTimeoutSeconds);
}
