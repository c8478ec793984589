/*
 * Starts a private dbus-daemon when constructed and keeps its address; addTo puts that address and
 * the Qt accessibility switches into a launched application's environment. connect then asks that
 * session bus for the accessibility bus address and opens a second connection, which every later
 * query uses. GetChildren walks the tree from the registry's root, the Properties interface reads
 * names, and Action.DoAction presses a node. Each call blocks for at most five seconds, and a
 * failed call yields an empty list, an empty string or a null Node rather than an error.
 */
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

// Reads and presses another process's widgets the way a screen reader does, over the
// accessibility bus (AT-SPI) of a private session bus that this object starts.
class AccessibilityClient {
public:
    // Identifies one accessible object by its bus service and object path; an empty service marks
    // the null result of a failed search.
    struct Node {
        QString service;
        QString path;
        bool isNull() const { return service.isEmpty(); }
    };

    AccessibilityClient() {
        // --nofork keeps the daemon as this child process so the destructor can stop it, and
        // --print-address=1 writes its address on standard output as one line.
        m_daemon.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        // With no output within ten seconds the address stays empty, and connect fails later.
        if (!m_daemon.waitForReadyRead(10000))
            return;
        m_sessionAddress = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~AccessibilityClient() {
        // The named connections are dropped before the daemon they talk to is stopped.
        QDBusConnection::disconnectFromBus(QStringLiteral("kvb-a11y"));
        QDBusConnection::disconnectFromBus(QStringLiteral("kvb-session"));
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    // What an application needs in its environment to publish its widgets on this bus.
    QString sessionAddress() const { return m_sessionAddress; }
    void addTo(QProcessEnvironment& environment) const {
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionAddress);
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    }

    bool connect() {
        QDBusConnection session =
            QDBusConnection::connectToBus(m_sessionAddress, QStringLiteral("kvb-session"));
        QDBusInterface bus(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                           QStringLiteral("org.a11y.Bus"), session);
        // Fails when nothing on the private session bus answers for org.a11y.Bus.
        const QDBusReply<QString> address = bus.call(QStringLiteral("GetAddress"));
        if (!address.isValid())
            return false;
        // Replaces the placeholder connection; the name lets the destructor disconnect it.
        m_bus = QDBusConnection::connectToBus(address.value(), QStringLiteral("kvb-a11y"));
        return m_bus.isConnected();
    }

    QList<Node> children(const Node& node) const {
        QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path,
                                                           QStringLiteral("org.a11y.atspi.Accessible"),
                                                           QStringLiteral("GetChildren"));
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
        QList<Node> result;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return result;
        // The reply is an array of (service, object path) structures, one per child.
        const QDBusArgument argument = reply.arguments().first().value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            Node child;
            QDBusObjectPath path;
            argument.beginStructure();
            argument >> child.service >> path;
            argument.endStructure();
            child.path = path.path();
            result.append(child);
        }
        argument.endArray();
        return result;
    }

    QString name(const Node& node) const { return property(node, QStringLiteral("Name")).toString(); }

    QString roleName(const Node& node) const {
        QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path,
                                                           QStringLiteral("org.a11y.atspi.Accessible"),
                                                           QStringLiteral("GetRoleName"));
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
        // A failed call has no arguments, so value(0) gives an empty string.
        return reply.arguments().value(0).toString();
    }

    // The applications on the bus.
    QList<Node> applications() const {
        return children(
            {QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")});
    }

    // The first node below `root` (depth first) with this name and, when given, role name.
    Node find(const Node& root, const QString& wantedName, const QString& wantedRole = QString(),
              int depth = 0) const {
        // Stops at 40 levels, so a cyclic or very deep tree cannot recurse without end.
        if (depth > 40)
            return {};
        for (const Node& child : children(root)) {
            if (name(child) == wantedName && (wantedRole.isEmpty() || roleName(child) == wantedRole))
                return child;
            // Searches a child's whole subtree before its next sibling, so the first match in
            // pre-order wins.
            const Node found = find(child, wantedName, wantedRole, depth + 1);
            if (!found.isNull())
                return found;
        }
        return {};
    }

    // Waits until a node with this name shows in any application.
    Node waitFor(const QString& wantedName, const QString& wantedRole, int ms) const {
        // Each round searches every application, then waits 250 ms while events keep running. An
        // ms of zero returns a null Node at once.
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            for (const Node& application : applications()) {
                const Node found = find(application, wantedName, wantedRole);
                if (!found.isNull())
                    return found;
            }
            QTest::qWait(250);
        }
        return {};
    }

    // Every node below `root`, depth first, as far as `depth` allows.
    QList<Node> descendants(const Node& root, int depth = 40) const {
        QList<Node> result;
        // depth counts levels: 1 gives only the children, and 2 adds the grandchildren.
        if (depth <= 0)
            return result;
        for (const Node& child : children(root)) {
            result.append(child);
            result += descendants(child, depth - 1);
        }
        return result;
    }

    bool press(const Node& node) const {
        QDBusMessage call = QDBusMessage::createMethodCall(
            node.service, node.path, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"));
        // Uses action index 0. The result says only that the call was answered, not what the
        // action did.
        call << 0;
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
        return reply.type() == QDBusMessage::ReplyMessage;
    }

private:
    QVariant property(const Node& node, const QString& name) const {
        QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path,
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        call << QStringLiteral("org.a11y.atspi.Accessible") << name;
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Get wraps the value in a D-Bus variant, which is unwrapped here.
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    QProcess m_daemon;
    QString m_sessionAddress;
    // A name that is never connected, so calls made before connect fail instead of reaching any
    // bus.
    QDBusConnection m_bus{QStringLiteral("kvb-a11y-none")};
};
