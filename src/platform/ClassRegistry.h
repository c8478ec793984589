#pragma once

#include <QMetaObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class QObject;

// Classes reached by name at run time (the setup wizard finds its detection bridge this way).
// The table is filled explicitly at start-up: a static registrar inside a static library is
// dropped by the linker when nothing else refers to its object file.
class ClassRegistry {
public:
    // Registers the class under its own class name; registering the same name again replaces it.
    static void add(const QMetaObject& metaObject);
    static void remove(const QString& className);
    static const QMetaObject* find(const QString& className);

    // Creates an instance through the class's Q_INVOKABLE constructor without arguments, calls
    // the Q_INVOKABLE method `methodName` whose parameters match `arguments` and whose answer is a
    // QVariantMap, directly on the calling thread, and deletes the instance again. None when the
    // class, the constructor or a matching method is missing.
    static std::optional<QVariantMap> callReturningMap(const QString& className, const QByteArray& methodName,
                                                       const QVariantList& arguments = {});
};
