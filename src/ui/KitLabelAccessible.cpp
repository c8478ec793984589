/*
 * Gives each KitLabel an accessible static text whose name falls back to the label's text. Its
 * read-only text interface serves that same text, with no selection, caret or per-character
 * geometry.
 */
#include "KitLabelAccessible.h"

#include "KitLabel.h"

KitLabelAccessible::KitLabelAccessible(KitLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

void KitLabelAccessible::install() {
    // A function-local static is initialised only once, so the factory is registered on the first
    // call only.
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
            // Any other class gets nullptr, which leaves it to other factories and to Qt's
            // defaults.
            if (className == QLatin1String("KitLabel") && object && object->isWidgetType())
                return new KitLabelAccessible(static_cast<KitLabel*>(object));
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}

KitLabel* KitLabelAccessible::label() const {
    return static_cast<KitLabel*>(widget());
}

QString KitLabelAccessible::text(QAccessible::Text type) const {
    if (type == QAccessible::Name) {
        // A name set by the owner wins; otherwise the whole text, even where it is drawn cut.
        const QString name = widget()->accessibleName();
        return name.isEmpty() ? label()->text() : name;
    }
    return QAccessibleWidget::text(type);
}

void* KitLabelAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

// No selection exists, so both offsets are zero.
void KitLabelAccessible::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

QString KitLabelAccessible::text(int startOffset, int endOffset) const {
    const QString whole = label()->text();
    startOffset = qBound(0, startOffset, int(whole.size()));
    // Example with "abcde": text(2, -1) ends at 5 and returns "cde", while text(7, 3) clamps both
    // offsets to 5 and returns an empty string.
    endOffset = qBound(startOffset, endOffset < 0 ? int(whole.size()) : endOffset, int(whole.size()));
    return whole.mid(startOffset, endOffset - startOffset);
}

int KitLabelAccessible::characterCount() const {
    return int(label()->text().size());
}

// The text is painted, not laid out per character: the label's own rectangle stands for each.
QRect KitLabelAccessible::characterRect(int) const {
    return rect();
}

int KitLabelAccessible::offsetAtPoint(const QPoint&) const {
    // -1 means that no point maps to a character.
    return -1;
}

// Reports an empty run at the offset, with no attributes.
QString KitLabelAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = offset;
    *endOffset = offset;
    return QString();
}
