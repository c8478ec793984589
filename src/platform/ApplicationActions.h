#pragma once

#include <QString>
#include <functional>

// Actions sent "to the application" by name, with no target: the application installs a
// handler per name at start-up, so views below it can trigger them without linking it.
class ApplicationActions {
public:
    using Handler = std::function<void()>;
    // An empty handler removes the name.
    static void install(const QString& name, Handler handler);
    // Runs the handler installed for `name`; false when none is.
    static bool send(const QString& name);
};
