#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

// Three dots that pulse from small and faint to large and bright and back, staggered from left
// to right; still at full size when Reduce Motion is on.
class BrandTransitionActivityIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BrandTransitionActivityIndicator(QWidget* parent = nullptr);

    bool reduceMotion() const { return m_reduceMotion; }
    bool isAnimating() const { return m_isAnimating; }
    // Scale and opacity of a dot now.
    double dotScale(int index) const;
    double dotOpacity(int index) const;
    // The same at a given time since the pulsing started (milliseconds).
    static double pulse(int index, qint64 elapsedMs);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_reduceMotion;
    bool m_isAnimating = false;
    QElapsedTimer m_clock;
    QTimer m_frames;
};
