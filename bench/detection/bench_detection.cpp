// The full setup detection scan against the sum of its child processes: the same commands,
// spawned bare one after another and waited for. Alternated rounds against a throwaway
// PostgreSQL cluster with two libraries. Goal: at most 1.1 times the children.

#include "BenchRounds.h"
#include "PgCluster.h"
#include "SetupDetectionService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

// Children spawned by runBare get this process's environment through environ, which includes the
// PGPASSWORD that main sets.
extern char** environ;

namespace {

// One command from the detection log: the program to run, and its arguments in the order they were
// logged.
struct Command {
    QByteArray executable;
    QList<QByteArray> arguments;
};

// The commands as the detection log lists them; everything after "--command" is one argument.
std::vector<Command> loggedCommands(const QString& logPath) {
    std::vector<Command> commands;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return commands;
    const QByteArray marker = "Command start: ";
    for (const QByteArray& line : log.readAll().split('\n')) {
        // Lines without the marker are skipped, so the vector holds only the logged commands, in
        // log order.
        const qsizetype at = line.indexOf(marker);
        if (at < 0)
            continue;
        QByteArray rest = line.mid(at + marker.size());
        QByteArray query;
        const qsizetype command = rest.indexOf(" --command ");
        // The query after " --command " can contain spaces, so it is cut off before splitting. For
        // "psql -h x --command SELECT 1", mid(command + 11) gives "SELECT 1" and left(command +
        // 10) keeps "psql -h x --command" without the trailing space, so the split gives psql, -h,
        // x, --command, and the query is added whole.
        if (command >= 0) {
            query = rest.mid(command + 11);
            rest = rest.left(command + 10);
        }
        QList<QByteArray> words = rest.split(' ');
        if (!query.isNull())
            words.append(query);
        // The first word becomes the executable and the rest become its arguments.
        commands.push_back({words.takeFirst(), words});
    }
    return commands;
}

// Runs the commands one after another with stdin, stdout and stderr on /dev/null, waiting for each
// before starting the next. The result is the children's own time, with none of the scan's output
// handling.
void runBare(const std::vector<Command>& commands) {
    for (const Command& command : commands) {
        std::vector<char*> argv{const_cast<char*>(command.executable.constData())};
        for (const QByteArray& argument : command.arguments)
            argv.push_back(const_cast<char*>(argument.constData()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // posix_spawn does not search PATH, so each logged executable is run as the path it was
        // logged with. A command that fails to spawn is skipped without a wait.
        if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        posix_spawn_file_actions_destroy(&actions);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTemporaryDir root;
    PgCluster cluster({QStringLiteral("bench_a"), QStringLiteral("bench_b")});
    if (!root.isValid() || !cluster.isRunning()) {
        std::fprintf(stderr, "Could not start the cluster: %s\n", qPrintable(cluster.errorText()));
        return 1;
    }
    qputenv("PGPASSWORD", cluster.password().toUtf8());

    SetupDetectionService::Options options;
    options.supportBasePath = root.path() + QStringLiteral("/shared");
    options.host = cluster.host();
    options.port = cluster.port();
    options.user = cluster.user();
    options.password = cluster.password();
    options.toolSearch.preferredBinFolder = cluster.binDir();
    QDir().mkpath(options.supportBasePath + QStringLiteral("/logs"));
    QJsonObject configuration = cluster.connectionSettings();
    configuration.insert(QStringLiteral("config_version"), 1);
    configuration.insert(QStringLiteral("default_backup_dir"), root.path());
    configuration.insert(QStringLiteral("libraries"),
                         QJsonArray{QJsonObject{{"dbname", "bench_a"}, {"backup_dir", root.path()}},
                                    QJsonObject{{"dbname", "bench_b"}, {"backup_dir", root.path()}}});
    QFile file(options.supportBasePath + QStringLiteral("/kolvane_backup_gui_config.json"));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(configuration).toJson()) <= 0)
        return 1;
    file.close();

    const SetupDetectionService service(options);
    const auto scan = [&service] { service.runFullDetection(); };
    // The log is removed first so that the single scan below leaves only its own commands for
    // loggedCommands to read.
    QFile::remove(service.setupDetectionLogPath());
    scan();
    const std::vector<Command> commands = loggedCommands(service.setupDetectionLogPath());
    if (commands.empty()) {
        std::fprintf(stderr, "The scan ran no commands.\n");
        return 1;
    }
    // The bare children run once ahead of the rounds, just as the scan has already run once, so
    // neither side starts cold.
    runBare(commands);
    const BenchRounds::Comparison result = BenchRounds::compare(scan, [&commands] { runBare(commands); });
    const QString title = QStringLiteral("Full detection scan (%1 child processes)").arg(commands.size());
    // The exit code is 0 whatever the ratio; the goal of 1.1 only shows in the printed comparison.
    BenchRounds::printComparison(qPrintable(title), "full scan", "its children, bare", result, 1.1);
    return 0;
}
