// The interface's translations: in step with the sources, faithful to each text's placeholders and
// accelerators, chosen by the user's locale, and never reaching what goes to a server or into a file.
#include "document/configfile.h"
#include "document/scheduletask.h"
#include "document/serversettings.h"
#include "i18n/translations.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

using namespace yrl;

namespace {

// One message of a .ts catalogue. A message with plural forms fills forms and leaves translation
// empty; for any other message it is the reverse, so readers must check numerus before choosing
// which to use.
struct Message {
    QString context;
    QString source;
    QString disambiguation;
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete" or empty for a finished translation
    bool numerus = false;
    QStringList forms;
};

// Walks the XML once and returns the messages in file order. A file that cannot be opened gives an
// empty list, and malformed XML gives the messages read before the error, since atEnd() also turns
// true on an error; neither is reported to the caller.
QList<Message> readCatalogue(const QString &path)
{
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            // The context name stands once, ahead of its messages, so each message takes the last
            // one read. Building a fresh Message here keeps the comment or forms of the previous
            // message from leaking into this one.
            current = Message{context, {}, {}, {}, {}, xml.attributes().value(QLatin1String("numerus")) == u"yes", {}};
        } else if (xml.name() == u"source") {
            current.source = xml.readElementText();
        } else if (xml.name() == u"comment") {
            current.disambiguation = xml.readElementText();
        } else if (xml.name() == u"translation") {
            current.type = xml.attributes().value(QLatin1String("type")).toString();
            if (current.numerus) {
                // Plural forms are child elements, and readElementText() on the translation
                // element itself would raise an error on meeting them. The loop stops at the end
                // tag of the translation.
                while (xml.readNextStartElement())
                    current.forms << xml.readElementText();
            } else {
                current.translation = xml.readElementText();
            }
            // The translation element follows source and comment in a .ts file, so the message is
            // complete at this point.
            messages << current;
        }
    }
    return messages;
}

// The source directory is compiled in, so the tests read the catalogue of the source tree wherever
// they are started: "de" gives translations/yrlmoh_de.ts there.
QString catalogue(const QString &language)
{
    return QStringLiteral(YRL_SOURCE_DIR "/translations/yrlmoh_%1.ts").arg(language);
}

// The sorted placeholders of a text: %1, %L2, %n.
QStringList placeholders(const QString &text)
{
    // "%L1" and "%1" are different entries, and a repeated placeholder is listed as often as it
    // occurs: "%2 of %1, %1" gives %1, %1, %2.
    static const QRegularExpression pattern(QStringLiteral("%L?(\\d+|n)"));
    QStringList found;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(text))
        found << match.captured();
    found.sort();
    return found;
}

// A keyboard accelerator: "&" before a letter, not the "&&" of a literal ampersand or an HTML entity.
int accelerators(const QString &text)
{
    // "&Open" counts one. "Save && quit" counts none: the first "&" has another after it, the
    // second has one before it. "&lt;" and "&#39;" are ruled out by the lookahead.
    static const QRegularExpression pattern(QStringLiteral("(?<!&)&(?![&#]|[a-z]+;)\\w"));
    int count = 0;
    for (QRegularExpressionMatchIterator it = pattern.globalMatch(text); it.hasNext(); it.next())
        ++count;
    return count;
}

// Finds translators through their parent, so only those owned by the application object are
// removed. findChildren() returns its own list, which deleting the children does not disturb.
void removeTranslations()
{
    for (QTranslator *translator : qApp->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

} // namespace

// The tests share one piece of state, the translators installed in the application object; the
// German catalogue is otherwise only read.
class TranslationsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function and after each data row, so a row that expects English does
    // not inherit the German of the row before.
    void cleanup() { removeTranslations(); }

    // lupdate over the sources adds nothing to the catalogue: every text the windows show is in it,
    // translated.
    void catalogueInStepWithSources()
    {
        // lupdate rewrites the catalogue it is given, so it works on a copy and the source tree
        // stays untouched.
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString copy = work.filePath(QStringLiteral("yrlmoh_de.ts"));
        QVERIFY(QFile::copy(catalogue(QStringLiteral("de")), copy));
        QProcess lupdate;
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        // A text new in the sources enters the copy marked "unfinished". Entries whose text has
        // left the sources are dropped by -no-obsolete, so they do not count as missing below.
        lupdate.start(QStringLiteral(YRL_LUPDATE),
                      {QStringLiteral("-recursive"), QStringLiteral(YRL_SOURCE_DIR "/src/core"),
                       QStringLiteral(YRL_SOURCE_DIR "/src/gui"), QStringLiteral("-ts"), copy,
                       QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-no-obsolete")});
        // This is also false when lupdate cannot be started at all.
        QVERIFY2(lupdate.waitForFinished(120000), "lupdate did not finish");
        const QString output = QString::fromLocal8Bit(lupdate.readAll());
        QVERIFY2(lupdate.exitCode() == 0, qPrintable(output));

        QStringList missing;
        // Any type mark counts as missing, even when a text is present, and a single empty plural
        // form is enough to report the message.
        for (const Message &m : readCatalogue(copy))
            if (!m.type.isEmpty() || (m.numerus ? m.forms.contains(QString()) : m.translation.isEmpty()))
                missing << m.context + QStringLiteral(": ") + m.source;
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("Not translated (run the update_translations target "
                                                              "and translate them):\n")
                                               + missing.join(u'\n')));
    }

    void translationsKeepPlaceholdersAndAccelerators()
    {
        const QList<Message> messages = readCatalogue(catalogue(QStringLiteral("de")));
        // Without this, an unreadable catalogue would pass, as the loop would have nothing to
        // check.
        QVERIFY(!messages.isEmpty());
        QStringList faults;
        for (const Message &m : messages) {
            const QStringList translations = m.numerus ? m.forms : QStringList{m.translation};
            for (const QString &t : translations) {
                // Missing texts are the concern of catalogueInStepWithSources, not a placeholder
                // fault.
                if (t.isEmpty())
                    continue;
                // A plural form may leave out %n ("eine Karte"); every other placeholder must stay.
                QStringList want = placeholders(m.source);
                QStringList got = placeholders(t);
                if (m.numerus) {
                    want.removeAll(QStringLiteral("%n"));
                    got.removeAll(QStringLiteral("%n"));
                }
                // Both lists are sorted, so a translation may reorder placeholders but not drop,
                // add or repeat one. The message passes all its values in a single arg() call,
                // because chained calls would replace the "%1" inside the quoted texts.
                if (want != got)
                    faults << QStringLiteral("%1: \"%2\" has %3, \"%4\" has %5")
                                  .arg(m.context, m.source, want.join(u' '), t, got.join(u' '));
                // Only the number is compared; the letter may differ between the languages.
                if (accelerators(m.source) != accelerators(t))
                    faults << QStringLiteral("%1: \"%2\" and \"%3\" differ in keyboard accelerators")
                                  .arg(m.context, m.source, t);
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // Escape answers an alert's button that reads as the dialogs' Cancel, wherever the question comes from.
    void cancelReadsTheSameEverywhere()
    {
        QSet<QString> cancel;
        for (const Message &m : readCatalogue(catalogue(QStringLiteral("de"))))
            if (m.source == u"Cancel")
                cancel << m.translation;
        // Equal translations collapse in the set. Two wordings give 2, and a catalogue without any
        // "Cancel" gives 0, so both fail.
        QCOMPARE(cancel.size(), 1);
    }

    // The user's languages in order of preference, as LANGUAGE and LANG give them.
    void languageFollowsLocale_data()
    {
        QTest::addColumn<QStringList>("languages");
        // The expected result of installTranslations(); empty means that the English source texts
        // stay.
        QTest::addColumn<QString>("language");
        QTest::newRow("German") << QStringList{"de-DE"} << "de";
        QTest::newRow("Austrian German") << QStringList{"de-AT", "de"} << "de";
        QTest::newRow("English") << QStringList{"en-US"} << "";
        QTest::newRow("C") << QStringList{"C"} << "";
        QTest::newRow("no translation yet") << QStringList{"fr-FR", "fr"} << "";
        QTest::newRow("French, else German") << QStringList{"fr", "de"} << "de";
        // English needs no catalogue, yet it must end the search: German comes later in the list
        // and may not win.
        QTest::newRow("English before German") << QStringList{"en-US", "de"} << "";
        QTest::newRow("British English, English, German") << QStringList{"en-GB", "en", "de"} << "";
    }

    void languageFollowsLocale()
    {
        QFETCH(QStringList, languages);
        QFETCH(QString, language);
        QCOMPARE(installTranslations(*qApp, languages), language);
        // Dates beside the texts speak the same language.
        QCOMPARE(interfaceLocale().language(), language.isEmpty() ? QLocale::C : QLocale::German);

        // Every finished German text of the catalogue is what the program then shows.
        int checked = 0;
        for (const Message &m : readCatalogue(catalogue(QStringLiteral("de")))) {
            // A message with plural forms has no single text to compare.
            if (m.numerus || !m.type.isEmpty() || m.translation.isEmpty())
                continue;
            // translate() takes plain char pointers, so these named arrays must live until the
            // call is over.
            const QByteArray context = m.context.toUtf8();
            const QByteArray source = m.source.toUtf8();
            const QByteArray disambiguation = m.disambiguation.toUtf8();
            const QString shown =
                QCoreApplication::translate(context.constData(), source.constData(),
                                            disambiguation.isEmpty() ? nullptr : disambiguation.constData());
            // With no translator installed, translate() hands back the source text.
            QCOMPARE(shown, language.isEmpty() ? m.source : m.translation);
            ++checked;
        }
        // Guards against a pass in which every message was skipped.
        QVERIFY(checked > 0);
    }

    // What reaches the server or a document is the same in every language of the window.
    void serverFacingTextsStayEnglish()
    {
        ScheduleTask say;
        say.time = QTime(5, 0);
        say.action = ScheduleTask::Action::Say;
        say.argument = QStringLiteral("Server restarts soon");
        ScheduleTask map = say;
        map.action = ScheduleTask::Action::ChangeMap;
        map.argument = QStringLiteral("obj/obj_team2");

        // These reference values must be taken before the German translation is installed;
        // afterwards the comparisons would set German against German and prove nothing.
        const ServerSettings defaults = ServerSettings::defaults();
        const QString config = serverConfigText(defaults, QStringLiteral("yrlmoh.example.org"));
        const QStringList lines{scheduleTaskLine(say), scheduleTaskLine(map)};
        const QString englishWords = scheduleTaskText(say, TaskWording::English);
        const QString windowWords = scheduleTaskText(say);

        QCOMPARE(installTranslations(*qApp, {QStringLiteral("de-DE")}), QStringLiteral("de"));
        // the window's words did change, so the translation is in force
        QVERIFY2(scheduleTaskText(say) != windowWords, qPrintable(scheduleTaskText(say)));

        // Everything is computed anew while German is in force, so a translated default,
        // configuration line or schedule line would show up as a difference.
        QCOMPARE(ServerSettings::defaults(), defaults);
        QCOMPARE(serverConfigText(ServerSettings::defaults(), QStringLiteral("yrlmoh.example.org")), config);
        QCOMPARE((QStringList{scheduleTaskLine(say), scheduleTaskLine(map)}), lines);
        QCOMPARE(scheduleTaskText(say, TaskWording::English), englishWords);
        QCOMPARE(restartWarningsFrom(QString::fromLatin1(kDefaultRestartWarnings)).constFirst().text,
                 QStringLiteral("Server restarts in 5 minutes"));
    }
};

// Creates the application object before the tests run; installTranslations() and the cleanup both
// reach it through qApp.
QTEST_MAIN(TranslationsTest)
#include "tst_translations.moc"
