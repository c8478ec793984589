#pragma once

#include "SchemeColor.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <optional>

// Plain text in a scheme colour that never widens its window: on one line it may first shrink
// its font, in small steps down to exactly its minimum scale, and is then elided (at the end or
// in the middle, keeping both ends); on several lines it wraps, asks its layout for the height
// of its lines at the width it gets, and the last allowed line ends in an ellipsis. The text is
// never read as rich text; screen readers get a static text whose name is the full text.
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

    // The share of the font size, the font and the lines as drawn at the current width.
    qreal displayScale() const;
    QFont displayFont() const;
    QStringList displayedLines() const;
    // Whether the drawn lines leave part of the text out.
    bool isTruncated() const;
    // The same for a given width, so tests and layouts can ask without resizing.
    qreal displayScale(int width) const;
    QFont displayFont(int width) const;
    QStringList displayedLines(int width) const;
    bool isTruncated(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList wrappedLines(int width) const;
    QStringList layOutLines(int width) const;
    qreal fittingScale(int width) const;
    void forgetLayout();
    QFont scaledFont(qreal scale) const;
    void textChanged();

    QString m_text;
    SchemeColor m_color;
    int m_maximumLines = 1;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    qreal m_minimumScale = 1.0;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Layouts ask for the size hint and the same few widths again and again (heights for
    // widths, painting); shaping the text anew each time is most of a first frame's cost.
    // Emptied whenever the text, its font or its limits change.
    mutable std::optional<QSize> m_sizeHint;
    mutable QHash<int, QStringList> m_wrappedLines;
    mutable QHash<int, qreal> m_displayScales;
};
