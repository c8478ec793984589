#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

// The About window's content: brand mark, product name, version, copyright and three links.
class AboutWindowView : public QWidget {
    Q_OBJECT
public:
    explicit AboutWindowView(QWidget* parent = nullptr);
    // The maker logo as it is on disk now, uncropped; null when none loads.
    static QPixmap orvelleLogo();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildBrandMark();
    QWidget* m_brandMark = nullptr;
};

// One About window for the life of the process; closing it only hides it.
class AboutWindowController {
public:
    static AboutWindowController& shared();
    void show();
    QWidget* window() const { return m_window; }

private:
    AboutWindowController() = default;
    QPointer<QWidget> m_window;
};
