/*
 * Thin wrapper passing plain text to and from the application's QClipboard.
 */
#include "Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

void Pasteboard::setString(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

QString Pasteboard::string() {
    return QGuiApplication::clipboard()->text();
}
