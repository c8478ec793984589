#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

#include <functional>

// The wizard's buttons, each drawn in one of its fixed looks; colours are read at paint time. A
// disabled button fades, keyboard focus shows the desktop's focus ring.
class SetupButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look {
        welcomeStart,   // red gradient, 240 x 38, label and trailing arrow apart
        scanSecondary,  // quiet fill, 30 high ("Cancel Setup")
        scanRecovery,   // tinted fill and outline, 30 high
        readyPrimary,   // green gradient, 38 high, pressed look when forced
        readySecondary, // quiet fill, 38 high ("Review Settings")
        developerBack,  // bare chevron, 22 x 22
        developerNext,  // bare label and chevron, blue
    };
    using ColorFn = std::function<QColor()>;

    SetupButton(Look look, const QString& text, QWidget* parent = nullptr);

    // How long the primary button takes into or out of its pressed look.
    static constexpr int pressAnimationMilliseconds = 200;
    // How much of its look a disabled button keeps.
    static constexpr qreal disabledOpacity = 0.42;

    void setTint(ColorFn tint);
    void setForcedPressed(bool on);
    bool isForcedPressed() const { return m_forcedPressed; }
    // 0 released, 1 pressed; in between while the primary button eases into its pressed look.
    qreal pressProgress() const { return m_pressProgress; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Metrics {
        QFont font;
        QString symbol;
        qreal symbolPoints = 0;
        int padding = 0;
        int height = 0;
        int spacing = 0;
    };
    Metrics metrics() const;
    QColor labelColor() const;
    QColor tint() const;
    void paintBackground(QPainter& painter, const QRectF& box, bool pressed) const;
    // The primary button eases into and out of its pressed look.
    void animatePress();

    Look m_look;
    ColorFn m_tint;
    bool m_forcedPressed = false;
    qreal m_pressProgress = 0; // 0 released, 1 pressed
    QVariantAnimation m_pressAnimation;
};
