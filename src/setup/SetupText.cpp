/*
 * A label that lays out its own lines. Hard line breaks split the text into paragraphs, and word
 * wrap breaks each paragraph at the given width. A line cap folds the rest into one ellipsised
 * last line. A minimum scale factor shrinks the font of unwrapped text until it fits. layoutLines
 * is the one layout routine behind sizeHint, heightForWidth and paintEvent, so measured and
 * painted heights agree. Setters that change the layout call updateGeometry so the parent layout
 * measures again.
 */
#include "SetupText.h"

#include "AccessibleRole.h"
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

SetupText::SetupText(const QString& text, const QFont& font, ColorFn color, QWidget* parent)
    : QWidget(parent), m_font(font), m_color(std::move(color)) {
    AccessibleRole::publish("SetupText", QAccessible::StaticText);
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(text);
}

void SetupText::setText(const QString& text) {
    // An equal text returns early only once an accessible name exists. An empty text has none, so
    // the constructor's first call always goes through.
    if (text == m_text && !accessibleName().isEmpty())
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void SetupText::setWordWrap(bool on) {
    m_wordWrap = on;
    // Wrapped text may get taller than its one-line hint, so its height is not fixed.
    QSizePolicy policy(QSizePolicy::Preferred, on ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    // Height-for-width lets layouts ask heightForWidth how tall the wrapped text is at their
    // width.
    policy.setHeightForWidth(on);
    setSizePolicy(policy);
    updateGeometry();
}

void SetupText::setLineSpacing(qreal extra) {
    m_lineSpacing = extra;
    updateGeometry();
}

void SetupText::setMaximumLines(int lines) {
    m_maximumLines = lines;
    updateGeometry();
}

void SetupText::setMinimumScaleFactor(qreal factor) {
    m_minimumScale = factor;
    // Ignored width lets a layout give less width than the hint; fittedFont shrinks the text into
    // it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    updateGeometry();
}

void SetupText::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

qreal SetupText::lineHeight(const QFont& font) const {
    // The extra spacing is added below every line, including the last; layoutLines takes it off
    // again.
    return QFontMetricsF(font).height() + m_lineSpacing;
}

QList<SetupText::Line> SetupText::layoutLines(qreal width, const QFont& font, qreal* height) const {
    QList<Line> lines;
    const QFontMetricsF metrics(font);
    qreal y = 0;
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs.at(p);
        if (!m_wordWrap) {
            lines.append({paragraph, y});
            y += lineHeight(font);
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        // Breaking anywhere lets a word longer than the width split mid-word instead of
        // overflowing.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.append({paragraph.mid(line.textStart(), line.textLength()), y});
            y += lineHeight(font);
            any = true;
        }
        layout.endLayout();
        // A paragraph that produced no line still gets a blank line, so blank lines between breaks
        // keep their height.
        if (!any) {
            lines.append({QString(), y});
            y += lineHeight(font);
        }
    }
    if (m_maximumLines > 0 && lines.size() > m_maximumLines) {
        Line& last = lines[m_maximumLines - 1];
        // The cut line gets the rest of the text so the ellipsis shows that it goes on.
        QString rest = last.text;
        for (qsizetype i = m_maximumLines; i < lines.size(); ++i)
            rest += lines.at(i).text;
        last.text = metrics.elidedText(rest, Qt::ElideRight, width);
        lines.resize(m_maximumLines);
        y = m_maximumLines * lineHeight(font);
    }
    if (height)
        *height = std::max<qreal>(0, y - m_lineSpacing);
    return lines;
}

QFont SetupText::fittedFont(qreal width) const {
    QFont font = m_font;
    // Wrapped text and a minimum scale of 1 or more are never shrunk.
    if (m_minimumScale >= 1.0 || m_wordWrap)
        return font;
    const qreal full = QFontMetricsF(font).horizontalAdvance(m_text);
    if (full <= width || full <= 0)
        return font;
    // Small steps down to exactly the minimum; fractional sizes exist in points only.
    const qreal points =
        m_font.pointSizeF() > 0 ? m_font.pointSizeF() : m_font.pixelSize() * 72.0 / logicalDpiY();
    const auto scaled = [&](qreal scale) {
        font.setPointSizeF(points * scale);
        return font;
    };
    // Starts at the proportional guess and steps down 0.01 until the text fits or the minimum is
    // reached. Text 200 wide in 150 starts at 0.75.
    qreal scale = std::max(m_minimumScale, width / full);
    while (scale > m_minimumScale && QFontMetricsF(scaled(scale), this).horizontalAdvance(m_text) > width)
        scale = std::max(m_minimumScale, scale - 0.01);
    return scaled(scale);
}

QSize SetupText::sizeHint() const {
    const QFontMetricsF metrics(m_font);
    qreal widest = 0;
    for (const QString& line : m_text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    qreal height = 0;
    // Laying out at the widest line's width keeps wrapping from breaking lines. The extra pixel
    // below absorbs rounding.
    layoutLines(std::max<qreal>(1, std::ceil(widest)), m_font, &height);
    const QMargins margins = contentsMargins();
    return QSize(int(std::ceil(widest)) + 1 + margins.left() + margins.right(),
                 int(std::ceil(height)) + margins.top() + margins.bottom());
}

QSize SetupText::minimumSizeHint() const {
    // Wrapped or shrinking text may be squeezed to zero content width, but keeps its hinted
    // height.
    if (m_wordWrap || m_minimumScale < 1.0) {
        const QMargins margins = contentsMargins();
        return QSize(margins.left() + margins.right(), sizeHint().height());
    }
    return sizeHint();
}

int SetupText::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    qreal height = 0;
    layoutLines(width - margins.left() - margins.right(), m_font, &height);
    return int(std::ceil(height)) + margins.top() + margins.bottom();
}

void SetupText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area = contentsRect();
    const QFont font = fittedFont(area.width());
    painter.setFont(font);
    painter.setPen(m_color ? m_color() : palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font);
    qreal height = 0;
    const QList<Line> lines = layoutLines(area.width(), font, &height);
    qreal top = area.top();
    // Vertical alignment moves the whole block within the contents rect, using the laid-out total
    // height.
    if (m_alignment & Qt::AlignVCenter)
        top += (area.height() - height) / 2;
    else if (m_alignment & Qt::AlignBottom)
        top += area.height() - height;
    for (const Line& line : lines) {
        // Wrapped lines already fit and are drawn as laid out. Unwrapped lines and the cut last
        // line go through elidedText, so overflow ends in an ellipsis.
        const QString shown = m_wordWrap && !line.text.endsWith(QChar(0x2026))
                                  ? line.text
                                  : metrics.elidedText(line.text, Qt::ElideRight, area.width());
        // Each line gets a box one font height tall at its own y, and its text is centred
        // vertically in that box.
        const QRectF box(area.left(), top + line.y, area.width(), metrics.height());
        painter.drawText(box, int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, shown);
    }
}
