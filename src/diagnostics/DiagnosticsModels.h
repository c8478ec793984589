#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class DiagnosticsTone {
public:
    enum Case { success, attention, info, neutral };

    constexpr DiagnosticsTone(Case value) : m_case(value) {}
    constexpr operator Case() const { return m_case; }

    // Neutral is white at 0.68 on the dark sheet; on the light sheet white would vanish, so it
    // takes a dark grey of the same weight there.
    QColor labelColor(bool darkScheme = true) const;
    QColor backgroundColor(bool darkScheme = true) const;
    QColor borderColor(bool darkScheme = true) const;

private:
    Case m_case;
};

class DiagnosticsCheckState {
public:
    enum Case { queued, checking, ready, needsAttention };

    constexpr DiagnosticsCheckState(Case value) : m_case(value) {}
    constexpr operator Case() const { return m_case; }

    QString label() const;
    DiagnosticsTone tone() const;

private:
    Case m_case;
};

class DiagnosticsRecoveryAction {
public:
    enum Case {
        runAgain,
        openTechnicalDetails,
        addProjectLibrary,
        runLibraryScanAgain,
        chooseBackupDestination,
        chooseDifferentFolder,
        openSystemSettings,
        openSettings
    };

    constexpr DiagnosticsRecoveryAction(Case value) : m_case(value) {}
    constexpr operator Case() const { return m_case; }

    static QList<DiagnosticsRecoveryAction> allCases();
    static std::optional<DiagnosticsRecoveryAction> fromRawValue(const QString& rawValue);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;
    QString systemImage() const;

private:
    Case m_case;
};

// The recovery offered for one check: what happened, how to fix it, and the buttons.
struct DiagnosticsRecoveryGuide {
    QString whatHappened;
    QString howToFix;
    QList<DiagnosticsRecoveryAction> actions;
};

// The nine checks of a diagnostics run, in run and display order.
class DiagnosticsCheckID {
public:
    enum Case {
        backupEngine,
        projectServer,
        projectLibraries,
        backupTools,
        backupDestination,
        folderAccess,
        scheduler,
        sharedConfiguration,
        versionInformation
    };

    constexpr DiagnosticsCheckID(Case value) : m_case(value) {}
    constexpr operator Case() const { return m_case; }

    static QList<DiagnosticsCheckID> allCases();
    static std::optional<DiagnosticsCheckID> fromRawValue(const QString& rawValue);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;
    QString systemImage() const;
    QString initialDetail() const;
    // Shown while the check runs.
    QString checkingDetail() const;
    DiagnosticsRecoveryGuide recoveryGuide() const;

private:
    Case m_case;
};

// One check as the store publishes it.
struct DiagnosticsCheckItem {
    DiagnosticsCheckID id = DiagnosticsCheckID::backupEngine;
    DiagnosticsCheckState state = DiagnosticsCheckState::queued;
    QString detail;

    static DiagnosticsCheckItem fresh(DiagnosticsCheckID id);
    // The status badge's text.
    QString statusLabel() const;

    bool operator==(const DiagnosticsCheckItem& other) const {
        return id == other.id && state == other.state && detail == other.detail;
    }
};
