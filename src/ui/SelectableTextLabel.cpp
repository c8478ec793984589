/*
 * A QLabel that shows plain text wrapped and selectable by mouse and keyboard. Its colour is a
 * scheme colour pushed into the palette at construction, on setTextColor and on every scheme
 * change. Its minimum height follows heightForWidth at the current width after every resize, font
 * change or contents-rect change.
 */
#include "SelectableTextLabel.h"

#include "SystemColors.h"

#include <QEvent>

SelectableTextLabel::SelectableTextLabel(const QString& text, QWidget* parent)
    : QLabel(parent), m_color(SystemColors::label()) {
    // Plain text, so markup in outside text is shown exactly as written.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMinimumWidth(1);
    // An Ignored width lets the layout hand it any width, and height-for-width makes the layout
    // ask how tall the wrapped text is at that width.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(text);
    applyColor();
    onSchemeChange(this, [this] { applyColor(); });
}

void SelectableTextLabel::setTextColor(const SchemeColor& color) {
    m_color = color;
    applyColor();
}

void SelectableTextLabel::applyColor() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, m_color.resolved());
    palette.setColor(QPalette::Text, m_color.resolved());
    setPalette(palette);
}

void SelectableTextLabel::fitHeight() {
    const int needed = heightForWidth(width());
    // Skips non-positive answers and unchanged heights, so a relayout caused by setting the
    // minimum does not set the same value again.
    if (needed > 0 && needed != minimumHeight())
        setMinimumHeight(needed);
}

void SelectableTextLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fitHeight();
}

void SelectableTextLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ContentsRectChange)
        fitHeight();
}
