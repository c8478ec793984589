/*
 * Builds the Diagnostics tab of the Settings window: a heading, a divider, an explanation with an
 * icon, and a button at the bottom right. The button calls presentDiagnostics, which creates at
 * most one diagnostics sheet at a time and tracks it through a QPointer. Secondary texts and the
 * button's text colour are adjusted for contrast against the tab page surface, so they stay
 * readable in both schemes.
 */
#include "DiagnosticsPreferencesView.h"

#include "Appearance.h"
#include "Contrast.h"
#include "DiagnosticsSecondaryButtonStyle.h"
#include "Fonts.h"
#include "KitLabel.h"
#include "SymbolView.h"
#include "SystemColors.h"
#include "SystemDiagnosticsSheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

KitLabel* makeLabel(const QString& text, const QString& objectName, const QFont& font,
                    const SchemeColor& color) {
    // The label starts without a parent; adding it to a layout that is installed on this view
    // reparents it.
    auto* label = new KitLabel(text);
    label->setObjectName(objectName);
    label->setFont(font);
    label->setColor(color);
    return label;
}

// The tab page the texts sit on: Fusion draws it in the button colour, a little lighter in the
// dark scheme.
SchemeColor tabPageSurface() {
    // The dark value is the dark palette's button colour lightened by 25 percent (lighter(125));
    // the light value is the light palette's button colour as is.
    return {Appearance::palette(true).color(QPalette::Button).lighter(125),
            Appearance::palette(false).color(QPalette::Button)};
}

SchemeColor secondaryText() {
    // The secondary colour is adjusted against the page it sits on, not against a generic window
    // background.
    return Contrast::readableOnSurface(SystemColors::secondaryLabel(), tabPageSurface());
}

} // namespace

DiagnosticsPreferencesView::DiagnosticsPreferencesView(PythonService* pythonService, QWidget* parent)
    : QWidget(parent), m_pythonService(pythonService) {
    setObjectName(QStringLiteral("diagnosticsPreferencesView"));

    auto* heading = new QVBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(makeLabel(tr("Diagnostics"), QStringLiteral("preferencesTitle"),
                                 Fonts::system(22, QFont::Bold), SystemColors::label()));
    heading->addWidget(makeLabel(tr("Run a native system check for your backup environment."),
                                 QStringLiteral("preferencesSubtitle"), Fonts::system(13, QFont::Medium),
                                 secondaryText()));

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);

    auto* symbol = new SymbolView(QStringLiteral("checklist.checked"), 28, SystemColors::blue());
    symbol->setFrameSize(QSize(42, 28));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(makeLabel(tr("System Diagnostics"), QStringLiteral("preferencesItemTitle"),
                               Fonts::system(14, QFont::DemiBold), SystemColors::label()));
    KitLabel* explanation =
        makeLabel(tr("Check the backup service, Project Server Database, Project Libraries, Backup Tools, "
                     "destinations, scheduler, configuration, and version information."),
                  QStringLiteral("preferencesItemText"), Fonts::system(12), secondaryText());
    explanation->setMaximumLines(0);
    texts->addWidget(explanation);
    auto* item = new QHBoxLayout;
    item->setSpacing(14);
    item->addWidget(symbol, 0, Qt::AlignVCenter);
    item->addLayout(texts, 1);

    auto* button = DiagnosticsSecondaryButtonStyle::makeButton(
        tr("Run Diagnostics..."), QStringLiteral("stethoscope"), QStringLiteral("runDiagnosticsButton"));
    ButtonLook look = button->look();
    // The text colour must stay readable on the normal fill, on the pressed fill and on the page
    // behind them.
    look.textColor = Contrast::readableOn(look.fillColor, look.fillColor.withOpacity(look.pressedFillOpacity),
                                          tabPageSurface());
    button->setLook(look);
    connect(button, &QPushButton::clicked, this, &DiagnosticsPreferencesView::presentDiagnostics);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);
    layout->addLayout(heading);
    layout->addWidget(divider);
    layout->addLayout(item);
    layout->addStretch(1);
    layout->addLayout(buttonRow);
}

SystemDiagnosticsSheet* DiagnosticsPreferencesView::presentedSheet() const {
    return m_sheet;
}

void DiagnosticsPreferencesView::presentDiagnostics() {
    // While a sheet exists, another click does nothing.
    if (m_sheet)
        return;
    auto* sheet = new SystemDiagnosticsSheet(m_pythonService, this);
    m_sheet = sheet;
    // When the sheet is destroyed, the QPointer clears itself, so isDiagnosticsPresented is
    // already false when this signal reports it.
    connect(sheet, &QObject::destroyed, this, [this] { emit diagnosticsPresentedChanged(false); });
    // sheetCreated is emitted before the presented signal and before open(), so listeners can
    // prepare the sheet before it appears.
    emit sheetCreated(sheet);
    emit diagnosticsPresentedChanged(true);
    sheet->open();
}
