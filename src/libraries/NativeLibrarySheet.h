#pragma once

#include <QDialog>

#include <optional>

class KitButton;
class KitLabel;
class NativeDashboardMessageView;
class NativeLibraryFormModel;
class QVBoxLayout;

// The frame that the add and edit sheets share: a fixed-size window-modal dialog with a header,
// a scrolling form that starts with the attention banner while the model has a message, and a
// footer with "Cancel" and the primary button. It cannot be closed while its model saves, and it
// closes itself when a save went through.
class NativeLibrarySheet : public QDialog {
    Q_OBJECT

public:
    NativeLibraryFormModel* formModel() const { return m_model; }
    NativeDashboardMessageView* banner() const { return m_banner; }
    KitButton* cancelButton() const { return m_cancel; }
    KitButton* primaryButton() const { return m_primary; }

    void reject() override;

signals:
    // After a successful save, just before the sheet closes; the store has already shown the
    // message on the dashboard.
    void projectLibrarySaved(const QString& successMessage);

protected:
    struct Texts {
        QString title;
        QString subtitle;
        QString primaryIdle;
        QString primaryBusy;
    };

    // `model` becomes the sheet's child.
    NativeLibrarySheet(NativeLibraryFormModel* model, const Texts& texts, int height, QWidget* parent);

    // A third header line under the subtitle.
    void addHeaderLine(QWidget* line);
    // The next section of the scrolling form.
    void addSection(QWidget* section);
    // Tab follows what is shown: header, form top to bottom, then the footer. Called again
    // whenever content is rebuilt.
    void orderFocusChain();
    // Shows the model's message, with these details, or hides the banner.
    void refreshBanner();
    virtual std::optional<QString> bannerTechnicalDetails() const { return std::nullopt; }
    // Starts the model's save.
    virtual void startSave() = 0;

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void refreshFooter();

    NativeLibraryFormModel* m_model;
    Texts m_texts;
    QVBoxLayout* m_header = nullptr;
    QVBoxLayout* m_form = nullptr;
    NativeDashboardMessageView* m_banner = nullptr;
    KitButton* m_cancel = nullptr;
    KitButton* m_primary = nullptr;
    bool m_wasShown = false;
};
