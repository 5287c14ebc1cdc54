/*
 * Checks how the preferences are read, written and filled in, against a settings file in a
 * temporary folder. The tests either put raw values into the store with QSettings and read them
 * through ProgramPreferences, or write through ProgramPreferences and look for the result in the
 * store or in the text of its file. The folder must be set before anything touches the store. The
 * store is emptied before each test function and each data row, so no case sees the values of
 * another.
 */
#include "program/programpreferences.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using yrl::ProgramPreferences;

// The boolean preferences, by key, as the program reads them.
bool readBoolean(const QString &key)
{
    if (key == QLatin1String("autoUpdateCheck"))
        return ProgramPreferences::autoUpdateCheck();
    const yrl::NotificationSwitches switches = ProgramPreferences::notificationSwitches();
    if (key == QLatin1String("notifyServerEnded"))
        return switches.serverEnded;
    if (key == QLatin1String("notifyRestartGaveUp"))
        return switches.restartGaveUp;
    if (key == QLatin1String("notifyAutoKick"))
        return switches.autoKick;
    if (key == QLatin1String("notifyFirstPlayer"))
        return switches.firstPlayer;
    // qFatal aborts the run, so a mistyped key in a data table cannot pass as a preference that is
    // off.
    qFatal("no boolean preference %s", qPrintable(key));
}

void writeBoolean(const QString &key, bool on)
{
    if (key == QLatin1String("autoUpdateCheck")) {
        ProgramPreferences::setAutoUpdateCheck(on);
        return;
    }
    // A fresh struct, not the stored switches: the other members go out with the values they start
    // with, and no row looks at those.
    yrl::NotificationSwitches switches;
    if (key == QLatin1String("notifyFirstPlayer"))
        switches.firstPlayer = on;
    else
        qFatal("no boolean preference %s", qPrintable(key));
    ProgramPreferences::setNotificationSwitches(switches);
}

} // namespace

class TestProgramPreferences : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

    QString storeText() const
    {
        // On Linux a QSettings built without arguments keeps its file below XDG_CONFIG_HOME, in a
        // folder named after the organization and a .conf file named after the application. A file
        // that cannot be opened gives an empty text, in which no expected line is found.
        QFile file(m_config.filePath("yrlmoh/yrlmoh.conf"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        // Before the first use of the store: QSettings keeps the folder it found first.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        ProgramPreferences::identifyProgram();
    }

    void init()
    {
        QSettings store;
        store.clear();
        // Brings the file itself up to date, since storeText reads it without going through
        // QSettings.
        store.sync();
    }

    // Stored forms of every version: the text "1"/"0" older versions wrote, the booleans written now,
    // and these as the file gives them back (text).
    void storedBooleans_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("read");
        for (const char *key : {"autoUpdateCheck", "notifyAutoKick"}) {
            // Starts a row named after key and form, such as "autoUpdateCheck text 0", and fills
            // in the key column; the caller streams the other two.
            const auto row = [key](const char *form) -> QTestData & {
                return QTest::addRow("%s %s", key, form) << QString(key);
            };
            // An invalid QVariant stands for a key that is not in the store: storedBooleans skips
            // the write for it.
            row("missing: on") << QVariant() << true;
            row("text 1") << QVariant("1") << true;
            row("text 0") << QVariant("0") << false;
            row("text true") << QVariant("true") << true;
            row("text false") << QVariant("false") << false;
            row("text in capitals") << QVariant("FALSE") << false;
            row("boolean true") << QVariant(true) << true;
            row("boolean false") << QVariant(false) << false;
            row("number 0") << QVariant(0) << false;
            // As earlier versions read it: the update check only "1", a notification anything but "0".
            row("other text") << QVariant("yes") << (QByteArray(key) != "autoUpdateCheck");
            row("empty text is off") << QVariant("") << false;
        }
    }

    void storedBooleans()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(bool, read);
        if (stored.isValid()) {
            QSettings store;
            store.setValue(key, stored);
            store.sync();
        }
        QCOMPARE(readBoolean(key), read);
    }

    void booleansAreWrittenAsBooleans_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("on");
        QTest::newRow("update check off") << "autoUpdateCheck" << false;
        QTest::newRow("update check on") << "autoUpdateCheck" << true;
        QTest::newRow("notification off") << "notifyFirstPlayer" << false;
        QTest::newRow("notification on") << "notifyFirstPlayer" << true;
    }

    void booleansAreWrittenAsBooleans()
    {
        QFETCH(QString, key);
        QFETCH(bool, on);
        // Stored the old way first: the write replaces the text form.
        QSettings().setValue(key, on ? "0" : "1");
        writeBoolean(key, on);
        // The change may still be only in memory; without this the file could show the old text.
        QSettings().sync();
        // A whole line is compared. In the row "update check off" the store first holds the text
        // "1", and afterwards the file must have the line autoUpdateCheck=false; neither 0 nor a
        // quoted form would match.
        const QString line = QStringLiteral("%1=%2").arg(key, on ? "true" : "false");
        QVERIFY2(storeText().split(u'\n').contains(line), qPrintable(storeText()));
        QCOMPARE(readBoolean(key), on);
    }

    // At start-up the missing preferences are written with their defaults; stored ones stay as they are.
    void missingDefaultsAreStored()
    {
        ProgramPreferences::storeMissingDefaults();
        QSettings store;
        QCOMPARE(store.value("gameAppPath").toString(), QString(ProgramPreferences::kDefaultGameFolder));
        QCOMPARE(store.value("autoUpdateCheck").toString(), QString("true"));
        // The key has to be asked for separately: value() gives an empty string for a missing key
        // too, so the next check alone would not notice that nothing was stored.
        QVERIFY(store.contains("serverID"));
        QCOMPARE(store.value("serverID").toString(), QString());

        store.setValue("gameAppPath", "/srv/moh");
        // The old text form on purpose: filling in defaults must leave it as "0" and not turn it
        // into false.
        store.setValue("autoUpdateCheck", "0");
        store.setValue("serverID", "kept");
        store.sync();
        ProgramPreferences::storeMissingDefaults();
        QCOMPARE(ProgramPreferences::gameFolder(), QString("/srv/moh"));
        QCOMPARE(store.value("autoUpdateCheck").toString(), QString("0"));
        QCOMPARE(store.value("serverID").toString(), QString("kept"));
    }
};

QTEST_GUILESS_MAIN(TestProgramPreferences)
#include "tst_programpreferences.moc"
