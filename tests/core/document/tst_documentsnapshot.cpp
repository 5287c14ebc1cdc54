/*
 * Checks which settings a DocumentSnapshot takes into account and how it compares them. The tests
 * build two ServerSettings that differ in known places, turn both into snapshots with of(), and
 * look at the result of differences() or of a direct comparison. The data-driven tests name a
 * field in each row and find the setting behind it through one lookup table, so the field names in
 * the rows have to be keys of that table. The last test goes the other way: it changes settings
 * that must leave the snapshots equal.
 */
#include "document/documentsnapshot.h"

#include <QtTest>

using yrl::DocumentSnapshot;

namespace {

using S = ServerSettings;

// The setting behind each tracked field, written out here independently of the snapshot's own table.
const QHash<QString, QString S::*> &trackedSources()
{
    // Built once on the first call and handed out by reference, so the cbegin() and cend() of
    // separate calls belong to the same hash. The rows of eachTrackedSettingIsCompared() come from
    // here alone, so a newly tracked field needs an entry to be tested there.
    static const QHash<QString, QString S::*> sources = {
        {"c_serverName", &S::serverName},
        {"c_serverLocation", &S::serverLocation},
        {"c_serverHours", &S::serverHours},
        {"c_adminName", &S::adminName},
        {"c_adminEmail", &S::adminEmail},
        {"c_servMessTime", &S::servMessTime},
        {"c_servMessWait", &S::servMessWait},
        {"c_servMessText", &S::servMessText},
        {"c_setMaxPing", &S::maxPingLabel},
        {"c_setMaxPlayers", &S::maxPlayersLabel},
        {"c_setMaxReconnect", &S::maxReconnectLabel},
        {"c_setMinPing", &S::minPingLabel},
        {"c_setNetPort", &S::netPortLabel},
        {"c_setRconPass", &S::setRconPass},
        {"c_joinPassword", &S::joinPassword},
        {"c_onlineServer1", &S::onlineServer1},
        {"c_onlineServer2", &S::onlineServer2},
        {"c_onlineServer3", &S::onlineServer3},
        {"c_setJoinTime", &S::joinTimeLabel},
        {"c_setRespawnTime", &S::respawnTimeLabel},
        {"c_setSpectateTime", &S::spectateTimeLabel},
        {"c_setKickTime", &S::kickTimeLabel},
        {"c_setMuteMessages", &S::muteMessagesLabel},
        {"c_setUnmuteTime", &S::unmuteTimeLabel},
        {"c_setFragLimit", &S::fragLimitLabel},
        {"c_setTimeLimit", &S::timeLimitLabel},
        {"c_setRoundLimit", &S::roundLimitLabel},
        {"c_setCaptureLimit", &S::captureLimitLabel},
        {"c_gravityLabel", &S::gravityLabel},
        {"c_teamKillWarn", &S::teamKillWarn},
        {"c_teamKillKick", &S::teamKillKick},
    };
    return sources;
}

} // namespace

// Qt Test runs each private slot as a test; a slot whose name ends in _data fills the rows for the
// slot of the same name without the ending.
class TestDocumentSnapshot : public QObject
{
    Q_OBJECT

private slots:
    // Every tracked field notices a change of its own setting and of no other.
    void eachTrackedSettingIsCompared_data()
    {
        QTest::addColumn<QString>("field");
        // QHash has no fixed order, so the rows may run in a different order each time; the row's
        // tag tells which field failed.
        for (auto it = trackedSources().cbegin(); it != trackedSources().cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key();
    }

    void eachTrackedSettingIsCompared()
    {
        QFETCH(QString, field);
        const S before = S::defaults();
        S after = before;
        // The call binds tighter than .*, so the member pointer is looked up first and then
        // applied to `after`. A field that is not in the table would yield a null member pointer,
        // which must not be used. The new text is a number, so it counts as a change in number
        // fields and text fields alike, as long as it is no field's default.
        after.*trackedSources().value(field) = QStringLiteral("4711");
        // Comparing the whole list catches both mistakes: an empty list if the change is missed,
        // and a second name if another field reads the same setting.
        QCOMPARE(DocumentSnapshot::of(after).differences(DocumentSnapshot::of(before)), QStringList{field});
        QVERIFY(DocumentSnapshot::of(after) != DocumentSnapshot::of(before));
    }

    void differencesComeInTableOrder()
    {
        S changed = S::defaults();
        // The settings are changed in another order than the expected list has them, so the list
        // cannot simply follow the assignments.
        changed.teamKillKick = "9";
        changed.serverName = "other";
        changed.setRconPass = "other";
        QCOMPARE(DocumentSnapshot::of(changed).differences(DocumentSnapshot::of(S::defaults())),
                 (QStringList{"c_serverName", "c_setRconPass", "c_teamKillKick"}));
    }

    void comparison_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("was");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("differs");
        // The gravity is compared by its value: "0800" and "800" both mean 800, so retyping it
        // with a leading zero is no edit.
        QTest::newRow("0800 where 800 stood") << "c_gravityLabel"
                                              << "800"
                                              << "0800" << false;
        QTest::newRow("08 where 8 stood, slider pair") << "c_setMaxPlayers"
                                                       << "8"
                                                       << "08" << false;
        // Only the number at the start counts here: "1x" has to compare equal to "1".
        QTest::newRow("letters after the number") << "c_teamKillWarn"
                                                  << "1"
                                                  << "1x" << false;
        QTest::newRow("empty counts as 0") << "c_setMinPing"
                                           << "0"
                                           << "" << false;
        QTest::newRow("another number") << "c_gravityLabel"
                                        << "800"
                                        << "801" << true;
        // From here on the rows are about texts, which are compared character by character: case,
        // trailing blanks and line breaks each make a difference.
        QTest::newRow("letter case of a text") << "c_serverName"
                                               << "Linux"
                                               << "linux" << true;
        QTest::newRow("trailing blank of a text") << "c_adminName"
                                                  << "Sam"
                                                  << "Sam " << true;
        QTest::newRow("line break of the messages") << "c_servMessText"
                                                    << "a\n"
                                                    << "a" << true;
        QTest::newRow("same text") << "c_setRconPass"
                                   << "secret12"
                                   << "secret12" << false;
    }

    void comparison()
    {
        QFETCH(QString, field);
        QFETCH(QString, was);
        QFETCH(QString, now);
        QFETCH(bool, differs);
        S before = S::defaults();
        S after = before;
        // Both sides are set from the row, so the default of the field plays no part in the
        // result.
        before.*trackedSources().value(field) = was;
        after.*trackedSources().value(field) = now;
        // The operator and the list must agree: with "800" and "801" the snapshots are unequal and
        // the list has an entry, with "800" and "0800" neither is the case.
        QCOMPARE(DocumentSnapshot::of(after) != DocumentSnapshot::of(before), differs);
        QCOMPARE(DocumentSnapshot::of(after).differences(DocumentSnapshot::of(before)).isEmpty(), !differs);
    }

    // Their own actions mark the document edited; the snapshot must not answer for them.
    void untrackedSettingsAreIgnored()
    {
        S changed = S::defaults();
        changed.botsLabel = "12";
        // The flags are inverted rather than set to a fixed value, so they differ from the
        // defaults whatever those are.
        changed.setFriendlyFire = !changed.setFriendlyFire;
        changed.enableServMess = !changed.enableServMess;
        changed.isOnlineServer = !changed.isOnlineServer;
        changed.banList = {"10.0.0.1"};
        changed.selectedMaps = {"dm/mohdm2"};
        changed.gameType = 3;
        // QCOMPARE uses operator== here, while the tests above use operator!=.
        QCOMPARE(DocumentSnapshot::of(changed), DocumentSnapshot::of(S::defaults()));
    }
};

QTEST_GUILESS_MAIN(TestDocumentSnapshot)
#include "tst_documentsnapshot.moc"
