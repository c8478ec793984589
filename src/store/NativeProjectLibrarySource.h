#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// One object entry of the configuration's "libraries" list, read tolerantly: a field is absent
// when its key is missing, null, or of a kind its coercer refuses. Fields are named as the keys.
struct NativeProjectLibrarySource {
    NativeProjectLibrarySource() = default;
    explicit NativeProjectLibrarySource(const QJsonObject& object);

    std::optional<QString> dbname;
    std::optional<QString> backup_dir;
    std::optional<qint64> interval_seconds;
    std::optional<QString> backup_time;
    std::optional<bool> enabled;
    std::optional<QString> last_backup_status;
    std::optional<QString> last_backup_status_at;
    std::optional<QString> last_backup_error;
    std::optional<QString> last_backup_finished;
    std::optional<double> last_duration_seconds;
    std::optional<double> avg_duration_seconds;

    // The coercers; an absent value is QJsonValue::Undefined.
    static std::optional<QString> stringValue(const QJsonValue& value);
    static std::optional<qint64> intValue(const QJsonValue& value);
    static std::optional<bool> boolValue(const QJsonValue& value);
    static std::optional<double> doubleValue(const QJsonValue& value);
};
