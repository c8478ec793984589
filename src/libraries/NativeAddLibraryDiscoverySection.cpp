/*
 * Builds the discovery part of the add sheet: a header row with the intro text and scan button,
 * and below it at most one content widget. `refresh` chooses that widget from the model's
 * discovery state by a fixed precedence. It swaps the old widget out, so the layout only ever
 * holds the header and one content. Every button forwards to the model, whose `discoveryChanged`
 * signal brings control back to `refresh`. The technical-details disclosure keeps its expanded
 * state in the model, because the content is rebuilt on each change.
 */
#include "NativeAddLibraryDiscoverySection.h"

#include "Contrast.h"
#include "DisclosureGroup.h"
#include "Fonts.h"
#include "KitButton.h"
#include "KitLabel.h"
#include "NativeAddProjectLibrarySheetModel.h"
#include "NativeDashboardButtonStyles.h"
#include "NativeDiscoveredProjectLibraryRow.h"
#include "NativeLibraryFormSections.h"
#include "NativeLibrarySheetPalette.h"
#include "RoundedPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace Palette = NativeLibrarySheetPalette;
using NativeLibraryFormSections::text;

namespace {

QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

KitButton* compactButton(const QString& title, const QString& symbol, const QString& help,
                         const QString& name) {
    auto* button = new KitButton(title, NativeDashboardSecondaryButtonStyle{true}.look());
    button->setSymbolName(symbol);
    button->setToolTip(help);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace

NativeAddLibraryDiscoverySection::NativeAddLibraryDiscoverySection(NativeAddProjectLibrarySheetModel* model,
                                                                   std::function<void()> openLegacyDashboard,
                                                                   QWidget* parent)
    : QWidget(parent), m_model(model), m_openLegacyDashboard(std::move(openLegacyDashboard)) {
    setObjectName(QStringLiteral("discoverySection"));
    m_scanButton = new KitButton(QString(), NativeDashboardPrimaryButtonStyle{}.look());
    m_scanButton->setObjectName(QStringLiteral("scanButton"));
    m_scanButton->setToolTip(tr("Scan for Project Libraries."));
    m_scanButton->setAutoDefault(false);
    // The model is the connection's context, so the click stops reaching it once the model is
    // gone.
    connect(m_scanButton, &QPushButton::clicked, m_model, [this] { m_model->scanForProjectLibraries(); });

    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(10);
    KitLabel* intro = text(tr("Scan this workstation for Project Libraries that can be added to protection."),
                           Palette::helpFont(), Palette::secondaryTextColor());
    intro->setObjectName(QStringLiteral("discoveryIntro"));
    headerLayout->addWidget(intro, 1, Qt::AlignVCenter);
    headerLayout->addSpacing(12);
    headerLayout->addWidget(m_scanButton, 0, Qt::AlignVCenter);

    m_layout = column(this, 12);
    m_layout->addWidget(header);

    // A discovery change rebuilds everything below the header. A saving change only re-reads the
    // scan button, leaving the content below untouched.
    connect(m_model, &NativeAddProjectLibrarySheetModel::discoveryChanged, this,
            &NativeAddLibraryDiscoverySection::refresh);
    connect(m_model, &NativeLibraryFormModel::isSavingChanged, this,
            &NativeAddLibraryDiscoverySection::refreshScanButton);
    // Sets the button, `m_stateName` and the content once, before the first signal arrives.
    refresh();
}

void NativeAddLibraryDiscoverySection::refreshScanButton() {
    const bool running = m_model->isDiscoveryRunning();
    // Text and symbol follow whether a scan runs. Being enabled follows `canStartScan` on its own.
    m_scanButton->setText(running ? tr("Scanning...") : tr("Scan for Project Libraries"));
    m_scanButton->setSymbolName(running ? QStringLiteral("hourglass") : QStringLiteral("magnifyingglass"));
    m_scanButton->setEnabled(m_model->canStartScan());
}

void NativeAddLibraryDiscoverySection::refresh() {
    refreshScanButton();
    QWidget* next = nullptr;
    // Order decides between overlapping states: running beats failed, and failed beats empty. For
    // example, a finished scan whose server check failed with no libraries shows "failed", not
    // "empty".
    if (m_model->isDiscoveryRunning()) {
        m_stateName = QStringLiteral("running");
        next = runningContent();
    } else if (m_model->didDiscoveryFail()) {
        m_stateName = QStringLiteral("failed");
        next = failureContent();
    } else if (m_model->hasRunDiscovery() && m_model->discoveredLibraries().isEmpty()) {
        m_stateName = QStringLiteral("empty");
        next = emptyContent();
    } else if (!m_model->discoveredLibraries().isEmpty()) {
        m_stateName = QStringLiteral("rows");
        next = rowsContent();
    } else {
        m_stateName = QStringLiteral("none");
    }
    if (m_state) {
        // Later: a button of the old content may be the one whose click led here.
        m_state->hide();
        // Detaching takes the old widget out of this widget and its layout at once, so the new
        // content takes its place now. Its deletion still waits for the event loop.
        m_state->setParent(nullptr);
        m_state->deleteLater();
    }
    m_state = next;
    if (m_state) {
        // Added after the header, so the content always sits below it.
        m_layout->addWidget(m_state);
        m_state->show();
    }
}

QWidget* NativeAddLibraryDiscoverySection::runningContent() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("discoveryRunning"));
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);
    auto* progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("discoveryProgress"));
    // A 0–0 range makes the bar an indeterminate busy indicator, which has no value to show.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(60, 8);
    // The bar has no visible text, so the accessible name says what it stands for.
    progress->setAccessibleName(tr("Scanning for Project Libraries..."));
    layout->addWidget(progress, 0, Qt::AlignVCenter);
    layout->addWidget(text(tr("Scanning for Project Libraries..."), Fonts::system(12, QFont::DemiBold),
                           Palette::secondaryTextColor(), 1),
                      1, Qt::AlignVCenter);
    return content;
}

QWidget* NativeAddLibraryDiscoverySection::failureContent() {
    auto* box = new RoundedPanel;
    box->setObjectName(QStringLiteral("discoveryFailureBox"));
    box->setFillColor(Palette::failureFillColor());
    box->setBorderColor(Palette::failureBorderColor());
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto* texts = new QWidget;
    QVBoxLayout* textLayout = column(texts, 4);
    textLayout->addWidget(text(tr("We couldn't scan for Project Libraries automatically."),
                               Fonts::system(13, QFont::Bold), Palette::primaryTextColor()));
    textLayout->addWidget(
        text(tr("You can try again, add a Project Library manually, or open the Legacy Dashboard."),
             Palette::helpFont(), Palette::secondaryTextColor()));
    layout->addWidget(texts);

    KitButton* retry = compactButton(tr("Try Again"), QStringLiteral("arrow.clockwise"),
                                     tr("Run the scan again."), QStringLiteral("tryAgainButton"));
    KitButton* manual =
        compactButton(tr("Add Manually"), QStringLiteral("pencil"), tr("Use the manual fields below."),
                      QStringLiteral("addManuallyButton"));
    KitButton* legacy =
        compactButton(tr("Open Legacy Dashboard"), QStringLiteral("macwindow"),
                      tr("Open the Legacy Dashboard fallback."), QStringLiteral("openLegacyDashboardButton"));
    // Retry starts the same model scan as the header's scan button.
    connect(retry, &QPushButton::clicked, m_model, [this] { m_model->scanForProjectLibraries(); });
    connect(manual, &QPushButton::clicked, m_model, [this] { m_model->addManually(); });
    // A null callback makes this button do nothing.
    connect(legacy, &QPushButton::clicked, this, [this] {
        if (m_openLegacyDashboard)
            m_openLegacyDashboard();
    });
    // The sheet cannot close while it saves, so the button that closes it waits too.
    legacy->setEnabled(!m_model->isSaving());
    // The connection's context is the button, so it ends when the next `refresh` deletes the
    // failure box.
    connect(m_model, &NativeLibraryFormModel::isSavingChanged, legacy,
            [this, legacy] { legacy->setEnabled(!m_model->isSaving()); });
    auto* buttons = new QWidget;
    auto* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(8);
    buttonLayout->addWidget(retry);
    buttonLayout->addWidget(manual);
    buttonLayout->addWidget(legacy);
    buttonLayout->addStretch(1);
    layout->addWidget(buttons);
    // Technical details are optional and shown only when the model allows them. Both the failure
    // and empty states use them.
    if (QWidget* details = technicalDetails())
        layout->addWidget(details);
    return box;
}

QWidget* NativeAddLibraryDiscoverySection::emptyContent() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("discoveryEmpty"));
    QVBoxLayout* layout = column(content, 5);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(text(tr("No Project Libraries were found automatically."),
                           Fonts::system(13, QFont::Bold), Palette::primaryTextColor()));
    layout->addWidget(
        text(tr("This is completely okay."), Palette::helpFont(), Palette::secondaryTextColor()));
    layout->addWidget(text(tr("You can add a Project Library manually below."), Palette::helpFont(),
                           Palette::secondaryTextColor()));
    if (QWidget* details = technicalDetails())
        layout->addWidget(details);
    return content;
}

QWidget* NativeAddLibraryDiscoverySection::rowsContent() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("discoveryRows"));
    QVBoxLayout* layout = column(content, 8);
    // Read once per rebuild. A row is marked when its name equals the selection, and no selection
    // marks none.
    const std::optional<QString> selected = m_model->selectedDiscoveredLibraryName();
    for (const NativeDiscoveredProjectLibrary& library : m_model->discoveredLibraries()) {
        // Each row keeps its own guarded pointer and a copy of its library. A click after the
        // model is destroyed does nothing, and a click stays correct after the list changes.
        QPointer<NativeAddProjectLibrarySheetModel> model(m_model);
        layout->addWidget(
            new NativeDiscoveredProjectLibraryRow(library, selected == library.name, [model, library] {
                if (model)
                    model->selectDiscoveredLibrary(library);
            }));
    }
    return content;
}

QWidget* NativeAddLibraryDiscoverySection::technicalDetails() {
    if (!m_model->showsDiscoveryTechnicalDetails())
        return nullptr;
    // This relies on `showsDiscoveryTechnicalDetails` being true only when the details text is
    // present, since the optional is dereferenced without a check.
    auto* details = new QLabel(*m_model->discoveryTechnicalDetails());
    details->setObjectName(QStringLiteral("discoveryTechnicalDetailsText"));
    // Plain text keeps names and paths from the report from being read as rich text markup.
    details->setTextFormat(Qt::PlainText);
    details->setFont(Fonts::monospaced(11));
    details->setWordWrap(true);
    details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    details->setContentsMargins(0, 6, 0, 0);
    QPalette palette = details->palette();
    palette.setColor(QPalette::WindowText, Palette::secondaryTextColor().resolved());
    details->setPalette(palette);

    auto* disclosure = new DisclosureGroup(tr("Technical Details"));
    disclosure->setObjectName(QStringLiteral("discoveryTechnicalDetails"));
    disclosure->setTitleFont(Fonts::system(12, QFont::Bold));
    // It sits on the orange tint of the failure box inside a section panel.
    disclosure->setTint(
        Contrast::readableOn(Palette::accentColor(), Palette::failureFillColor(), Palette::panelColor()));
    disclosure->setContent(details);
    // Taken from the model rather than defaulted, so a disclosure rebuilt by `refresh` opens as
    // the user left it. The connection below writes each change back.
    disclosure->setExpanded(m_model->isDiscoveryTechnicalDetailsExpanded());
    disclosure->setContentsMargins(0, 4, 0, 0);
    connect(disclosure, &DisclosureGroup::expandedChanged, m_model,
            &NativeAddProjectLibrarySheetModel::setDiscoveryTechnicalDetailsExpanded);
    return disclosure;
}
