/*
 * Draws plain text either as one line that shrinks its font toward the minimum scale and is then
 * elided, or as word-wrapped lines capped at a maximum count with the last one elided. Every
 * setter that changes what is measured drops the caches through forgetLayout, then calls
 * updateGeometry and update, so layouts ask for the hints again and the label repaints. The
 * width-taking queries do the work and the no-argument ones pass the current width. sizeHint,
 * heightForWidth and paintEvent all go through the same cached wrappedLines and displayScale, so a
 * layout pass and the paint that follows it share one shaping of the text.
 */
#include "KitLabel.h"

#include "KitLabelAccessible.h"
#include "SystemColors.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

namespace {

// The value kept for `width`, computed and kept when missing. A window being resized asks for
// ever new widths, so only the last few are worth keeping.
template <typename T, typename Compute> T remembered(QHash<int, T>& kept, int width, Compute compute) {
    if (const auto found = kept.constFind(width); found != kept.cend())
        return *found;
    // At 16 kept widths the whole table is dropped rather than one entry, so it never holds more
    // than 16, and the 17th distinct width starts it afresh.
    if (kept.size() >= 16)
        kept.clear();
    const T value = compute();
    kept.insert(width, value);
    return value;
}

QString singleLine(QString text) {
    // Newlines become spaces, so a one-line label measures and shows every paragraph on the same
    // line.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

KitLabel::KitLabel(const QString& text, QWidget* parent) : QWidget(parent), m_color(SystemColors::label()) {
    // Registers the accessibility factory before the label can be asked for an interface; later
    // calls do nothing more.
    KitLabelAccessible::install();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    repaintOnSchemeChange(this);
    // Goes through setText so the accessible name gets set: m_text starts empty, but so does the
    // accessible name, so the early return in setText cannot skip this call.
    setText(text);
}

void KitLabel::setText(const QString& text) {
    // Skips work only when the text is unchanged and a name is already set; an empty text always
    // passes, since its accessible name is empty too.
    if (text == m_text && !accessibleName().isEmpty())
        return;
    m_text = text;
    setAccessibleName(text);
    textChanged();
}

void KitLabel::setColor(const SchemeColor& color) {
    m_color = color;
    update();
}

void KitLabel::setMaximumLines(int lines) {
    // A negative count becomes 0, which removes the limit.
    m_maximumLines = qMax(0, lines);
    QSizePolicy policy = sizePolicy();
    // The size policy's flag has to agree with hasHeightForWidth, so that layouts ask
    // heightForWidth of any label that may wrap.
    policy.setHeightForWidth(m_maximumLines != 1);
    setSizePolicy(policy);
    textChanged();
}

void KitLabel::setElideMode(Qt::TextElideMode mode) {
    m_elide = mode;
    update();
}

void KitLabel::setMinimumScale(qreal scale) {
    // Clamped to the range 0.1 to 1: 0.05 becomes 0.1, and 2 becomes 1, which turns shrinking off.
    m_minimumScale = qBound(0.1, scale, 1.0);
    // The kept scales were computed for the old minimum and must be worked out again.
    forgetLayout();
    updateGeometry();
    update();
}

void KitLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void KitLabel::forgetLayout() {
    // All three caches depend on the text, the font and the limits together, so they are emptied
    // as one.
    m_sizeHint.reset();
    m_wrappedLines.clear();
    m_displayScales.clear();
}

void KitLabel::textChanged() {
    forgetLayout();
    updateGeometry();
    update();
}

qreal KitLabel::displayScale() const {
    return displayScale(width());
}

QFont KitLabel::displayFont() const {
    return displayFont(width());
}

QStringList KitLabel::displayedLines() const {
    return displayedLines(width());
}

bool KitLabel::isTruncated() const {
    return isTruncated(width());
}

qreal KitLabel::displayScale(int width) const {
    // Multi-line labels never shrink, and a minimum of 1 leaves nothing to shrink to.
    if (m_maximumLines != 1 || m_minimumScale >= 1.0)
        return 1.0;
    return remembered(m_displayScales, width, [this, width] { return fittingScale(width); });
}

qreal KitLabel::fittingScale(int width) const {
    const QString line = singleLine(m_text);
    const qreal full = QFontMetricsF(font(), this).horizontalAdvance(line);
    if (full <= width || full <= 0)
        return 1.0;
    // Advances do not shrink exactly in proportion to the size, so step down until it fits.
    qreal scale = qMax(m_minimumScale, width / full);
    // Example: a width of 100 and a full advance of 125 start at 0.8. If the 0.8 font still
    // measures 101, the loop tries 0.79, 0.78 and so on. It stops at the minimum even when the
    // text still overflows, and eliding then cuts the rest.
    while (scale > m_minimumScale && QFontMetricsF(scaledFont(scale), this).horizontalAdvance(line) > width)
        scale = qMax(m_minimumScale, scale - 0.01);
    return scale;
}

QFont KitLabel::displayFont(int width) const {
    return scaledFont(displayScale(width));
}

QFont KitLabel::scaledFont(qreal scale) const {
    QFont result = font();
    if (scale >= 1.0)
        return result;
    // Fractional sizes only exist in points; the device's resolution turns pixels into points.
    const qreal points =
        result.pointSizeF() > 0 ? result.pointSizeF() : result.pixelSize() * 72.0 / logicalDpiY();
    // Example: a 16-pixel font at 96 dpi is 16 × 72 / 96 = 12 points, and a scale of 0.75 gives 9
    // points.
    result.setPointSizeF(points * scale);
    return result;
}

QStringList KitLabel::displayedLines(int width) const {
    if (m_maximumLines == 1) {
        // Measured with the shrunk font, so only text that overflows even at the chosen scale is
        // elided, in the label's elide mode.
        const QFontMetricsF metrics(displayFont(width), this);
        const QString line = singleLine(m_text);
        // Text that fits is never cut, whatever rounding the eliding applies.
        if (metrics.horizontalAdvance(line) <= width)
            return {line};
        return {metrics.elidedText(line, m_elide, width)};
    }
    // Wrapped text is elided by the wrapping itself, at the end only, whatever the elide mode.
    return wrappedLines(width);
}

bool KitLabel::isTruncated(int width) const {
    // Wrapping only moves white space; anything else missing was cut.
    const auto letters = [](QString text) {
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        return text;
    };
    // Example: "Hello world" wrapped as "Hello" and "world" compares equal and is not truncated,
    // while "Hello w…" is truncated. A one-line label that only shrank still counts as whole.
    return letters(displayedLines(width).join(QString())) != letters(m_text);
}

QStringList KitLabel::wrappedLines(int width) const {
    return remembered(m_wrappedLines, width, [this, width] { return layOutLines(width); });
}

QStringList KitLabel::layOutLines(int width) const {
    // Measured and wrapped with the unscaled font, since only one-line labels shrink.
    const QFontMetrics metrics(font());
    QStringList lines;
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    for (int p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs.at(p);
        QTextLayout layout(paragraph, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A zero or negative width, as an unsized widget has, is laid out as one pixel.
            line.setLineWidth(qMax(1, width));
            // With a limit of 2, the line at index 1 is the last allowed; a limit of 0 never sets
            // this.
            const bool lastAllowed = m_maximumLines > 0 && lines.size() == m_maximumLines - 1;
            const bool moreFollows =
                line.textStart() + line.textLength() < paragraph.size() || p < paragraphs.size() - 1;
            if (lastAllowed && moreFollows) {
                // The rest of the text is squeezed into the last line and cut at its end.
                const QString rest =
                    singleLine(paragraphs.mid(p).join(QLatin1Char('\n')).mid(line.textStart()));
                lines << metrics.elidedText(rest, Qt::ElideRight, width);
                layout.endLayout();
                return lines;
            }
            // Trimmed so that the spaces a break falls on neither indent nor pad the line.
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        // A blank paragraph still gets an entry, so its height counts and the paragraphs after it
        // are drawn lower.
        if (paragraph.isEmpty())
            lines << QString();
    }
    return lines;
}

QSize KitLabel::sizeHint() const {
    if (m_sizeHint)
        return *m_sizeHint;
    const QFontMetrics metrics(font());
    const QFontMetricsF exact(font());
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    // Example: an exact advance of 57.3 rounds up to 58, plus 1, for a width of 59.
    int widest = 0;
    // Rounded up from the exact advance, so a label at its size hint shows its whole text.
    for (const QString& paragraph : paragraphs)
        widest = qMax(
            widest, qCeil(exact.horizontalAdvance(m_maximumLines == 1 ? singleLine(m_text) : paragraph)) + 1);
    // Wrapping at the widest paragraph's width breaks lines only at newlines, up to the line
    // limit.
    const int lines = m_maximumLines == 1 ? 1 : wrappedLines(widest).size();
    m_sizeHint = QSize(widest, lines * metrics.lineSpacing());
    return *m_sizeHint;
}

QSize KitLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    // Room for an ellipsis only: outside text never widens the window.
    return {metrics.horizontalAdvance(QStringLiteral("…")), metrics.height()};
}

bool KitLabel::hasHeightForWidth() const {
    return m_maximumLines != 1;
}

int KitLabel::heightForWidth(int width) const {
    // A single line is one font height tall.
    if (m_maximumLines == 1)
        return QFontMetrics(font()).height();
    // A wrapped label needs one line spacing per line, and at least one line even when it has no
    // text.
    return qMax(1, int(wrappedLines(width).size())) * QFontMetrics(font()).lineSpacing();
}

void KitLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_color.resolved());
    if (m_maximumLines == 1) {
        painter.setFont(displayFont());
        // The full alignment, vertical part included, places the single line within the whole
        // widget.
        painter.drawText(rect(), int(m_alignment) | Qt::TextSingleLine, displayedLines().value(0));
        return;
    }
    painter.setFont(font());
    const QStringList lines = displayedLines();
    const int spacing = QFontMetrics(font()).lineSpacing();
    // Wrapped lines each fill a band one line spacing tall, stacked from the top, so only the
    // horizontal part of the alignment is used.
    const int horizontal = int(m_alignment & Qt::AlignHorizontal_Mask);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(0, i * spacing, width(), spacing),
                         horizontal | Qt::AlignVCenter | Qt::TextSingleLine, lines.at(i));
}

void KitLabel::changeEvent(QEvent* event) {
    // A new font changes every measurement, so the caches are dropped before the base class
    // handles the event.
    if (event->type() == QEvent::FontChange)
        textChanged();
    QWidget::changeEvent(event);
}
