/*
 * Builds the widgets of the library sheets' form and ties each control to a field of the sheet's
 * model in both directions: an edit writes the model at once, and a model change is written back
 * into the control. Panels get a bold heading, object names and accessible names, so they can be
 * found by name and read by assistive tools. Every widget is made without a parent, and the
 * caller's layouts take ownership when they place it. Connections use the model or the control as
 * their context, so each one ends when either side is destroyed.
 */
#include "NativeLibraryFormSections.h"

#include "Fonts.h"
#include "KitButton.h"
#include "KitLabel.h"
#include "NativeDashboardButtonStyles.h"
#include "NativeFrequencyPicker.h"
#include "NativeLibraryFormModel.h"
#include "NativeLibrarySheetPalette.h"
#include "RoundedPanel.h"
#include "SymbolView.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace NativeLibraryFormSections {

namespace Palette = NativeLibrarySheetPalette;

namespace {

// Translations are looked up with the namespace's name as context, since a namespace has no tr of
// its own.
QString tr(const char* text) {
    return QCoreApplication::translate("NativeLibraryFormSections", text);
}

// A line edit that shows one text field of the model and writes every change back, however it
// was made (typing, input methods, assistive technology, code), so a save sends what is shown.
QLineEdit* boundField(NativeLibraryFormModel* model, const QString& placeholder,
                      QString (NativeLibraryFormModel::*read)() const,
                      void (NativeLibraryFormModel::*write)(const QString&),
                      void (NativeLibraryFormModel::*changed)()) {
    // The three member pointers let one function serve the name, destination and time fields. read
    // gives the starting text and the refreshed value, write takes each edit, and changed is the
    // model's signal for that field. The placeholder doubles as the accessible name.
    auto* field = new QLineEdit((model->*read)());
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    QObject::connect(field, &QLineEdit::textChanged, model,
                     [model, write](const QString& text) { (model->*write)(text); });
    // The text is only replaced when it differs. An edit that came from this field therefore does
    // not come back through setText, which would move the cursor to the end and clear the field's
    // undo history.
    QObject::connect(model, changed, field, [field, model, read] {
        const QString value = (model->*read)();
        if (field->text() != value)
            field->setText(value);
    });
    return field;
}

// A margin-free vertical column; its layout reparents the items to the new widget.
QWidget* stack(int spacing, const QList<QWidget*>& items) {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items)
        layout->addWidget(item);
    return widget;
}

} // namespace

KitLabel* text(const QString& value, const QFont& font, const SchemeColor& color, int lines) {
    auto* label = new KitLabel(value);
    label->setFont(font);
    label->setColor(color);
    label->setMaximumLines(lines);
    return label;
}

// The title is also the panel's accessible name, and the heading is held to one line above the
// content.
RoundedPanel* section(const QString& title, QWidget* content) {
    auto* panel = new RoundedPanel;
    panel->setFillColor(Palette::panelColor());
    panel->setBorderColor(Palette::borderColor());
    panel->setAccessibleName(title);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);
    KitLabel* heading = text(title, Fonts::system(13, QFont::Bold), Palette::primaryTextColor(), 1);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    layout->addWidget(heading);
    layout->addWidget(content);
    return panel;
}

QWidget* fieldBlock(const QString& label, QWidget* control, const QString& help) {
    QList<QWidget*> items{text(label, Palette::fieldLabelFont(), Palette::secondaryTextColor(), 1), control};
    // An empty help string leaves just the label and the control, so no blank label takes space
    // below them.
    if (!help.isEmpty())
        items.append(text(help, Palette::helpFont(), Palette::secondaryTextColor()));
    return stack(8, items);
}

RoundedPanel* nameSection(NativeLibraryFormModel* model, const QString& title, const QString& help) {
    QLineEdit* field =
        boundField(model, tr("Project Library"), &NativeLibraryFormModel::libraryName,
                   &NativeLibraryFormModel::setLibraryName, &NativeLibraryFormModel::libraryNameChanged);
    field->setObjectName(QStringLiteral("libraryNameField"));
    RoundedPanel* panel = section(title, fieldBlock(tr("Project Library"), field, help));
    panel->setObjectName(QStringLiteral("nameSection"));
    return panel;
}

RoundedPanel* destinationSection(NativeLibraryFormModel* model, QWidget* chooserParent,
                                 const QString& chooseHelp) {
    QLineEdit* field = boundField(model, tr("Backup Destination"), &NativeLibraryFormModel::backupDestination,
                                  &NativeLibraryFormModel::setBackupDestination,
                                  &NativeLibraryFormModel::backupDestinationChanged);
    field->setObjectName(QStringLiteral("backupDestinationField"));
    auto* choose = new KitButton(tr("Choose Folder..."), NativeDashboardSecondaryButtonStyle{true}.look());
    choose->setObjectName(QStringLiteral("chooseFolderButton"));
    choose->setSymbolName(QStringLiteral("folder"));
    // Return in the form saves; only the primary button is the sheet's default.
    choose->setAutoDefault(false);
    if (!chooseHelp.isEmpty())
        choose->setToolTip(chooseHelp);
    // The chooser is shown over chooserParent, not over the button. A chosen folder goes into the
    // model and reaches the field through the binding above.
    QObject::connect(choose, &QPushButton::clicked, model,
                     [model, chooserParent] { model->chooseBackupDestination(chooserParent); });

    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(10);
    // The field takes all spare width (stretch 1), while the button keeps its own size.
    rowLayout->addWidget(field, 1, Qt::AlignVCenter);
    rowLayout->addWidget(choose, 0, Qt::AlignVCenter);

    RoundedPanel* panel =
        section(QStringLiteral("Backup Destination"),
                fieldBlock(tr("Backup Destination"), row,
                           tr("Choose the folder where backups for this Project Library should be stored.")));
    panel->setObjectName(QStringLiteral("destinationSection"));
    return panel;
}

RoundedPanel* scheduleSection(NativeLibraryFormModel* model) {
    auto* automation = new QCheckBox(tr("Auto Backup"));
    automation->setObjectName(QStringLiteral("autoBackupSwitch"));
    // The check box is seeded from the model before the connections are made, so setting it up
    // writes nothing back.
    automation->setChecked(model->isAutomationEnabled());
    QObject::connect(automation, &QCheckBox::toggled, model, &NativeLibraryFormModel::setAutomationEnabled);
    // setChecked emits toggled only on a real change, so the model's own update does not loop back
    // into setAutomationEnabled.
    QObject::connect(model, &NativeLibraryFormModel::isAutomationEnabledChanged, automation,
                     [automation, model] { automation->setChecked(model->isAutomationEnabled()); });

    // The picker is given the model itself; the frequency is not bound in this function.
    auto* picker = new NativeFrequencyPicker(model);

    QLineEdit* time =
        boundField(model, QStringLiteral("02:00"), &NativeLibraryFormModel::backupTime,
                   &NativeLibraryFormModel::setBackupTime, &NativeLibraryFormModel::backupTimeChanged);
    time->setObjectName(QStringLiteral("backupTimeField"));
    // Overrides the accessible name that boundField took from the placeholder, which here is only
    // an example time.
    time->setAccessibleName(tr("Backup Time"));
    time->setFixedWidth(110);

    QWidget* content =
        stack(12, {automation, fieldBlock(tr("Frequency"), picker),
                   fieldBlock(tr("Backup Time"), time, tr("Use 24-hour format, for example 02:00."))});
    RoundedPanel* panel = section(QStringLiteral("Schedule"), content);
    panel->setObjectName(QStringLiteral("scheduleSection"));
    return panel;
}

RoundedPanel* notificationsSection(const QString& headline, const QString& detail) {
    // The envelope sits at the top of the row, so it stays level with the headline when the freely
    // wrapping detail runs to several lines.
    auto* envelope = new SymbolView(QStringLiteral("envelope"), 14, Palette::accentColor());
    KitLabel* headlineLabel = text(headline, Fonts::system(12, QFont::DemiBold), Palette::primaryTextColor());
    headlineLabel->setObjectName(QStringLiteral("notificationHeadline"));
    KitLabel* detailLabel = text(detail, Fonts::system(11, QFont::Medium), Palette::secondaryTextColor());
    detailLabel->setObjectName(QStringLiteral("notificationDetail"));

    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(envelope, 0, Qt::AlignTop);
    row->addWidget(stack(4, {headlineLabel, detailLabel}), 1);
    RoundedPanel* panel = section(QStringLiteral("Notifications"), content);
    panel->setObjectName(QStringLiteral("notificationsSection"));
    return panel;
}

} // namespace NativeLibraryFormSections
