/*
 * Lays out the modal sheet that shows a library form: a header with title and subtitle, a
 * scrolling form that starts with a hidden message banner and grows as sections are added, and a
 * footer with Cancel and the primary button. The sheet takes ownership of its model and follows it
 * through signals. A changed validation message updates the banner, the busy flag disables the
 * footer and swaps the button text, and a finished save is passed on before the sheet closes.
 * Closing is refused while a save runs. The tab order is built from the layouts on first show, so
 * sections should be added before the sheet is shown.
 */
#include "NativeLibrarySheet.h"

#include "Fonts.h"
#include "KitButton.h"
#include "KitLabel.h"
#include "NativeDashboardButtonStyles.h"
#include "NativeDashboardMessageView.h"
#include "NativeLibraryFormModel.h"
#include "NativeLibraryFormSections.h"
#include "NativeLibrarySheetPalette.h"
#include "RoundedPanel.h"
#include "ScrollToFocus.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Palette = NativeLibrarySheetPalette;

namespace {

QWidget* divider() {
    auto* line = new RoundedPanel;
    line->setFillColor(Palette::borderColor());
    line->setBorderColor(SchemeColor());
    line->setCornerRadius(0);
    line->setFixedHeight(1);
    return line;
}

void appendFocusable(QLayout* layout, QList<QWidget*>& chain);

// `widget` and the widgets inside it that take Tab, in the order their layouts show them.
void appendFocusable(QWidget* widget, QList<QWidget*>& chain) {
    // Only widgets that accept Tab join the chain. Their children are walked regardless, so a
    // container with no focus of its own still contributes its fields.
    if (widget->focusPolicy() & Qt::TabFocus)
        chain.append(widget);
    // A scroll area holds its content as its widget rather than in a layout, so the content can
    // only be reached this way.
    if (auto* scroll = qobject_cast<QScrollArea*>(widget)) {
        if (scroll->widget())
            appendFocusable(scroll->widget(), chain);
    } else if (widget->layout()) {
        appendFocusable(widget->layout(), chain);
    }
}

void appendFocusable(QLayout* layout, QList<QWidget*>& chain) {
    // Spacers and stretches are items with neither a widget nor a layout, and they are skipped.
    for (int position = 0; position < layout->count(); ++position) {
        QLayoutItem* item = layout->itemAt(position);
        if (item->widget())
            appendFocusable(item->widget(), chain);
        else if (item->layout())
            appendFocusable(item->layout(), chain);
    }
}

} // namespace

NativeLibrarySheet::NativeLibrarySheet(NativeLibraryFormModel* model, const Texts& texts, int height,
                                       QWidget* parent)
    : QDialog(parent), m_model(model), m_texts(texts) {
    // Reparenting makes the sheet own the model, so the model and every connection that uses it
    // end together with the sheet.
    m_model->setParent(this);
    setWindowTitle(texts.title);
    setWindowModality(Qt::WindowModal);
    setFixedSize(640, height);
    repaintOnSchemeChange(this);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("sheetHeader"));
    m_header = new QVBoxLayout(header);
    m_header->setContentsMargins(22, 22, 22, 22);
    m_header->setSpacing(8);
    KitLabel* title = NativeLibraryFormSections::text(texts.title, Fonts::system(22, QFont::Bold),
                                                      Palette::primaryTextColor(), 1);
    title->setObjectName(QStringLiteral("sheetTitle"));
    KitLabel* subtitle = NativeLibraryFormSections::text(texts.subtitle, Fonts::system(13, QFont::Medium),
                                                         Palette::secondaryTextColor(), 1);
    subtitle->setObjectName(QStringLiteral("sheetSubtitle"));
    m_header->addWidget(title);
    m_header->addWidget(subtitle);

    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("sheetForm"));
    m_form = new QVBoxLayout(form);
    m_form->setContentsMargins(22, 22, 22, 22);
    m_form->setSpacing(14);
    m_banner = new NativeDashboardMessageView;
    m_banner->setObjectName(QStringLiteral("sheetBanner"));
    m_banner->hide();
    m_form->addWidget(m_banner);
    m_form->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sheetScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from field to field; the scroll area itself is no stop.
    scroll->setFocusPolicy(Qt::NoFocus);
    ScrollToFocus::apply(scroll);
    scroll->setWidget(form);
    // Transparent all the way down, so the sheet's own background shows (setWidget turns the
    // form's filling on).
    scroll->viewport()->setAutoFillBackground(false);
    form->setAutoFillBackground(false);

    m_cancel = new KitButton(tr("Cancel"), NativeDashboardSecondaryButtonStyle{false}.look());
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    // Neither button becomes the default when it gains focus, so Return still reaches the primary
    // button while Cancel has focus.
    m_cancel->setAutoDefault(false);
    m_primary = new KitButton(texts.primaryIdle, NativeDashboardSuccessButtonStyle{false}.look());
    m_primary->setObjectName(QStringLiteral("primaryButton"));
    m_primary->setAutoDefault(false);
    // Return anywhere in the form saves; no other button of the sheet takes it.
    m_primary->setDefault(true);
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("sheetFooter"));
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(18, 18, 18, 18);
    footerLayout->setSpacing(10);
    footerLayout->addStretch(1);
    footerLayout->addWidget(m_cancel);
    footerLayout->addWidget(m_primary);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(divider());
    layout->addWidget(scroll, 1);
    layout->addWidget(divider());
    layout->addWidget(footer);

    // Cancel goes through reject, which is also the path Escape takes, so both are refused while
    // saving.
    connect(m_cancel, &QPushButton::clicked, this, &NativeLibrarySheet::reject);
    connect(m_primary, &QPushButton::clicked, this, [this] { startSave(); });
    connect(m_model, &NativeLibraryFormModel::validationMessageChanged, this,
            &NativeLibrarySheet::refreshBanner);
    connect(m_model, &NativeLibraryFormModel::isSavingChanged, this, &NativeLibrarySheet::refreshFooter);
    // The sheet announces the save before accept closes it.
    connect(m_model, &NativeLibraryFormModel::saved, this, [this](const QString& message) {
        emit projectLibrarySaved(message);
        accept();
    });
}

void NativeLibrarySheet::addHeaderLine(QWidget* line) {
    m_header->addWidget(line);
}

// Sections appear after the banner in the order of the calls. The stretch stays last and keeps
// them at the top when they are shorter than the scroll area.
void NativeLibrarySheet::addSection(QWidget* section) {
    // Before the closing stretch.
    m_form->insertWidget(m_form->count() - 1, section);
}

void NativeLibrarySheet::orderFocusChain() {
    QList<QWidget*> chain;
    // The walk starts at the sheet's own layout: header, then the form inside the scroll area,
    // then the footer. Each setTabOrder links one pair in turn, so n widgets take n - 1 calls, and
    // fewer than two widgets change nothing.
    appendFocusable(layout(), chain);
    for (qsizetype position = 1; position < chain.size(); ++position)
        setTabOrder(chain.at(position - 1), chain.at(position));
}

void NativeLibrarySheet::showEvent(QShowEvent* event) {
    // Only the first show orders focus and puts the cursor in the name field. Showing the sheet
    // again leaves focus where it was, and a sheet without a field of that name keeps Qt's own
    // choice.
    if (!m_wasShown) {
        m_wasShown = true;
        orderFocusChain();
        if (auto* firstField = findChild<QWidget*>(QStringLiteral("libraryNameField")))
            firstField->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(event);
}

void NativeLibrarySheet::refreshBanner() {
    const std::optional<QString> message = m_model->validationMessage();
    if (!message) {
        m_banner->hide();
        return;
    }
    // The chain is rebuilt after the message view is filled, so any controls it now holds take
    // their place in the tab order above the sections.
    m_banner->setMessage(*message, KitTone::attention, bannerTechnicalDetails());
    m_banner->show();
    orderFocusChain();
}

void NativeLibrarySheet::refreshFooter() {
    // Both buttons stay disabled for the whole save. The primary button shows the busy text until
    // the flag clears and the idle text returns.
    const bool saving = m_model->isSaving();
    m_cancel->setEnabled(!saving);
    m_primary->setEnabled(!saving);
    m_primary->setText(saving ? m_texts.primaryBusy : m_texts.primaryIdle);
}

void NativeLibrarySheet::reject() {
    // A save in flight finishes in the sheet that started it.
    if (m_model->isSaving())
        return;
    QDialog::reject();
}

// The window's close button arrives here rather than in reject, so it needs the same refusal.
void NativeLibrarySheet::closeEvent(QCloseEvent* event) {
    if (m_model->isSaving()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Fills the whole sheet with the background colour, which shows through the transparent scroll
// viewport and form.
void NativeLibrarySheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::backgroundColor().resolved());
}
