#pragma once

#include "SchemeColor.h"

#include <QFont>
#include <QWidget>

class QHBoxLayout;

// A short label on one line in a tinted rounded box (or capsule) with an outline, sized to its
// text plus padding. Painted; its accessible name is its text.
class KitBadge : public QWidget {
    Q_OBJECT

public:
    struct Look {
        QFont font;
        SchemeColor textColor;
        SchemeColor fillColor;
        SchemeColor borderColor;
        int horizontalPadding = 0;
        int verticalPadding = 0;
        qreal cornerRadius = 8.0;
        bool capsule = false;
    };

    KitBadge(const QString& text, const Look& look, QWidget* parent = nullptr);

    // The status badge look the dashboard and diagnostics share: 11-point bold text, 10 by 6
    // padding, corner radius 8, in the given tone colours (the text made readable on the fill).
    static Look statusLook(const SchemeColor& text, const SchemeColor& fill, const SchemeColor& border);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setLook(const Look& look);
    const Look& look() const { return m_look; }
    // The colours as drawn in the current scheme.
    QColor currentTextColor() const { return m_look.textColor.resolved(); }
    QColor currentFillColor() const { return m_look.fillColor.resolved(); }
    QColor currentBorderColor() const { return m_look.borderColor.resolved(); }

    // Where the text's baseline lies, measured from the badge's top.
    int baseline() const;
    // Adds `text` (a single line starting at its top) and then `badge` to `row`, so that the
    // badge's text sits on the text's baseline rather than being centred on the row.
    static void addOnBaseline(QHBoxLayout* row, QWidget* text, KitBadge* badge);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Look m_look;
};
