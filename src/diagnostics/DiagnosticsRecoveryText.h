#pragma once

#include <QWidget>

class KitLabel;

// A titled paragraph of a check's explanation; the paragraph wraps and is never cut.
class DiagnosticsRecoveryText : public QWidget {
    Q_OBJECT

public:
    DiagnosticsRecoveryText(const QString& title, const QString& text, QWidget* parent = nullptr);
    KitLabel* titleLabel() const { return m_title; }
    KitLabel* textLabel() const { return m_text; }

private:
    KitLabel* m_title;
    KitLabel* m_text;
};
