#pragma once

#include "SchemeColor.h"

#include <QAbstractButton>
#include <QWidget>

class KitLabel;
class QVBoxLayout;

// The clickable header of a disclosure group: a chevron (right when closed, down when open)
// followed by the label. It is a checkable button, so keyboard and screen readers can open it.
class DisclosureHeader : public QAbstractButton {
    Q_OBJECT

public:
    explicit DisclosureHeader(QWidget* parent = nullptr);
    void setTint(const SchemeColor& tint);
    SchemeColor tint() const { return m_tint; }
    static constexpr int chevronWidth = 10;
    static constexpr int chevronGap = 6;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SchemeColor m_tint;
};

// A header that opens and closes the content below it; closed at first. The label is a title
// text or a widget of the caller's (a row header); clicks on the label open and close it too.
class DisclosureGroup : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool expanded READ isExpanded WRITE setExpanded NOTIFY expandedChanged)

public:
    explicit DisclosureGroup(const QString& title, QWidget* parent = nullptr);
    // The label widget is placed in the header; the title names the header for screen readers.
    DisclosureGroup(QWidget* label, const QString& title, QWidget* parent = nullptr);

    // Takes ownership; replaces any earlier content.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    bool isExpanded() const;
    void setExpanded(bool expanded);
    // The chevron's and the title's colour.
    void setTint(const SchemeColor& tint);
    void setTitleFont(const QFont& font);
    DisclosureHeader* header() const { return m_header; }
    // The title label, or nullptr when the caller gave a label widget.
    KitLabel* titleLabel() const { return m_titleLabel; }

signals:
    void expandedChanged(bool expanded);

private:
    void build(QWidget* label, const QString& title);

    DisclosureHeader* m_header = nullptr;
    KitLabel* m_titleLabel = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_layout = nullptr;
};
