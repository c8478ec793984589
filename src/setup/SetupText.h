#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>

// A painted plain-text label for the wizard: colour read at paint time (so a scheme change
// recolours it), extra line spacing, an optional line limit with an ellipsis, and an optional
// shrink before truncation. Outside text is never interpreted as markup.
class SetupText : public QWidget {
    Q_OBJECT
public:
    using ColorFn = std::function<QColor()>;

    SetupText(const QString& text, const QFont& font, ColorFn color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // Wrapped text, laid out at its full height unless a line limit is set.
    void setWordWrap(bool on);
    void setLineSpacing(qreal extra);
    // 0: no limit; the last allowed line ends with an ellipsis when the text goes on.
    void setMaximumLines(int lines);
    // One line that shrinks down to `factor` of its size before it is cut with an ellipsis.
    void setMinimumScaleFactor(qreal factor);
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wordWrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Line {
        QString text;
        qreal y;
    };
    QList<Line> layoutLines(qreal width, const QFont& font, qreal* height) const;
    QFont fittedFont(qreal width) const;
    qreal lineHeight(const QFont& font) const;

    QString m_text;
    QFont m_font;
    ColorFn m_color;
    bool m_wordWrap = false;
    qreal m_lineSpacing = 0;
    int m_maximumLines = 0;
    qreal m_minimumScale = 1.0;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
