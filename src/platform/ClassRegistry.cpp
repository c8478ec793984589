/*
 * Maps class names to their meta-objects under one mutex, so classes can be added, removed and
 * looked up from any thread. callReturningMap finds a registered class and picks its first
 * invokable method with the given name, a QVariantMap return type and exactly the argument types
 * given. It then creates a fresh instance, calls the method directly, deletes the instance and
 * returns the map. Every failed step gives nullopt.
 */
#include "ClassRegistry.h"

#include <QHash>
#include <QMetaMethod>
#include <QMutex>
#include <QObject>

#include <memory>

namespace {

QMutex& tableMutex() {
    static QMutex mutex;
    return mutex;
}

QHash<QString, const QMetaObject*>& table() {
    static QHash<QString, const QMetaObject*> classes;
    return classes;
}

// The types must match exactly, with no conversion: an int argument does not match a qint64
// parameter.
bool parametersMatch(const QMetaMethod& method, const QVariantList& arguments) {
    if (method.parameterCount() != arguments.size())
        return false;
    for (int i = 0; i < arguments.size(); ++i) {
        if (method.parameterMetaType(i) != arguments.at(i).metaType())
            return false;
    }
    return true;
}

std::optional<QMetaMethod> findMethod(const QMetaObject& metaObject, const QByteArray& name,
                                      const QVariantList& arguments) {
    for (int i = 0; i < metaObject.methodCount(); ++i) {
        const QMetaMethod method = metaObject.method(i);
        // Only Q_INVOKABLE methods count, not signals or slots. The first match in meta-object
        // order, inherited methods included, is used.
        if (method.methodType() == QMetaMethod::Method && method.name() == name &&
            method.returnMetaType() == QMetaType::fromType<QVariantMap>() &&
            parametersMatch(method, arguments))
            return method;
    }
    return std::nullopt;
}

// Positions past the given arguments become empty arguments, so the call below can always pass
// four.
QGenericArgument argumentAt(const QVariantList& arguments, int index) {
    if (index >= arguments.size())
        return QGenericArgument();
    const QVariant& value = arguments.at(index);
    return QGenericArgument(value.typeName(), value.constData());
}

} // namespace

void ClassRegistry::add(const QMetaObject& metaObject) {
    QMutexLocker locker(&tableMutex());
    // Adding a class under a name already present replaces the earlier entry.
    table().insert(QString::fromLatin1(metaObject.className()), &metaObject);
}

void ClassRegistry::remove(const QString& className) {
    QMutexLocker locker(&tableMutex());
    table().remove(className);
}

const QMetaObject* ClassRegistry::find(const QString& className) {
    QMutexLocker locker(&tableMutex());
    return table().value(className, nullptr);
}

std::optional<QVariantMap> ClassRegistry::callReturningMap(const QString& className,
                                                           const QByteArray& methodName,
                                                           const QVariantList& arguments) {
    // The limit of four matches the four argument slots passed to invoke below.
    constexpr int maximumArguments = 4;
    const QMetaObject* metaObject = find(className);
    if (!metaObject || arguments.size() > maximumArguments)
        return std::nullopt;
    const std::optional<QMetaMethod> method = findMethod(*metaObject, methodName, arguments);
    if (!method)
        return std::nullopt;
    // newInstance with no arguments needs an invokable default constructor and returns null
    // otherwise. unique_ptr deletes the instance when the function returns.
    std::unique_ptr<QObject> instance(metaObject->newInstance());
    if (!instance)
        return std::nullopt;
    QVariantMap answer;
    // A direct connection runs the method at once on this thread, so answer is filled before the
    // check below.
    const bool invoked = method->invoke(
        instance.get(), Qt::DirectConnection, Q_RETURN_ARG(QVariantMap, answer), argumentAt(arguments, 0),
        argumentAt(arguments, 1), argumentAt(arguments, 2), argumentAt(arguments, 3));
    if (!invoked)
        return std::nullopt;
    return answer;
}
