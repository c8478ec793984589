#pragma once

#include <QAccessibleWidget>

class KitLabel;

// What screen readers see of a kit label: a static text whose name is the whole text, however
// it is shown, with a read-only text interface so the text can be read by character, word or
// line.
class KitLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit KitLabelAccessible(KitLabel* label);

    // Registers the interface for every kit label; safe to call more than once.
    static void install();

    QString text(QAccessible::Text type) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    KitLabel* label() const;
};
