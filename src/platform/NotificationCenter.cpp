/*
 * Process-wide NotificationCenter, created on first use and never deleted.
 */
#include "NotificationCenter.h"

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* instance = new NotificationCenter();
    return *instance;
}
