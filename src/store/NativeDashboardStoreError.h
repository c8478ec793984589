#pragma once

#include <QString>

#include <optional>

// The error of the store's actions: a user message, with technical details for the
// messageWithDetails case.
class NativeDashboardStoreError {
public:
    static NativeDashboardStoreError message(const QString& userMessage) {
        return {userMessage, std::nullopt};
    }
    static NativeDashboardStoreError messageWithDetails(const QString& userMessage, const QString& details) {
        return {userMessage, details};
    }

    QString errorDescription() const { return m_userMessage; }
    std::optional<QString> technicalDetails() const { return m_technicalDetails; }

private:
    NativeDashboardStoreError(const QString& userMessage, const std::optional<QString>& technicalDetails)
        : m_userMessage(userMessage), m_technicalDetails(technicalDetails) {}

    QString m_userMessage;
    std::optional<QString> m_technicalDetails;
};
