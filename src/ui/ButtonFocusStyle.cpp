#include "ButtonFocusStyle.h"

#include "FocusRing.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>

namespace {

// Keyboard focus, as the style itself tells it: the window shows focus that came from the keys.
bool showsKeyboardFocus(const QStyleOption& option) {
    return option.state.testFlag(QStyle::State_HasFocus) &&
           option.state.testFlag(QStyle::State_KeyboardFocusChange);
}

} // namespace

void ButtonFocusStyle::applyToApplication() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        qobject_cast<ButtonFocusStyle*>(QApplication::style()))
        return;
    QApplication::setStyle(new ButtonFocusStyle(QStyleFactory::create(QApplication::style()->name())));
}

void ButtonFocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button || !showsKeyboardFocus(*button) ||
        button->features.testFlag(QStyleOptionButton::Flat)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The button as it looks without focus (the default keeps its frame), then the ring inside
    // its outline, apart from it.
    QStyleOptionButton unfocused(*button);
    unfocused.state &= ~State_HasFocus;
    QProxyStyle::drawControl(element, &unfocused, painter, widget);
    FocusRing::drawRing(*painter, button->palette.color(QPalette::Active, QPalette::Highlight),
                        QRectF(button->rect).adjusted(2, 3, -3, -2), 2);
}
