#pragma once

#include <QString>
#include <functional>

// Runs a check as an unprivileged user (nobody), so that permission cases are real even though
// the tests run as root. The check runs in a forked child; its bool result comes back.
class Unprivileged {
public:
    static bool isRoot();
    // Returns the check's result, or std::nullopt-like `false` with `ok` false on failure to run.
    static bool run(const std::function<bool()>& check, bool* ok = nullptr);
    // Makes every folder from `path` up to / traversable by others (test folders are 0700).
    static void openPathForOthers(const QString& path);
};
