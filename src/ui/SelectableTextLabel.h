#pragma once

#include "SchemeColor.h"

#include <QLabel>

// Outside text that wraps onto as many lines as it needs, is never cut and can be selected
// for copying. It takes the width it is given rather than widening the window, and keeps its
// minimum height at the height of its wrapped text so that no layout squeezes lines away.
class SelectableTextLabel : public QLabel {
    Q_OBJECT

public:
    explicit SelectableTextLabel(const QString& text = QString(), QWidget* parent = nullptr);

    void setTextColor(const SchemeColor& color);
    SchemeColor textColor() const { return m_color; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColor();
    void fitHeight();

    SchemeColor m_color;
};
