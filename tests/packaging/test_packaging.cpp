/*
 * Reads the commands and options from what milebook-cli prints for --help, then holds the manual
 * page source and the bash completion against them. Command names are compared both ways, options
 * one way: those the program lists must be found in the other two. initTestCase fills commands_
 * and manual_, which the tests after it only read. Run starts both the program and bash for them.
 */
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// The manual page and the Tab completion of milebook-cli against the commands the program itself lists,
// so that a command or option added to the program cannot be left out of either.
class TestPackaging : public QObject {
    Q_OBJECT

    struct Command {
        QString name;
        // With the leading dashes, in the order of the synopsis.
        QStringList options;
    };
    QList<Command> commands_;
    QString manual_;

    static QString Run(const QString& program, const QStringList& args) {
        QProcess process;
        process.start(program, args);
        // A program that cannot start, runs over ten seconds or crashes gives empty text. The exit
        // code is not looked at, so output that came with an error code is still returned.
        if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit) {
            return {};
        }
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // What the completion offers for the words typed so far (the last one being completed).
    static QStringList Complete(const QStringList& words) {
        // The words are put in single quotes without escaping, so callers must not pass one that
        // contains a single quote. An empty word becomes '' and stays an element of the array.
        QString line;
        for (const QString& word : words) {
            line += " '" + word + "'";
        }
        // The script itself adds the program name in front, so the index of the last word is
        // words.size() with nothing taken off: for -C, / and av the array has four elements and av
        // is number 3.
        const QString script = QStringLiteral("source '" MILEBOOK_PACKAGING_DIR "/milebook-cli.bash'\n"
                                              "COMP_WORDS=(milebook-cli%1); COMP_CWORD=%2\n"
                                              "_milebook_cli; printf '%s\\n' \"${COMPREPLY[@]}\"\n")
                                   .arg(line)
                                   .arg(words.size());
        return Run(QStringLiteral("bash"), {QStringLiteral("-c"), script}).split('\n', Qt::SkipEmptyParts);
    }

    // The entry of a command in the manual's COMMANDS section: from its tag line to the next entry.
    QString ManualEntry(const QString& name) const {
        const qsizetype section = manual_.indexOf(QStringLiteral("\n.SH COMMANDS\n"));
        // Starting one character on steps past this section's own heading, which would otherwise
        // be found again.
        const qsizetype end = manual_.indexOf(QStringLiteral("\n.SH "), section + 1);
        const QStringList entries = manual_.mid(section, end - section).split(QStringLiteral("\n.TP\n"));
        // The name must be followed by a blank, a quote or the line end, so that "rest" would not
        // find the entry ".B restore".
        const QRegularExpression tag(QStringLiteral("^\\.BI? \"?") + QRegularExpression::escape(name) +
                                     QStringLiteral("[ \"\\n]"));
        for (const QString& entry : entries) {
            if (tag.match(entry).hasMatch()) {
                return entry;
            }
        }
        return {};
    }

private slots:
    void initTestCase() {
        // The overview lists each command at the margin of two blanks with its synopsis, options included.
        const QString overview = Run(QStringLiteral(MILEBOOK_CLI), {QStringLiteral("--help")});
        const qsizetype start = overview.indexOf(QStringLiteral("\nCommands:\n"));
        QVERIFY2(start >= 0, qPrintable(overview));
        // Exactly two blanks and a small letter start a command; lines set in further do not
        // match. The second group stops at the next two blanks or the line end, so options named
        // only in the description are not collected.
        const QRegularExpression entry(QStringLiteral("^  ([a-z][a-z-]*)(.*?)(?:  |$)"));
        const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*"));
        for (const QString& line : overview.mid(start).split('\n')) {
            const QRegularExpressionMatch m = entry.match(line);
            if (m.hasMatch()) {
                Command command{m.captured(1), {}};
                for (const auto& o : option.globalMatch(m.captured(2))) {
                    command.options << o.captured();
                }
                commands_ << command;
            }
        }
        // A change in the layout of the help could leave the list nearly empty, and the loops
        // below would then pass without checking much.
        QVERIFY(commands_.size() >= 12);

        QFile manual(QStringLiteral(MILEBOOK_PACKAGING_DIR "/man/milebook-cli.1.in"));
        QVERIFY(manual.open(QIODevice::ReadOnly));
        manual_ = QString::fromUtf8(manual.readAll());
    }

    void VersionIsTheProjectVersion() {
        QCOMPARE(Run(QStringLiteral(MILEBOOK_CLI), {QStringLiteral("--version")}),
                 QStringLiteral("milebook-cli " MILEBOOK_VERSION "\n"));
    }

    void ManualDescribesEveryCommandAndOption() {
        for (const Command& command : commands_) {
            const QString entry = ManualEntry(command.name);
            QVERIFY2(!entry.isEmpty(), qPrintable("no entry for " + command.name));
            for (QString option : command.options) {
                // The manual's source writes a hyphen as \-, so --help would be looked for as
                // \-\-help. The option is a copy because replace changes it in place; a failure
                // therefore prints the escaped form.
                QVERIFY2(entry.contains(option.replace('-', QStringLiteral("\\-"))),
                         qPrintable(command.name + " " + option));
            }
        }
    }

    void ManualHasNoCommandTheProgramLacks() {
        const qsizetype section = manual_.indexOf(QStringLiteral("\n.SH COMMANDS\n"));
        const qsizetype end = manual_.indexOf(QStringLiteral("\n.SH "), section + 1);
        const QRegularExpression tag(QStringLiteral("\n\\.TP\n\\.BI? \"?([a-z][a-z-]*)"));
        int tags = 0;
        for (const auto& m : tag.globalMatch(manual_.mid(section, end - section))) {
            ++tags;
            const QString name = m.captured(1);
            QVERIFY2(std::any_of(commands_.begin(), commands_.end(),
                                 [&](const Command& c) { return c.name == name; }),
                     qPrintable(name));
        }
        // A command with two entries passes the lookup above, but makes this count too high.
        QCOMPARE(tags, commands_.size());
    }

    void CompletionOffersEveryCommandAndItsOptions() {
        QStringList names;
        for (const Command& command : commands_) {
            names << command.name;
        }
        names << QStringLiteral("help"); // in the usage line, not among the commands
        // One empty word stands for the cursor right after the program name, where every command
        // is due. Both lists are sorted since order does not matter here, but a name offered twice
        // still fails.
        QStringList offered = Complete({QString()});
        offered.sort();
        names.sort();
        QCOMPARE(offered, names);
        // The words "-C" and "/" must not be taken for the command: "av" after them is still
        // completed as one.
        QCOMPARE(Complete({QStringLiteral("-C"), QStringLiteral("/"), QStringLiteral("av")}),
                 QStringList{QStringLiteral("average")});

        for (const Command& command : commands_) {
            const QStringList options = Complete({command.name, QStringLiteral("--")});
            for (const QString& option : command.options) {
                QVERIFY2(options.contains(option), qPrintable(command.name + " " + option));
            }
            // Asked for separately, because a command's synopsis need not mention --help.
            QVERIFY2(options.contains(QStringLiteral("--help")), qPrintable(command.name));
        }
    }
};

QTEST_APPLESS_MAIN(TestPackaging)
#include "test_packaging.moc"
