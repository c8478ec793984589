#pragma once

#include "KitTone.h"
#include "RoundedPanel.h"

#include <optional>

class DisclosureGroup;
class KitLabel;
class SelectableTextLabel;
class QVBoxLayout;
class SymbolView;

// The banner of a dashboard message: the tone's icon and the text (two lines at most) in a
// panel tinted by the tone, and, when the message carries technical details that are not
// blank, a closed "Technical Details" disclosure holding them as selectable plain text.
class NativeDashboardMessageView : public RoundedPanel {
    Q_OBJECT

public:
    explicit NativeDashboardMessageView(QWidget* parent = nullptr);
    NativeDashboardMessageView(const QString& text, KitTone tone,
                               const std::optional<QString>& technicalDetails = std::nullopt,
                               QWidget* parent = nullptr);

    // A new message closes the disclosure again.
    void setMessage(const QString& text, KitTone tone, const std::optional<QString>& technicalDetails);
    KitTone tone() const { return m_tone; }
    QString iconName() const;
    static QString iconName(KitTone tone);

    SymbolView* iconView() const { return m_icon; }
    KitLabel* textLabel() const { return m_text; }
    // Null while the message has no technical details.
    DisclosureGroup* detailsDisclosure() const { return m_disclosure; }
    SelectableTextLabel* detailsLabel() const { return m_details; }

private:
    void applyToneColors();

    KitTone m_tone = KitTone::info;
    QVBoxLayout* m_stack;
    SymbolView* m_icon;
    KitLabel* m_text;
    DisclosureGroup* m_disclosure = nullptr;
    SelectableTextLabel* m_details = nullptr;
};
