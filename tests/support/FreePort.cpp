/*
 * Lets the system pick an unused loopback port by listening on 0.
 */
#include "FreePort.h"

#include <QHostAddress>
#include <QTcpServer>

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
