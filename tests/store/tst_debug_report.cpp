/*
 * Checks the configuration debug report of NativeDashboardStore and the redaction that keeps
 * secrets out of it, out of the native dashboard log and out of the banner's technical details.
 * Each test writes a configuration file inside a fresh TestEnvironment, then calls the store's
 * static report, redaction or validation functions, or loads a store and reads its log back. Two
 * helpers take a report apart: one reads the labelled single-line fields, the other cuts out the
 * raw content block between the sixth line and the "JSON parse result" line. DamagedTexts draws
 * malformed texts from a fixed seed, so the property tests over thousands of inputs repeat
 * exactly.
 */
#include "NativeDashboardStore.h"
#include "StoreTestSupport.h"
#include "TestEnvironment.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace StoreTest;

using Fields = QMap<QString, QString>;

namespace {

// The single-line report fields by label, taken from the lines after the raw content.
QMap<QString, QString> fields(const QString& report) {
    QMap<QString, QString> result;
    const QStringList lines = report.split('\n');
    const qsizetype parseLine = lines.indexOf(QRegularExpression("^JSON parse result: .*"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // When no parse-result line exists, indexOf gives -1, so i < parseLine never holds and no
        // line is skipped.
        if (i > 5 && i < parseLine)
            continue;
        const qsizetype colon = lines[i].indexOf(": ");
        // colon > 0 demands a non-empty label. "Raw config content:" has no blank after its colon
        // and is not taken. A later line with the same label replaces an earlier one in the map.
        if (colon > 0)
            result.insert(lines[i].left(colon), lines[i].mid(colon + 2));
    }
    return result;
}

QString rawContent(const QString& report) {
    const QStringList lines = report.split('\n');
    const qsizetype parseLine = lines.indexOf(QRegularExpression("^JSON parse result: .*"));
    return lines.mid(6, parseLine - 6).join('\n');
}

// Damaged configuration texts drawn with a fixed seed around planted secrets. Keys name a
// password, secret or token in any case, at times behind an escape, with ":", "=", brackets
// and quotes inside their names and in every quoting; their values are planted secrets in
// every quoting, empty, missing, on the next line, unclosed or nested; entries lose commas;
// then the text is cut anywhere or gets a stray mark between words. Every planted secret starts with
// `secretHead` and ends with `secretTail`, so no piece of one may be shown.
class DamagedTexts {
public:
    // showsSecret looks for either marker, so a leak of the start or the end of any planted secret
    // is caught even when its middle is cut away.
    static inline const QString secretHead = QStringLiteral("Q7V");
    static inline const QString secretTail = QStringLiteral("Z9K");

    // The same seed yields the same sequence of texts, so a failing text can be drawn again from
    // its seed and round.
    explicit DamagedTexts(quint32 seed) : m_random(seed) {}

    // Builds an optional opening, one to four entries and an optional closing, then damages the
    // result once, either by a cut or by a stray mark.
    QString next() {
        QString text = pick({"{", "{\n  ", "", "x = {", "[{"});
        const int entries = 1 + int(m_random.bounded(4));
        // sensitive is the index of the one entry that is always sensitive, so every text plants
        // at least one secret before its damage. Every other entry is sensitive with chance one in
        // three.
        const int sensitive = int(m_random.bounded(entries));
        for (int i = 0; i < entries; ++i) {
            if (i > 0)
                text += pick({", ", ",\n  ", " ", "\n", ",,", ""});
            text += i == sensitive || m_random.bounded(3) == 0 ? sensitiveEntry(0) : plainEntry();
        }
        text += pick({"}", "\n}", "", "}}", "]"});
        // One time in three, the text is cut to a random length from 0 up to its full size. A cut
        // may remove every planted secret, which is why the drawn-text test counts how many texts
        // still hold one.
        if (m_random.bounded(3) == 0)
            text.truncate(m_random.bounded(int(text.size()) + 1));
        else
            text.insert(strayMarkPlace(text), pick({"\"", "'", "`", "\\", ",", "{", "]", ":"}));
        // Valid JSON is redacted by its own rule; these texts are meant to be damaged.
        if (!QJsonDocument::fromJson(text.toUtf8()).isNull())
            text += u',';
        // The returned text is never valid JSON: a text that parsed had a comma appended, and a
        // trailing comma makes it fail to parse.
        return text;
    }

private:
    // Draws one choice uniformly from the list, using the shared generator.
    QString pick(const QStringList& choices) { return choices.at(m_random.bounded(int(choices.size()))); }

    // A place for a stray mark that splits no word and no escape (a mark inside a word leaves
    // no word to redact by), or the end.
    qsizetype strayMarkPlace(const QString& text) {
        // Letters, digits and backslashes count as joining. A mark is therefore never put inside a
        // word, and never right after a backslash that would escape it.
        const auto joins = [](QChar c) {
            return c.isLetterOrNumber() || c == u'\\';
        };
        // Up to 20 random places are tried. If none of them has a non-joining character (or a text
        // edge) on both sides, as in a text of one long word, the mark goes at the end.
        for (int tries = 0; tries < 20; ++tries) {
            const qsizetype at = m_random.bounded(int(text.size()) + 1);
            // For "ab: c", place 2 is refused because 'b' comes before it. Place 3 is accepted,
            // because ':' comes before it and a blank after it.
            if ((at == 0 || !joins(text.at(at - 1))) && (at == text.size() || !joins(text.at(at))))
                return at;
        }
        return text.size();
    }

    QString quoted(const QString& text) {
        // The quote styles include no quote at all and backslash-escaped quotes. One time in six
        // the closing quote is left off, which gives an unclosed string.
        const QString quote = pick({"", "\"", "'", "`", "\\\"", "\\'"});
        return quote + text + (m_random.bounded(6) == 0 ? QString() : quote);
    }

    QString sensitiveWord() {
        QString word = pick({"password", "secret", "token"});
        // Each letter is upper-cased with chance one half, so every mix of case is drawn.
        for (QChar& c : word)
            c = m_random.bounded(2) ? c.toUpper() : c;
        if (m_random.bounded(4) == 0) {
            const int at = int(m_random.bounded(int(word.size())));
            word.replace(at, 1, QStringLiteral("\\u%1").arg(word.at(at).unicode(), 4, 16, QLatin1Char('0')));
        }
        return word;
    }

    // The empty separator joins key and value directly. ":\n  " and "\t=\n" put the value on the
    // next line.
    QString separator() { return pick({":", "=", " : ", ": ", ":\n  ", "\t=\n", ""}); }

    QString sensitiveEntry(int depth) {
        // The prefixes and suffixes put quotes, brackets, colons, equals signs and braces inside
        // the key name. A redactor that ends a key at the first such character would misread where
        // the value starts.
        const QString name = pick({"", "smtp_", "xpw-xxe{m: xy", "a=b ", "[x]", "q\"", "API ", "n'"}) +
                             sensitiveWord() + pick({"", "_x", "]", ":", "=1", "'", "}"});
        return quoted(name) + separator() + value(depth);
    }

    QString plainEntry() {
        // Plain keys also hold ":", "=" and brackets, and the empty value leaves a plain key with
        // nothing after its separator.
        return quoted(pick({"dbname", "host", "a:b", "x=y", "[k]"})) + separator() +
               pick({"\"Main\"", "1", "null", "", "'p'"});
    }

    QString secret() {
        // The inner characters are blanks and punctuation that could end a token, plus one
        // non-ASCII letter. A redactor that stopped at any of them would show the tail.
        static const QString inner = QStringLiteral("ab09 :,{]=\t\u00e9");
        QString text = secretHead;
        // Zero to five inner characters are drawn. With zero, the secret is just the head and the
        // tail joined.
        for (int i = int(m_random.bounded(6)); i > 0; --i)
            text += inner.at(m_random.bounded(int(inner.size())));
        return text + secretTail;
    }

    QString value(int depth) {
        // Below depth 2, all eight forms may be drawn. At depth 2, only forms 0 to 4 may be drawn,
        // and none of them recurse. Nesting therefore stops: sensitiveEntry(0) reaches value(2) at
        // most, through case 5 twice or through case 6 twice.
        switch (depth < 2 ? m_random.bounded(8) : m_random.bounded(5)) {
        case 0:
            // An empty value leaves the key followed directly by the next separator or entry, so
            // the next key may be mistaken for this key's value.
            return QString();
        case 1:
            return pick({"\"\"", "''", "null"});
        case 2:
            // The secret follows a newline or a blank, so it must be found on the line after its
            // key.
            return pick({"\n", "\n  ", " "}) + quoted(secret());
        case 5:
            // A nested object holds another sensitive entry, and its closing brace may be dropped.
            return "{" + sensitiveEntry(depth + 1) + pick({", ", " "}) + plainEntry() + pick({"}", ""});
        case 6:
            // A list holds a secret and then any further value, and its closing bracket may be
            // dropped.
            return "[" + quoted(secret()) + pick({", ", " "}) + value(depth + 1) + pick({"]", ""});
        case 7:
            // The secret sits under the plain key "k", so only the enclosing sensitive key marks
            // it as one to hide.
            return "{" + plainEntry() + ", " + quoted("k") + ": " + quoted(secret()) + "}";
        default:
            // Forms 3 and 4 land here. A plain quoted secret is therefore drawn two times in eight
            // below depth 2 and two times in five at depth 2.
            return quoted(secret());
        }
    }

    // One generator is consumed by every helper in call order. Reordering any pick changes every
    // later text drawn for the same seed.
    QRandomGenerator m_random;
};

// True when either marker appears anywhere in the text.
bool showsSecret(const QString& text) {
    return text.contains(DamagedTexts::secretHead) || text.contains(DamagedTexts::secretTail);
}
} // namespace

// Tests the report layout, its fields, its redaction and its size bound, the JSON and text
// redactors on their own, and the library diagnostics.
class DebugReportTest : public QObject {
    Q_OBJECT

private slots:
    void report_data() {
        // Each row gives the file bytes and whether they are written. It gives an optional error
        // list and an optional parse-result text, where an invalid QVariant means none. Only the
        // labels listed in expected are checked.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QVariant>("validationOverride");
        QTest::addColumn<QVariant>("parseResult");
        QTest::addColumn<Fields>("expected");
        // With no file, validation is still reported valid, and the library array key falls back
        // to "libraries".
        QTest::newRow("no file") << QByteArray() << false << QVariant() << QVariant()
                                 << Fields{{"Config file exists", "no"},
                                           {"Raw config content length", "0 bytes"},
                                           {"JSON parse result", "not run: config file does not exist"},
                                           {"Validation result", "valid"},
                                           {"Exact validation error", "<none>"},
                                           {"config_version", "<missing>"},
                                           {"Top-level keys", "<none>"},
                                           {"Library array key used", "libraries"},
                                           {"Library count", "0"}};
        // With no file, a passed parse result is not shown. A passed error list still makes
        // validation invalid and is shown as the exact error.
        QTest::newRow("no file, parse result passed")
            << QByteArray() << false << QVariant(QStringList{"x must be y."}) << QVariant("failed: passed")
            << Fields{{"JSON parse result", "not run: config file does not exist"},
                      {"Validation result", "invalid"},
                      {"Exact validation error", "x must be y."}};
        // The length counts the two bytes of "[]". An array root fails both the parse result and
        // validation, each with its own wording.
        QTest::newRow("array root")
            << QByteArray("[]") << true << QVariant() << QVariant()
            << Fields{{"Config file exists", "yes"},
                      {"Raw config content length", "2 bytes"},
                      {"JSON parse result", "failed: Configuration root is array, expected object"},
                      {"Validation result", "invalid"},
                      {"Exact validation error", "Configuration root is not an object."},
                      {"Library count", "0"}};
        // Names are trimmed. A library without a dbname is numbered from one ("Project Library
        // 2"), while errors and rejections index from zero ("libraries[2]" for the 7). Top-level
        // keys are listed sorted.
        QTest::newRow("mixed libraries")
            << QByteArray(R"({"libraries":[{"dbname":"  Main  "},{},7],"config_version":"2"})") << true
            << QVariant() << QVariant()
            << Fields{{"JSON parse result", "success"},
                      {"Validation result", "invalid"},
                      {"Exact validation error", "libraries[2] must be an object."},
                      {"config_version", "2"},
                      {"Top-level keys", "config_version, libraries"},
                      {"Library array key used", "libraries"},
                      {"Library count", "3"},
                      {"Library names", "Main, Project Library 2 (missing dbname)"},
                      {"Rejected library reason", "libraries[2] is number, expected object"}};
        QTest::newRow("empty object")
            << QByteArray("{}") << true << QVariant() << QVariant()
            << Fields{{"JSON parse result", "success"},
                      {"Validation result", "valid"},
                      {"Top-level keys", ""},
                      {"Library array key used", "libraries (missing, defaults to empty list)"},
                      {"Library names", "<none>"},
                      {"Rejected library reason", "<none>"}};
        // config_version is shown as its number, 1.5. A libraries string is reported as present
        // but not a list.
        QTest::newRow("libraries not a list")
            << QByteArray(R"({"libraries":"x","config_version":1.5})") << true << QVariant() << QVariant()
            << Fields{{"config_version", "1.5"},
                      {"Library array key used", "libraries (present, not a list)"},
                      {"Library count", "0"},
                      {"Rejected library reason", "libraries value is string, expected list"}};
        // When a parse result is passed, it is printed in place of the file's own. The expected
        // fields show config_version as missing and a library count of 0, although the file holds
        // both.
        QTest::newRow("passed parse result replaces the file's own")
            << QByteArray(R"({"config_version":1,"libraries":[{}]})") << true << QVariant()
            << QVariant("given")
            << Fields{{"JSON parse result", "given"},
                      {"Validation result", "valid"},
                      {"config_version", "<missing>"},
                      {"Library count", "0"}};
        // The passed errors are joined by "; " and stand in for the shape check. The count still
        // includes the non-object entry.
        QTest::newRow("override replaces the shape check")
            << QByteArray(R"({"libraries":[1]})") << true << QVariant(QStringList{"a.", "b."}) << QVariant()
            << Fields{{"Exact validation error", "a.; b."}, {"Library count", "1"}};
        // Cut-off JSON fails to parse. Its parse-result text has a variable tail and is checked by
        // prefix in report().
        QTest::newRow("not JSON") << QByteArray("{\"a\": ") << true << QVariant() << QVariant()
                                  << Fields{{"Validation result", "invalid"},
                                            {"Exact validation error", "JSON parse failed."}};
    }

    void report() {
        QFETCH(QByteArray, file);
        QFETCH(bool, exists);
        QFETCH(QVariant, validationOverride);
        QFETCH(QVariant, parseResult);
        QFETCH(Fields, expected);
        TestEnvironment env;
        // Without exists, no configuration is written, so the report sees an absent file.
        if (exists)
            QVERIFY(writeFile(NativeDashboardStore::configurationURL(), file));
        // An invalid QVariant becomes nullopt, which is how a row passes no override and no parse
        // result.
        const std::optional<QStringList> override =
            validationOverride.isValid() ? std::optional(validationOverride.toStringList()) : std::nullopt;
        const std::optional<QString> parse =
            parseResult.isValid() ? std::optional(parseResult.toString()) : std::nullopt;
        const QString report =
            NativeDashboardStore::configurationDebugReport("stage_x", override, parse, "mig", "act");

        const QStringList lines = report.split('\n');
        QCOMPARE(lines.first(), QString("Configuration Debug Report"));
        QCOMPARE(lines.at(1), QString("Stage: stage_x"));
        QCOMPARE(lines.at(2), "Config path: " + NativeDashboardStore::configurationURL());
        QCOMPARE(lines.at(5), QString("Raw config content:"));
        // The report has 17 fixed lines around a raw content block of any length. For example,
        // "<unavailable>" holds no newline, which gives 18 lines.
        QCOMPARE(lines.size(), 17 + rawContent(report).count('\n') + 1);
        QCOMPARE(lines.at(lines.size() - 2), QString("Migration result: mig"));
        QCOMPARE(lines.last(), QString("Backup/restore action taken: act"));
        if (!exists)
            QCOMPARE(rawContent(report), QString("<unavailable>"));
        const QMap<QString, QString> actual = fields(report);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(actual.value(it.key(), "<line missing>"), it.value());
        // Only this row's parse result starts with a fixed prefix followed by an error text that
        // can vary.
        if (QTest::currentDataTag() == QString("not JSON"))
            QVERIFY(
                actual.value("JSON parse result").startsWith("failed: Error Domain=QJsonParseError Code="));
    }

    void reportRedactsTheRawContent_data() {
        QTest::addColumn<QByteArray>("file");
        // The rows cover valid JSON with nested passwords, cut-off and unquoted text, and a
        // password inside config_version, which the report also shows as a field.
        QTest::newRow("JSON") << QByteArray(
            R"({"postgres_password":"hunter2","email_alerts":{"smtp_password":"hunter2"}})");
        QTest::newRow("truncated") << QByteArray(
            "{\"email_alerts\":{\"smtp_password\" : \"hunter2\", \"x\": ");
        QTest::newRow("ends inside the value") << QByteArray("{\"postgres_password\": \"hunter2");
        QTest::newRow("unquoted value") << QByteArray("{\"postgres_password\": hunter2\n, \"x\": 1");
        QTest::newRow("config_version holding a password")
            << QByteArray(R"({"config_version":[{"password":"hunter2"}],"libraries":[]})");
        QTest::newRow("config_version object")
            << QByteArray(R"({"config_version":{"smtp_password":"hunter2"}})");
    }

    void reportRedactsTheRawContent() {
        QFETCH(QByteArray, file);
        TestEnvironment env;
        QVERIFY(writeFile(NativeDashboardStore::configurationURL(), file));
        const QString report = NativeDashboardStore::configurationDebugReport("s", {}, {}, "m", "a");
        // The whole report is searched, so no field below the raw content may show the value
        // either.
        QVERIFY(!report.contains("hunter2"));
        QVERIFY(rawContent(report).contains("<redacted>"));
        // The length field gives the size of the file as written, not the size of the redacted
        // text.
        QCOMPARE(fields(report).value("Raw config content length"), QString::number(file.size()) + " bytes");
    }

    // A huge configuration is shown as a bounded prefix: one start of the store writes a few
    // hundred kilobytes of log at most, whatever the file holds.
    void hugeConfigurationIsShownAsAPrefix_data() {
        // The file is head, then filler repeated, then tail, up to about size bytes in all.
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("filler");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<qint64>("size");
        const qint64 hundredMB = 100 * 1000 * 1000;
        QTest::newRow("valid, one long value")
            << QByteArray(
                   "{\"libraries\":[{\"dbname\":\"Main\"}],\"postgres_password\":\"hunter2\",\"notes\":\"")
            << QByteArray("x") << QByteArray("\"}") << hundredMB;
        // Without a tail, the "notes" string is never closed, so the text is not valid JSON.
        QTest::newRow("damaged text")
            << QByteArray(
                   "{\"postgres_password\":\"hunter2\",\"libraries\":[{\"dbname\":\"Main\"}],\"notes\":\"")
            << QByteArray("y") << QByteArray("") << hundredMB;
        // Whether values are hidden is decided on the whole text, not only on the part shown.
        QTest::newRow("damaged text, word only after the cut")
            << QByteArray("{\"libraries\":[{\"dbname\":\"hunter2\"}],\"notes\":\"") << QByteArray("z")
            << QByteArray("\", \"api_token\": \"x\"") << qint64(1000 * 1000);
    }
    void hugeConfigurationIsShownAsAPrefix() {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, filler);
        QFETCH(QByteArray, tail);
        QFETCH(qint64, size);
        TestEnvironment env;
        QByteArray file = head;
        file.reserve(size);
        // With a one-byte filler, the repeat count makes the file exactly size bytes.
        file += filler.repeated((size - head.size() - tail.size()) / filler.size());
        file += tail;
        QVERIFY(writeFile(NativeDashboardStore::configurationURL(), file));
        // Frees the buffer of up to 100 MB before the store reads the file.
        file.clear();

        NativeDashboardStore store;
        // Loading with this file writes a debug report into the native dashboard log, which is
        // read back below.
        store.load(QStringLiteral("first_load"));
        const QByteArray log = readFile(NativeDashboardStore::nativeDashboardLogURL());
        QVERIFY(log.contains("Configuration Debug Report"));
        // The log stays under 400 KiB even for a 100 MB file. On failure, the message shows the
        // actual size.
        QVERIFY2(log.size() < 400 * 1024, QByteArray::number(log.size()));
        QVERIFY(!log.contains("hunter2"));
        // The shown prefix ends with a note of how many bytes were left out.
        QVERIFY(log.contains(" more bytes not shown>"));
    }

    void redactedValues_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        // A null under a password key stays null, while a number becomes "<redacted>". Case does
        // not matter, and "pw" holds no matching word.
        QTest::newRow("nested keys in any case")
            << QByteArray(R"({"a":{"DB_PASSWORD":null,"Smtp_Password":5,"pw":"x"}})")
            << QByteArray(R"({"a":{"DB_PASSWORD":null,"Smtp_Password":"<redacted>","pw":"x"}})");
        // Any key that contains "password", such as "old_passwords" or "passwordless", has its
        // value replaced by the string, whatever the value's type.
        QTest::newRow("every kind of value")
            << QByteArray(R"({"password":{"x":1},"old_passwords":[1],"password_set":true,"passwordless":""})")
            << QByteArray(
                   R"({"password":"<redacted>","old_passwords":"<redacted>","password_set":"<redacted>",
                "passwordless":"<redacted>"})");
        // Redaction reaches objects nested inside arrays at any depth, and leaves non-object items
        // such as 3 as they are.
        QTest::newRow("inside arrays")
            << QByteArray(R"({"l":[{"password":"p","n":[{"x_password":"q"}]},3]})")
            << QByteArray(R"({"l":[{"password":"<redacted>","n":[{"x_password":"<redacted>"}]},3]})");
        // In parsed JSON only "password" keys are hidden. Secret and token are hidden only in text
        // that is not JSON.
        QTest::newRow("secret and token stay in parsed JSON")
            << QByteArray(R"({"secret":"s","token":"t"})") << QByteArray(R"({"secret":"s","token":"t"})");
    }

    void redactedValues() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(NativeDashboardStore::redactSensitiveValues(object(input)), QJsonValue(object(expected)));
    }

    // Text that is not JSON holding one of the three words keeps only its layout; without them
    // it is shown as it is.
    void redactedText_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Once a text holds one of the words, every word is hidden, including the key "user" and
        // its value. Blanks, quotes, colons and commas stay in place.
        QTest::newRow("quoted values of the three words")
            << R"({"smtp_password": "a", "Client_Secret":"b", "API_TOKEN" :  "c", "user": "d",)"
            << R"({"<redacted>": "<redacted>", "<redacted>":"<redacted>", "<redacted>" :  "<redacted>", "<redacted>": "<redacted>",)";
        // The empty value after the first key stays empty. The second key's value on the next line
        // is still hidden.
        QTest::newRow("empty value swallowing the next key")
            << "{\"smtp_password\": , \"postgres_password\":\n \"Hunter2xyz\"}"
            << "{\"<redacted>\": , \"<redacted>\":\n \"<redacted>\"}";
        QTest::newRow("key name holding a colon and brackets")
            << ", \"xpw-xxe{m: xypassword]\": \"SECRET123\""
            << R"(, "<redacted>": "<redacted>")";
        // An unclosed quoted value is hidden to the end of its line, and the next line's word is
        // hidden by itself.
        QTest::newRow("value without closing quote, hidden to its line's end")
            << "{\"x\": 1, \"postgres_password\": \"abc, y: 2\ndef"
            << "{\"<redacted>\": <redacted>, \"<redacted>\": \"<redacted>\n<redacted>";
        // "correct horse" becomes one marker, because the blank between the words is hidden too.
        // The two blanks before the newline stay.
        QTest::newRow("bare words, blanks between them hidden too")
            << "postgres_password = correct horse  \nhost = h"
            << "<redacted> = <redacted>  \n<redacted> = <redacted>";
        // Escaped quotes are taken as part of the bare text around them, so each backslash-quoted
        // word becomes one marker.
        QTest::newRow("escaped quotes belong to the bare text") << "{\\\"smtp_password\\\": \\\"Hunter2\\\"}"
                                                                << "{<redacted>: <redacted>}";
        // Empty quotes '' stay as they are. The escaped quote inside "x\"y" is hidden within a
        // single marker.
        QTest::newRow("other quotes, empty ones stay") << "['token': '', `a`: \"x\\\"y\"]"
                                                       << R"(['<redacted>': '', `<redacted>`: "<redacted>"])";
        // The word only as a value is enough to switch the whole text to redaction, and bare null
        // is hidden too.
        QTest::newRow("word only as a value") << R"({"name": "password", "note": null)"
                                              << R"({"<redacted>": "<redacted>", "<redacted>": <redacted>)";
        QTest::newRow("word behind a unicode escape") << "{\"pass\\u0077ord\": 1,"
                                                      << R"({"<redacted>": <redacted>,)";
        QTest::newRow("word behind escapes nested three deep") << "x: \"SE\\\\\\\\u0043RET\""
                                                               << R"(<redacted>: "<redacted>")";
        // Without any of the words, the text comes back byte for byte, backslashes included.
        QTest::newRow("no word: unchanged") << "{\"name\": \"x\", \"note\": \"y\", \"path\": \"C:\\\\p\""
                                            << "{\"name\": \"x\", \"note\": \"y\", \"path\": \"C:\\\\p\"";
    }

    // Text that is not JSON: escapes, misplaced quotes and values that look like keys must never
    // let a piece of a secret through.
    void textRedactionLeaksNothing_data() {
        // Each row gives a damaged text and the fragments of it that no output may contain.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("secrets");
        QTest::newRow("escaped quote") << QStringLiteral("{\"postgres_password\": \"SEC\\\"RET1\", \"x\": 1")
                                       << QStringList{"SEC", "RET1"};
        QTest::newRow("escaped quote at the end")
            << QStringLiteral("{\"postgres_password\": \"SEC\\\"") << QStringList{"SEC"};
        QTest::newRow("backslashes")
            << QStringLiteral("{\"smtp_password\": \"BS1\\\\\", \"api_token\": \"BS2\\\\\\\"BS3\", \"y\":")
            << QStringList{"BS1", "BS2", "BS3"};
        QTest::newRow("unicode escapes")
            << QStringLiteral("{\"pass\\u0077ord\": \"UNI1\", \"client_secret\": \"UNI2\\u0022UNI3\",")
            << QStringList{"UNI1", "UNI2", "UNI3"};
        // This value ends in text shaped like a quoted key and a colon. The real key after it must
        // still have its secret hidden.
        QTest::newRow("value ending in key-like text")
            << QStringLiteral(
                   "{\"last_backup_error\": \"bad smtp_password\\\": \",\"postgres_password\": \"SECRET123\"")
            << QStringList{"SECRET123"};
        QTest::newRow("value ending in a quoted key")
            << QStringLiteral("{\"note\": \"x \\\"token\\\": \", \"refresh_token\": \"TOK4\", \"z\": \"")
            << QStringList{"TOK4"};
        QTest::newRow("stray quote before the key")
            << QStringLiteral("{\"a\": \"x, \"postgres_password\": \"MIS5\"}") << QStringList{"MIS5"};
        QTest::newRow("list and object values")
            << QStringLiteral("{\"postgres_password\": [\"ARR6\", {\"n\": \"ARR7\"}], \"secret\": {\"k\": "
                              "\"OBJ8\"}, \"x\": ")
            << QStringList{"ARR6", "ARR7", "OBJ8"};
        QTest::newRow("nested and cut off")
            << QStringLiteral("{\"email_alerts\": {\"smtp_password\": \"NEST9") << QStringList{"NEST9"};
        QTest::newRow("blank before the colon and unquoted")
            << QStringLiteral("{\"token\"\t :\n TOK10 }, \"x") << QStringList{"TOK10"};
        QTest::newRow("single quotes")
            << QStringLiteral("{'postgres_password': 'SECRET123'}") << QStringList{"SECRET123"};
        QTest::newRow("single quotes, nested, escaped")
            << QStringLiteral("x = {'email_alerts': {'smtp_password': 'SQ1\\'SQ2', 'n': 1}}")
            << QStringList{"SQ1", "SQ2"};
        QTest::newRow("escaped-looking quote before the key")
            << QStringLiteral("\\\"password\":\"SECRET123\"}") << QStringList{"SECRET123"};
        QTest::newRow("escaped quotes throughout")
            << QStringLiteral("{\\\"postgres_password\\\":\\\"ESC1\\\", \\\"client_secret\\\": \\\"ESC2\\\"}")
            << QStringList{"ESC1", "ESC2"};
        QTest::newRow("arbitrary text before the key")
            << QStringLiteral("\\\\\"'`{[x\"smtp_password\": \"PRE1\", \"b\": \"\\\"'API_TOKEN': PRE2")
            << QStringList{"PRE1", "PRE2"};
        QTest::newRow("backquotes") << QStringLiteral("`refresh_token`: `BQ1`, `x`: 1") << QStringList{"BQ1"};
        QTest::newRow("bare keys") << QStringLiteral("postgres_password = BARE1, secret: BARE2\nhost = h")
                                   << QStringList{"BARE1", "BARE2"};
        QTest::newRow("empty value before a key whose value is on the next line")
            << QStringLiteral("{\"smtp_password\": , \"postgres_password\":\n \"Hunter2xyz\"}")
            << QStringList{"Hunter2xyz"};
        QTest::newRow("key name holding a colon")
            << QStringLiteral(", \"xpw-xxe{m: xypassword]\": \"SECRET123\"") << QStringList{"SECRET123"};
        QTest::newRow("key in capitals with a blank")
            << QStringLiteral("{\"SMTP PASSWORD\" :\"CAP1\"") << QStringList{"CAP1"};
    }
    // Checks each row along three paths: the text redactor, the debug report of the file, and the
    // log that startup validation writes.
    void textRedactionLeaksNothing() {
        QFETCH(QString, input);
        QFETCH(QStringList, secrets);
        const QString redactedText = NativeDashboardStore::redactSensitiveText(input);
        // A marker must appear, so a check that passes by dropping the whole text is not enough.
        QVERIFY(redactedText.contains("<redacted>"));
        for (const QString& secret : secrets)
            QVERIFY2(!redactedText.contains(secret), qPrintable(redactedText));
        // The report shows such a file only in redacted form.
        TestEnvironment env;
        QVERIFY(writeFile(NativeDashboardStore::configurationURL(), input.toUtf8()));
        const QString report = NativeDashboardStore::configurationDebugReport("s", {}, {}, "m", "a");
        for (const QString& secret : secrets)
            QVERIFY2(!report.contains(secret), qPrintable(report));
        // Nor does a start of the store, which logs its reports of the damaged file.
        std::optional<QString> notice;
        // notice is an out-parameter. The call writes its report of the damaged file into the
        // native dashboard log read next.
        NativeDashboardStore::validateConfigurationForStartup(notice);
        const QString log = QString::fromUtf8(readFile(NativeDashboardStore::nativeDashboardLogURL()));
        QVERIFY(log.contains("Configuration Debug Report"));
        for (const QString& secret : secrets)
            QVERIFY2(!log.contains(secret), qPrintable(log));
    }

    // Drawn damaged texts never show a planted secret.
    void textRedactionHoldsForDrawnTexts() {
        // The fixed seed 11 draws the same 5000 texts on every run.
        DamagedTexts texts(11);
        int planted = 0;
        for (int round = 0; round < 5000; ++round) {
            const QString text = texts.next();
            // Counts the texts that still show a secret after their damage. A cut can remove all
            // of them.
            planted += showsSecret(text);
            const QString output = NativeDashboardStore::redactSensitiveText(text);
            // On failure, the message shows the drawn text and its redaction side by side.
            QVERIFY2(!showsSecret(output), qPrintable(text + QStringLiteral("  =>  ") + output));
        }
        // Most drawn texts still hold a secret after their damage.
        QVERIFY2(planted > 3000, qPrintable(QString::number(planted)));
    }

    // Nor does anything the store shows, logs or copies when such a file is there at start:
    // the debug report, the native dashboard log and the banner's technical details, whether
    // the damaged file is restored from a copy that holds a password too or replaced.
    void storeShowsNoSecretOfDrawnTexts() {
        // The fixed seed 12 draws 120 texts, each checked inside a fresh environment.
        DamagedTexts texts(12);
        for (int round = 0; round < 120; ++round) {
            const QString text = texts.next();
            // A new environment each round keeps files and the log of one round out of the next.
            TestEnvironment env;
            QVERIFY(writeFile(NativeDashboardStore::configurationURL(), text.toUtf8()));
            // On odd rounds, a backup holds a password equal to the head and tail joined, which is
            // a secret with nothing between them.
            if (round % 2)
                QVERIFY(writeFile(NativeDashboardStore::configBackupURL(),
                                  "{\"libraries\": [], \"postgres_password\": \"" +
                                      (DamagedTexts::secretHead + DamagedTexts::secretTail).toUtf8() +
                                      "\"}"));
            const QString report = NativeDashboardStore::configurationDebugReport("s", {}, {}, "m", "a");
            QVERIFY2(!showsSecret(report), qPrintable(report));

            NativeDashboardStore store;
            store.load(QStringLiteral("first_load"));
            const QString log = QString::fromUtf8(readFile(NativeDashboardStore::nativeDashboardLogURL()));
            // The log must name the startup parse-or-read failure stage, which matches next()
            // never returning valid JSON.
            QVERIFY(log.contains("Stage: startup_parse_or_read_failed"));
            QVERIFY2(!showsSecret(log), qPrintable(text + QStringLiteral("\n=>\n") + log));
            // The action message and its technical details must exist before their text is
            // checked.
            QVERIFY(store.actionMessage() && store.actionMessage()->technicalDetails);
            QVERIFY2(!showsSecret(*store.actionMessage()->technicalDetails),
                     qPrintable(*store.actionMessage()->technicalDetails));
        }
    }

    void redactedText() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // Compares the exact output, so both what is hidden and what is kept are fixed.
        QCOMPARE(NativeDashboardStore::redactSensitiveText(input), expected);
    }

    void redactedContentOfFiles() {
        TestEnvironment env;
        const QString path = env.sharedDir() + "/c.json";
        // An absent file gives nullopt.
        QCOMPARE(NativeDashboardStore::redactedConfigurationContent(path), std::nullopt);
        // Bytes that are not valid UTF-8 also give nullopt.
        QVERIFY(writeFile(path, "\xff\xfe not text"));
        QCOMPARE(NativeDashboardStore::redactedConfigurationContent(path), std::nullopt);
        QVERIFY(writeFile(path, "[{\"b\":1,\"a\":{\"password\":\"x\"}}]\n"));
        // Valid JSON is printed with four-space indents, keys in sorted order ("a" before "b") and
        // no trailing newline, and the password value is replaced.
        QCOMPARE(
            NativeDashboardStore::redactedConfigurationContent(path),
            std::optional<QString>("[\n    {\n        \"a\": {\n            \"password\": \"<redacted>\"\n"
                                   "        },\n        \"b\": 1\n    }\n]"));
        // Valid JSON keeps its own rule, even though it names a secret and a token.
        QVERIFY(writeFile(path, R"({"api_token":"t","secret":"s","smtp_password":"p"})"));
        // Under the JSON rule, "api_token" and "secret" stay visible, and only the password is
        // hidden.
        QCOMPARE(NativeDashboardStore::redactedConfigurationContent(path),
                 std::optional<QString>("{\n    \"api_token\": \"t\",\n    \"secret\": \"s\",\n    "
                                        "\"smtp_password\": \"<redacted>\"\n}"));
    }

    void libraryDiagnostics() {
        const QJsonArray entries =
            object(R"({"l":[{"dbname":" A "},{"dbname":"  "},{"dbname":5},null,"x",{}]})")
                .value("l")
                .toArray();
        const NativeDashboardStore::LibraryDiagnostics diagnostics =
            NativeDashboardStore::libraryDiagnostics(entries);
        // Names are trimmed. Entries whose dbname is blank, not a string or absent are numbered
        // from one. The null and "x" entries get no name.
        QCOMPARE(diagnostics.names.items,
                 (QStringList{"A", "Project Library 2 (missing dbname)", "Project Library 3 (missing dbname)",
                              "Project Library 6 (missing dbname)"}));
        // Only entries that are not objects are rejected, each with its zero-based index and its
        // type. Objects with a bad dbname are named, not rejected.
        QCOMPARE(diagnostics.rejectedReasons.items, (QStringList{"libraries[3] is null, expected object",
                                                                 "libraries[4] is string, expected object"}));
    }
};

// Runs the tests under a core application without a GUI.
QTEST_GUILESS_MAIN(DebugReportTest)
#include "tst_debug_report.moc"
