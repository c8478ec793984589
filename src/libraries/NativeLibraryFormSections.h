#pragma once

#include "SchemeColor.h"

#include <QFont>
#include <QString>

class KitLabel;
class NativeLibraryFormModel;
class QWidget;
class RoundedPanel;

// The parts of the library sheets' form: the titled section panel, labelled field blocks and
// the name, destination, schedule and notification sections bound to a sheet's model. The
// sections only show the model's fields and write edits back; the rules live in the model.
namespace NativeLibraryFormSections {

// Plain text in a font and scheme colour; `lines` 0 wraps freely.
KitLabel* text(const QString& text, const QFont& font, const SchemeColor& color, int lines = 0);
// A titled panel around `content`: the title, then the content, 14 points inside.
RoundedPanel* section(const QString& title, QWidget* content);
// Field label, control and help text, stacked.
QWidget* fieldBlock(const QString& label, QWidget* control, const QString& help = QString());

// "Project Library" label, name field and help; titled `title`.
RoundedPanel* nameSection(NativeLibraryFormModel* model, const QString& title, const QString& help);
// Destination field and "Choose Folder..." (with hover help when given) over `chooserParent`.
RoundedPanel* destinationSection(NativeLibraryFormModel* model, QWidget* chooserParent,
                                 const QString& chooseHelp = QString());
// "Auto Backup", the Daily/Weekly/Monthly picker and the backup time field.
RoundedPanel* scheduleSection(NativeLibraryFormModel* model);
// The envelope with a headline and a detail line; no controls.
RoundedPanel* notificationsSection(const QString& headline, const QString& detail);

} // namespace NativeLibraryFormSections
