#pragma once

#include <QWidget>

#include <functional>

class SetupButton;
class SetupText;

// The developer overlay of the wizard: "Dev", a back chevron, the screen code and a forward
// button, on a small rounded bar with a shadow.
class SetupDeveloperFlowControls : public QWidget {
    Q_OBJECT
public:
    SetupDeveloperFlowControls(std::function<void()> goBack, std::function<void()> goForward,
                               QWidget* parent = nullptr);

    void setScreen(const QString& currentScreen, bool canGoBack, const QString& nextLabel);
    QString currentScreen() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SetupButton* m_back;
    SetupText* m_screen;
    SetupButton* m_next;
};
