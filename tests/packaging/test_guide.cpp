#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/showmess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <functional>

// The user's guide (data/Tankguide.html) against the program: every message the windows can show is
// explained in its Messages section, and every picture it shows exists.
class TestGuide : public QObject {
    Q_OBJECT

    QString page_;

    static QString Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The text a reader sees: tags dropped, entities decoded, blanks and line ends as single spaces.
    static QString Visible(QString html) {
        html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        html.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        html.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        html.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        html.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
        html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        return html.simplified();
    }

    QString Section(const QString& id) const {
        const qsizetype start = page_.indexOf(QStringLiteral("<h2 id=\"%1\">").arg(id));
        const qsizetype end = page_.indexOf(QStringLiteral("<h2 "), start + 1);
        return start < 0 ? QString() : page_.mid(start, end < 0 ? -1 : end - start);
    }

    // The fixed words of a message: the pieces between what is filled in and the line breaks.
    static void AddPieces(const QString& text, QStringList& pieces) {
        for (const QString& piece : text.split(QRegularExpression(QStringLiteral("[\\n\\r\\x01]")))) {
            const QString words = piece.simplified();
            if (words.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}")))) {
                pieces << words;
            }
        }
    }

    // The string literals of every call that shows a message, across the windows and their cores.
    static QStringList MessagesInSources() {
        const QRegularExpression call(
            QStringLiteral("\\b(?:ShowInfo|AskYesNo|ShowErrorBox|Reject|ScanRecords|"
                           "warnings\\.push_back)\\s*\\("));
        const QRegularExpression named(QStringLiteral(
            "(?:\\bquestion = |constexpr const char\\* \\w+Text = )(\"(?:[^\"\\\\]|\\\\.)*\")"));
        const QRegularExpression literals(
            QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\"(?:\\s*\"((?:[^\"\\\\]|\\\\.)*)\")*"));
        QStringList pieces;
        QDirIterator files(QStringLiteral(MILEBOOK_SOURCE_DIR "/src"), {QStringLiteral("*.cpp")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.contains(QStringLiteral("/src/cli/"))) {
                continue; // the command line's own texts are in its manual page
            }
            const QString source = Read(path);
            QStringList found;
            for (const auto& m : call.globalMatch(source)) {
                // The arguments, to the bracket that closes the call; brackets inside literals do not count.
                qsizetype i = m.capturedEnd();
                int depth = 1;
                bool inLiteral = false;
                for (; i < source.size() && depth > 0; ++i) {
                    const QChar c = source[i];
                    if (inLiteral) {
                        if (c == '\\') {
                            ++i;
                        } else if (c == '"') {
                            inLiteral = false;
                        }
                    } else if (c == '"') {
                        inLiteral = true;
                    } else if (c == '(') {
                        ++depth;
                    } else if (c == ')') {
                        --depth;
                    }
                }
                found << source.mid(m.capturedEnd(), i - m.capturedEnd());
            }
            for (const auto& m : named.globalMatch(source)) {
                found << m.captured(1);
            }
            for (const QString& arguments : found) {
                QString joined;
                // Adjacent literals are one text; separate literals are pieces of their own.
                for (const auto& l : literals.globalMatch(arguments)) {
                    joined +=
                        '\x01' + QString(l.captured()).remove(QRegularExpression(QStringLiteral("\"\\s*\"")));
                }
                joined.remove('"');
                joined.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
                joined.replace(QStringLiteral("\\r"), QStringLiteral("\r"));
                AddPieces(joined, pieces);
            }
        }
        return pieces;
    }

private slots:
    void initTestCase() {
        page_ = Read(QStringLiteral(MILEBOOK_SOURCE_DIR "/data/Tankguide.html"));
        QVERIFY(!page_.isEmpty());
    }

    void EveryMessageIsExplained() {
        QStringList pieces = MessagesInSources();
        QVERIFY2(pieces.size() > 60, qPrintable(QString::number(pieces.size())));
        // Texts made by functions: their fixed words around what is filled in.
        for (int code = -1; code <= 7; ++code) {
            AddPieces(QString::fromUtf8(InfoLine(code)), pieces);
            AddPieces(QString::fromUtf8(QuestionLine(code)), pieces);
        }
        AddPieces(QString::fromStdString(FileErrorText(1)).remove('1'), pieces);
        AddPieces(QString::fromStdString(NotANumberMessage("\x01")), pieces);

        const QString messages = Visible(Section(QStringLiteral("messages")));
        QStringList missing;
        for (const QString& piece : pieces) {
            if (!messages.contains(piece) && !missing.contains(piece)) {
                missing << piece;
            }
        }
        QVERIFY2(missing.isEmpty(),
                 qPrintable("not in the guide's Messages: \"" + missing.join("\", \"") + '"'));
    }

    void EveryPictureExists() {
        const QRegularExpression image(QStringLiteral("<img src=\"([^\"]+)\""));
        for (const auto& m : image.globalMatch(page_)) {
            QVERIFY2(QFileInfo(QStringLiteral(MILEBOOK_SOURCE_DIR "/docs/") + m.captured(1)).isFile(),
                     qPrintable(m.captured(1)));
        }
    }

    void EveryLinkLeadsToASection() {
        const QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
        for (const auto& m : link.globalMatch(page_)) {
            QVERIFY2(page_.contains(QStringLiteral("id=\"%1\"").arg(m.captured(1))),
                     qPrintable(m.captured(1)));
        }
        // Each window's Help goes to a section that is there.
        for (const char* section : {HelpSection::Prompt, HelpSection::Main, HelpSection::Browser,
                                    HelpSection::Amend, HelpSection::Averages, HelpSection::Settings,
                                    HelpSection::Trends}) {
            QVERIFY2(page_.contains(QStringLiteral("<h2 id=\"%1\">").arg(section)), section);
        }
        QVERIFY(!page_.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    }
};

QTEST_APPLESS_MAIN(TestGuide)
#include "test_guide.moc"
