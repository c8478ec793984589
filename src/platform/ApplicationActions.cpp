/*
 * Keeps one process-wide table from action name to handler. install adds or replaces a handler,
 * and an empty handler removes the name. send looks the name up, copies the handler and runs it,
 * and reports whether one was found.
 */
#include "ApplicationActions.h"

#include <QHash>

namespace {
QHash<QString, ApplicationActions::Handler>& handlers() {
    static QHash<QString, ApplicationActions::Handler> table;
    return table;
}
} // namespace

void ApplicationActions::install(const QString& name, Handler handler) {
    // Installing under a name already present replaces its handler.
    if (handler)
        handlers().insert(name, std::move(handler));
    else
        handlers().remove(name);
}

bool ApplicationActions::send(const QString& name) {
    // Copied first: the handler may install or remove handlers itself.
    const Handler handler = handlers().value(name);
    if (!handler)
        return false;
    handler();
    return true;
}
