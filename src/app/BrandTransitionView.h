#pragma once

#include <QWidget>

class BrandTransitionActivityIndicator;
class BrandTransitionLogo;

// The full-window screen shown while the dashboard is prepared: maker logo, "Preparing
// Workspace..." and three pulsing dots on the brand's dark background.
class BrandTransitionView : public QWidget {
    Q_OBJECT
public:
    explicit BrandTransitionView(QWidget* parent = nullptr);

    static QColor backgroundColor() { return QColor::fromRgbF(0.02f, 0.05f, 0.07f); }
    static QColor secondaryTextColor() { return QColor::fromRgbF(1, 1, 1, 0.56f); }

    BrandTransitionLogo* logo() const { return m_logo; }
    BrandTransitionActivityIndicator* indicator() const { return m_indicator; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    BrandTransitionLogo* m_logo;
    BrandTransitionActivityIndicator* m_indicator;
    bool m_hasAppeared = false;
};
