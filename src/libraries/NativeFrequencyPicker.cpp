#include "NativeFrequencyPicker.h"

#include "AccessibleRole.h"
#include "Contrast.h"
#include "NativeLibraryFormModel.h"
#include "NativeLibrarySheetPalette.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>


NativeFrequencyPicker::NativeFrequencyPicker(NativeLibraryFormModel* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_segments(new QButtonGroup(this)) {
    AccessibleRole::publish("NativeFrequencyPicker", QAccessible::Grouping);
    setObjectName(QStringLiteral("frequencyPicker"));
    setAccessibleName(QCoreApplication::translate("NativeLibraryFormSections", "Frequency"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_segments->setExclusive(true);
    for (const NativeBackupFrequency frequency : NativeBackupFrequencies::allCases()) {
        auto* segment = new QPushButton(NativeBackupFrequencies::title(frequency));
        segment->setObjectName(QStringLiteral("frequency_") + NativeBackupFrequencies::rawValue(frequency));
        segment->setCheckable(true);
        // Checkable and exclusive: published as a radio button.
        segment->setAutoExclusive(true);
        segment->setAutoDefault(false);
        m_segments->addButton(segment, int(frequency));
        layout->addWidget(segment);
    }
    layout->addStretch(1);
    showChoice();
    connect(m_segments, &QButtonGroup::idToggled, model, [model](int id, bool checked) {
        if (checked)
            model->setFrequency(NativeBackupFrequency(id));
    });
    connect(model, &NativeLibraryFormModel::frequencyChanged, this, &NativeFrequencyPicker::showChoice);
    onSchemeChange(this, [this] { showChoice(); });
}

namespace {

// The style draws a button paler and lighter than its palette colour, so the palette's accent is
// deepened to 7:1 against the white title for the segment as drawn to keep 4.5:1.
constexpr double chosenFillRatio = 7.0;

} // namespace

// The chosen segment in the accent blue, deep enough for its white title to read; the same in both
// schemes.
void NativeFrequencyPicker::showChoice() {
    const QColor white(Qt::white);
    const QColor chosenFill =
        Contrast::readable(NativeLibrarySheetPalette::accentColor().resolved(), white, chosenFillRatio);
    for (QAbstractButton* segment : m_segments->buttons()) {
        const bool chosen = m_segments->id(segment) == int(m_model->frequency());
        segment->setChecked(chosen);
        QPalette palette = this->palette();
        if (chosen) {
            palette.setColor(QPalette::Button, chosenFill);
            palette.setColor(QPalette::ButtonText, white);
        }
        segment->setPalette(palette);
    }
}
