#pragma once

#include "SchemeColor.h"

#include <QWidget>

// Plain text in a scheme colour that never widens its window: on one line it is elided (at the
// end or in the middle, keeping both ends) and may first shrink its font down to a minimum
// scale; on several lines it wraps and the last allowed line ends in an ellipsis. The text is
// never read as rich text; the accessible name is the full text.
class KitLabel : public QWidget {
    Q_OBJECT

public:
    explicit KitLabel(const QString& text = QString(), QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setColor(const SchemeColor& color);
    SchemeColor color() const { return m_color; }
    // 1 (the default) keeps one line; 0 allows any number of lines.
    void setMaximumLines(int lines);
    int maximumLines() const { return m_maximumLines; }
    // Where a single line is cut: Qt::ElideRight (default), Qt::ElideMiddle or Qt::ElideLeft.
    void setElideMode(Qt::TextElideMode mode);
    // A single line first shrinks its font to as little as this share of its size (1 = never).
    void setMinimumScale(qreal scale);
    void setAlignment(Qt::Alignment alignment);

    // The font and the lines as drawn at the current width.
    QFont displayFont() const;
    QStringList displayedLines() const;
    // The same for a given width, so tests and layouts can ask without resizing.
    QFont displayFont(int width) const;
    QStringList displayedLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList wrappedLines(int width) const;
    void textChanged();

    QString m_text;
    SchemeColor m_color;
    int m_maximumLines = 1;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    qreal m_minimumScale = 1.0;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
