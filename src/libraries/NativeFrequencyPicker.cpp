#include "NativeFrequencyPicker.h"

#include "AccessibleRole.h"
#include "Contrast.h"
#include "NativeLibraryFormModel.h"
#include "NativeLibrarySheetPalette.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>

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

// The style draws a button paler and lighter than its palette colour, and a little darker again
// where it is pressed in.
QColor shownByStyle(QColor color) {
    const int gray = qGray(color.rgb());
    color = color.lighter(100 + std::max(1, (180 - gray) / 6));
    color.setHsv(color.hue(), int(color.saturation() * 0.75), color.value());
    return color.darker(104);
}

// The accent, deepened until the segment as the style shows it carries a white title at the ratio.
QColor chosenFill(const QColor& title) {
    const QColor accent = NativeLibrarySheetPalette::accentColor().resolved();
    double target = Contrast::minimumRatio;
    QColor fill = Contrast::readable(accent, title, target);
    while (Contrast::ratio(title, shownByStyle(fill)) < Contrast::minimumRatio + 0.1 && target < 21) {
        target += 0.25;
        fill = Contrast::readable(accent, title, target);
    }
    return fill;
}

} // namespace

// The chosen segment in the accent blue, deep enough for its white title to read; the same in both
// schemes.
void NativeFrequencyPicker::showChoice() {
    const QColor white(Qt::white);
    const QColor chosen = chosenFill(white);
    for (QAbstractButton* segment : m_segments->buttons()) {
        const bool chosen = m_segments->id(segment) == int(m_model->frequency());
        segment->setChecked(chosen);
        QPalette palette = this->palette();
        if (chosen) {
            palette.setColor(QPalette::Button, chosen);
            palette.setColor(QPalette::ButtonText, white);
        }
        segment->setPalette(palette);
    }
}
