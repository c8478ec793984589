#pragma once

#include <QWidget>

class NativeLibraryFormModel;
class QButtonGroup;

// The segmented Daily/Weekly/Monthly control bound to a form model's frequency. Assistive
// technology sees a group named "Frequency" holding three radio buttons, and a segment chosen
// any way (click, keyboard, accessibility action, code) becomes the model's value.
class NativeFrequencyPicker : public QWidget {
    Q_OBJECT

public:
    explicit NativeFrequencyPicker(NativeLibraryFormModel* model, QWidget* parent = nullptr);

    QButtonGroup* segments() const { return m_segments; }

private:
    void showChoice();

    NativeLibraryFormModel* m_model;
    QButtonGroup* m_segments;
};
