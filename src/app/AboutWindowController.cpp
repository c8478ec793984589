#include "AboutWindowController.h"

#include "AccessibleRole.h"
#include "AppConstants.h"
#include "Fonts.h"
#include "MakerLogo.h"
#include "Workspace.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The maker's mark, image or text: one group that carries the maker's name for assistive technology.
class AboutBrandMark : public QWidget {
    Q_OBJECT
public:
    explicit AboutBrandMark(QWidget* parent) : QWidget(parent) {
        AccessibleRole::publish("AboutBrandMark", QAccessible::Grouping);
        setAccessibleName(QStringLiteral("ORVELLE LABS"));
    }
};

// Plain-text format keeps the label from reading markup in the given text, and the colour goes
// through the palette's WindowText role rather than a style sheet.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// The lambda keeps its own copy of url, and the button as connection context drops the connection
// with the button; a title of "Website" gives the object name "aboutLink.Website" and the tooltip
// "Open Website."
QPushButton* aboutLink(const QString& title, const QUrl& url, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QStringLiteral("aboutLink.") + title);
    button->setToolTip(QStringLiteral("Open ") + title + QLatin1Char('.'));
    QObject::connect(button, &QPushButton::clicked, button, [url] { Workspace::openUrl(url); });
    return button;
}

QColor whiteAt(double opacity) {
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}

} // namespace

AboutWindowView::AboutWindowView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("aboutWindowView"));
    setFixedSize(520, 420);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.02f, 0.05f, 0.07f));
    setPalette(palette);

    // The stretches before the brand mark and after the links share the spare height equally,
    // keeping the column vertically centred in the fixed area.
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(28, 28, 28, 28);
    stack->setSpacing(18);
    stack->addStretch(1);

    m_brandMark = new AboutBrandMark(this);
    m_brandMark->setObjectName(QStringLiteral("brandMark"));
    new QVBoxLayout(m_brandMark);
    m_brandMark->layout()->setContentsMargins(0, 0, 0, 0);
    m_brandMark->layout()->setSpacing(8);
    stack->addWidget(m_brandMark, 0, Qt::AlignHCenter);

    auto* titles = new QVBoxLayout();
    titles->setSpacing(6);
    QLabel* name =
        makeLabel(QStringLiteral("KOLVANE Project Backup"), Fonts::system(24, QFont::Bold), Qt::white, this);
    name->setObjectName(QStringLiteral("productName"));
    titles->addWidget(name);
    QLabel* version = makeLabel(QStringLiteral("Version ") + AppConstants::versionDisplay(),
                                Fonts::system(13, QFont::DemiBold), whiteAt(0.68), this);
    version->setObjectName(QStringLiteral("versionText"));
    titles->addWidget(version);
    stack->addLayout(titles);

    QLabel* copyright = makeLabel(QStringLiteral("© 2026 Orvelle Labs. All rights reserved."),
                                  Fonts::system(12, QFont::Medium), whiteAt(0.62), this);
    copyright->setObjectName(QStringLiteral("copyrightText"));
    stack->addWidget(copyright);

    auto* dividerRow = new QHBoxLayout();
    dividerRow->setContentsMargins(26, 0, 26, 0);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(255,255,255,40);"));
    dividerRow->addWidget(divider);
    stack->addLayout(dividerRow);

    auto* links = new QHBoxLayout();
    links->setSpacing(10);
    links->addStretch(1);
    links->addWidget(aboutLink(QStringLiteral("Website"), AppConstants::orvelleLabsURL(), this));
    links->addWidget(aboutLink(QStringLiteral("Manual"), AppConstants::manualURL(), this));
    links->addWidget(
        aboutLink(QStringLiteral("Third Party Licenses"), AppConstants::thirdPartyLicensesURL(), this));
    links->addStretch(1);
    stack->addLayout(links);
    stack->addStretch(1);

    rebuildBrandMark();
}

QPixmap AboutWindowView::orvelleLogo() {
    return QPixmap::fromImage(ORVELLELabsLogoAsset::freshImage());
}

// Rebuilding before the base handler means each reopening of the hidden window shows the logo as
// it loads now, not as it loaded at construction.
void AboutWindowView::showEvent(QShowEvent* event) {
    rebuildBrandMark();
    QWidget::showEvent(event);
}

void AboutWindowView::rebuildBrandMark() {
    QLayout* layout = m_brandMark->layout();
    // takeAt(0) repeats until the layout is empty, and each item's widget is deleted with it, so
    // no earlier logo or text mark stays behind as a child.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QPixmap logo = orvelleLogo();
    // The image branch returns early, so exactly one of image or text mark is added per rebuild.
    if (!logo.isNull()) {
        auto* image = new QLabel(m_brandMark);
        image->setObjectName(QStringLiteral("orvelleLogo"));
        image->setFixedSize(180, 78);
        image->setAlignment(Qt::AlignCenter);
        // A 720 by 312 image, for example, scales by 0.25 to exactly 180 by 78 without distortion.
        image->setPixmap(logo.scaled(180, 78, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        layout->addWidget(image);
        return;
    }
    auto* textMark = new QWidget(m_brandMark);
    textMark->setObjectName(QStringLiteral("textMark"));
    auto* row = new QHBoxLayout(textMark);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const QFont font = Fonts::system(20, QFont::Bold);
    QLabel* left = makeLabel(QStringLiteral("ORVELLE"), font, Qt::white, textMark);
    left->setObjectName(QStringLiteral("textMarkLeft"));
    QLabel* right = makeLabel(QStringLiteral(" LABS"), font, QColor::fromRgbF(0.2f, 0.56f, 1.0f), textMark);
    right->setObjectName(QStringLiteral("textMarkRight"));
    row->addWidget(left);
    row->addWidget(right);
    layout->addWidget(textMark);
}

// Allocated once and never deleted, so the instance is not destroyed during process exit.
AboutWindowController& AboutWindowController::shared() {
    static AboutWindowController* instance = new AboutWindowController();
    return *instance;
}

void AboutWindowController::show() {
    // m_window is a QPointer, so it reads null again if the window is ever destroyed, and a new
    // one is then built here.
    if (!m_window) {
        auto* window = new AboutWindowView();
        window->setWindowTitle(QStringLiteral("About KOLVANE Project Backup"));
        window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::CustomizeWindowHint);
        // Closing the About window while it is the last visible one does not end the application,
        // and closing only hides it, so m_window stays valid.
        window->setAttribute(Qt::WA_QuitOnClose, false);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // Centring happens only when the window is first created; later calls leave it wherever it
        // was moved.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(0, 0), window->size());
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
        m_window = window;
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

#include "AboutWindowController.moc"
