/*
 * Checks the server configuration text built from ServerSettings, along with its file name and the
 * rule for reading numbers. The text tests start from the default settings, change some fields and
 * compare lines, their places or their count. A full text has four header lines and a body of 48
 * lines for an online server or 46 for an offline one. Quotes and control characters inside a
 * value must not reach the text, since a value that closed its own quotes or began a new line
 * would be read as another command.
 */
#include "document/configfile.h"

#include <QRegularExpression>
#include <QtTest>

using namespace yrl;

class TestConfigFile : public QObject
{
    Q_OBJECT

private:
    // Drops one empty piece at most, so an extra blank line at the end of the text still counts
    // and shows up in the size checks.
    static QStringList lines(const QString &text)
    {
        QStringList l = text.split(u'\n');
        // Every line ends in "\n", so the split leaves one empty piece after the last line.
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }

    // The body after the header, written out for the default settings plus the changes wholeText()
    // makes. A changed default or a new line in the text has to be repeated here in the same
    // place, because the comparison goes by index.
    static QStringList expectedBody(bool online)
    {
        QStringList l = {
            "set developer 0",
            "seta sv_allowDownload 0",
            "seta sv_fps 20",
            "seta ui_dedicated 2",
            "set sv_hostname \"Linux YRL server\"",
            "sets \"Admin\" \"Sam Sample\"",
            "sets \"Admin E-Mail\" \"admin@example.org\"",
            "sets \"Location\" \"Earth, Universe\"",
            "sets \"Hours\" \"weekdays 24 hours\"",
            "set rconPassword \"ChangeThisSampleRcon4Phrases\"",
            "set sv_maxclients 8",
            "seta sv_maxPing 0",
            "seta sv_minPing 0",
            "seta sv_reconnectlimit 8",
        };
        // Offline, masters 4 and 5 get no line at all while 1 to 3 are written empty, which is why
        // that body is two lines shorter.
        if (online)
            l << "seta sv_gamespy 1"
              << "seta sv_master1 \"m1.example\""
              << "seta sv_master2 \"\""
              << "seta sv_master3 \"m3\""
              << "seta sv_master4 \"\""
              << "seta sv_master5 \"\"";
        else
            l << "seta sv_gamespy 0"
              << "seta sv_master1 \"\""
              << "seta sv_master2 \"\""
              << "seta sv_master3 \"\"";
        // 28 lines follow in both cases. With the 14 above and the 6 or 4 in between, that makes
        // 48 or 46. The developer line stands in both blocks, so a search for it would not tell
        // which one is missing.
        l << "seta g_respawnInterval 15"
          << "seta g_allowjointime 0"
          << "seta g_inactivity 300"
          << "seta g_inactiveSpectate 300"
          << "seta g_inactiveKick 300"
          << "seta sv_flood_waitdelay 10"
          << "seta sv_flood_persecond 4"
          << "seta sv_pure 0"
          << "set g_forceteamspectate 1"
          << "seta g_teamdamage 0"
          << "seta g_teamForceBalance 0"
          << "set fraglimit 50"
          << "set timelimit 15"
          << "set roundlimit 15"
          << "set capturelimit 10"
          << "seta g_allowvote 1"
          << "seta g_teamkillwarn 1"
          << "seta g_teamkillkick 2"
          << "set bot_minplayers 0"
          << "set cheats 0"
          << "set thereisnomonkey 0"
          << "set developer 0"
          << "set sv_gravity 800"
          << "seta g_healthdrop 1"
          << "seta g_realismmode 1"
          << "set g_gametype 1"
          << "seta sv_maplist \"dm/mohdm1 dm/mohdm2 dm/mohdm3 dm/mohdm4 dm/mohdm5 dm/mohdm6 dm/mohdm7\""
          << "map \"dm/mohdm1\"";
        return l;
    }

private slots:
    void wholeText_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("online") << true;
        QTest::newRow("offline") << false;
    }

    void wholeText()
    {
        QFETCH(bool, online);
        ServerSettings s = ServerSettings::defaults();
        s.isOnlineServer = online;
        // Set for both rows, as are the two masters: the offline row shows that they are ignored
        // there.
        s.setGameSpy = true;
        s.onlineServer1 = "m1.example";
        s.onlineServer3 = "m3";
        const QStringList got = lines(serverConfigText(s, "yrlmoh.example.org"));
        // Comes before the indexing: a failed QCOMPARE leaves the slot, so got[0] to got[3] exist
        // below.
        QCOMPARE(got.size(), 4 + (online ? 48 : 46));
        QCOMPARE(got[0], QString("// Created by Garvelon -Vozar-]"));
        QVERIFY(got[1].startsWith("// ") && got[1].contains("yrlmoh.example.org"));
        QCOMPARE(got[2], QString("// For more info visit yrlmoh.example.org"));
        QCOMPARE(got[3], QString());
        const QStringList body = got.mid(4);
        const QStringList want = expectedBody(online);
        for (int i = 0; i < want.size(); ++i)
            QCOMPARE(body.value(i), want[i]);
        QVERIFY(!serverConfigText(s, "h").contains('\r'));
    }

    void offlineIgnoresGameSpyAndMasters()
    {
        ServerSettings s = ServerSettings::defaults();
        s.isOnlineServer = false;
        s.setGameSpy = true;
        s.onlineServer2 = "master-two.example";
        const QString text = serverConfigText(s, "h");
        QVERIFY(text.contains("seta sv_gamespy 0\n"));
        QVERIFY(!text.contains("master-two"));
        QVERIFY(!text.contains("sv_master4"));
    }

    void values_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("line");
        // The number at the start counts and the rest is dropped. Without one, as in the next row,
        // the line is written with 0 rather than left out.
        QTest::newRow("integer prefix") << "fragLimitLabel"
                                        << "12abc"
                                        << "set fraglimit 12";
        QTest::newRow("no number") << "fragLimitLabel"
                                   << "abc"
                                   << "set fraglimit 0";
        QTest::newRow("negative") << "gravityLabel"
                                  << "-40"
                                  << "set sv_gravity -40";
        QTest::newRow("leading zero") << "gravityLabel"
                                      << "0800"
                                      << "set sv_gravity 800";
        // Both quotes go and the semicolon stays, so the whole input remains one quoted value
        // instead of ending early and starting a second command.
        QTest::newRow("quote closes value") << "serverName"
                                            << "x\"; seta rconPassword \"y"
                                            << "set sv_hostname \"x; seta rconPassword y\"";
        // Line breaks are removed with no blank in their place: "me" and "quit" join to "mequit".
        QTest::newRow("line break starts command") << "adminName"
                                                   << "me\nquit\r\n"
                                                   << "sets \"Admin\" \"mequit\"";
        // The literal is in two pieces because a hex escape takes every hex digit that follows:
        // written together, the c would become part of the escape.
        QTest::newRow("tab and escape") << "serverHours"
                                        << "a\tb\x1b"
                                           "c"
                                        << "sets \"Hours\" \"abc\"";
        QTest::newRow("rcon with quote") << "setRconPass"
                                         << "pa\"ss"
                                         << "set rconPassword \"pass\"";
        QTest::newRow("blanks kept") << "serverLocation"
                                     << "  far away "
                                     << "sets \"Location\" \"  far away \"";
    }

    void values()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, line);
        ServerSettings s = ServerSettings::defaults();
        // The row's field name picks the member to set. A name without a branch here leaves the
        // settings at their defaults, so a new field needs both a row and a branch.
        if (field == "fragLimitLabel")
            s.fragLimitLabel = value;
        else if (field == "gravityLabel")
            s.gravityLabel = value;
        else if (field == "serverName")
            s.serverName = value;
        else if (field == "adminName")
            s.adminName = value;
        else if (field == "serverHours")
            s.serverHours = value;
        else if (field == "setRconPass")
            s.setRconPass = value;
        else if (field == "serverLocation")
            s.serverLocation = value;
        const QStringList got = lines(serverConfigText(s, "h"));
        // contains() compares whole lines, so the wanted text inside a longer line does not count.
        // On failure the complete text is printed.
        QVERIFY2(got.contains(line), qPrintable(got.join('\n')));
        // 52 is the 4 header lines plus the online body of 48, so the defaults have to describe an
        // online server without a join password.
        QCOMPARE(got.size(), 52); // nothing added, nothing lost
    }

    // A private match's password follows the rcon password, quoted by the same rule; an empty one
    // writes no line at all, so a public server leaves the variable alone.
    void joinPassword_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("line"); // empty: no line
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("plain") << "friends only"
                               << "set g_password \"friends only\"";
        QTest::newRow("quote and line break") << "a\"; quit\nb"
                                              << "set g_password \"a; quitb\"";
    }

    void joinPassword()
    {
        QFETCH(QString, value);
        QFETCH(QString, line);
        ServerSettings s = ServerSettings::defaults();
        s.joinPassword = value;
        const QStringList got = lines(serverConfigText(s, "h"));
        const qsizetype rcon = got.indexOf("set rconPassword \"ChangeThisSampleRcon4Phrases\"");
        // A missing line gives -1, and rcon + 1 below would then point at the first header line.
        QVERIFY(rcon > 0);
        if (line.isEmpty()) {
            QCOMPARE(got.size(), 52);
            QVERIFY(!got.join('\n').contains("g_password"));
        } else {
            // One more than the 52 without a password. In the row with a line break the count also
            // shows that the value stayed on one line.
            QCOMPARE(got.size(), 53);
            QCOMPARE(got.value(rcon + 1), line);
        }
    }

    void rotation_data()
    {
        QTest::addColumn<QStringList>("maps");
        QTest::addColumn<QString>("maplist");
        QTest::addColumn<QString>("first");
        QTest::newRow("three") << QStringList{"dm/mohdm1", "dm/mohdm2", "dm/mohdm3"}
                               << "seta sv_maplist \"dm/mohdm1 dm/mohdm2 dm/mohdm3\""
                               << "map \"dm/mohdm1\"";
        // An empty rotation still writes both lines, with empty values, and taking the first map
        // of an empty list must not fail.
        QTest::newRow("empty") << QStringList{} << "seta sv_maplist \"\""
                               << "map \"\"";
        // The map line takes the first entry even when it is blank. In the list that entry leaves
        // just the separating space in front of dm/mohdm2.
        QTest::newRow("begins with blank") << QStringList{"", "dm/mohdm2"} << "seta sv_maplist \" dm/mohdm2\""
                                           << "map \"\"";
        QTest::newRow("quote in map name") << QStringList{"dm/a\";quit"} << "seta sv_maplist \"dm/a;quit\""
                                           << "map \"dm/a;quit\"";
    }

    void rotation()
    {
        QFETCH(QStringList, maps);
        QFETCH(QString, maplist);
        QFETCH(QString, first);
        ServerSettings s = ServerSettings::defaults();
        s.selectedMaps = maps;
        const QStringList got = lines(serverConfigText(s, "h"));
        QCOMPARE(got.value(got.size() - 2), maplist);
        QCOMPARE(got.last(), first);
    }

    void gameTypeTagIsWritten()
    {
        ServerSettings s = ServerSettings::defaults();
        s.gameType = 3;
        // The number written is one more than the one stored: 3 gives 4. The line breaks on both
        // sides make this a match of the whole line, so 40 would not pass.
        QVERIFY(serverConfigText(s, "h").contains("\nset g_gametype 4\n"));
    }

    // A password is set, never "seta": the server would archive a seta value into its own configuration
    // file, where it outlives the run.
    void secretsAreNeverArchived()
    {
        ServerSettings s = ServerSettings::defaults();
        s.setRconPass = QStringLiteral("Rcon-Only-Here-1");
        s.joinPassword = QStringLiteral("Join-Only-Here-2");
        const QStringList got = lines(serverConfigText(s, "h"));
        for (const QString &secret : {s.setRconPass, s.joinPassword}) {
            // indexOf() with a pattern has to match a whole string, hence the .* on both sides.
            // escape() keeps characters of the password from acting as pattern signs.
            const qsizetype row = got.indexOf(QRegularExpression(".*" + QRegularExpression::escape(secret) + ".*"));
            QVERIFY2(row >= 0, qPrintable(secret));
            // The blank after "set" matters: with it, "seta" and "sets" both fail.
            QVERIFY2(got.at(row).startsWith("set "), qPrintable(got.at(row)));
        }
    }

    void fileNameOfAPort()
    {
        // The port is part of the name, so runs on different ports use different files. The path
        // puts the file into main below the given directory.
        QCOMPARE(serverConfigFileName(12203), QString("yrlmoh-12203.cfg"));
        QCOMPARE(serverConfigPath("/srv/game", 27960), QString("/srv/game/main/yrlmoh-27960.cfg"));
    }

    void leadingIntRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "12203" << 12203;
        QTest::newRow("trailing letters") << "12abc" << 12;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("leading blanks") << "   7" << 7;
        QTest::newRow("signed") << "-5x" << -5;
        // Outside the range of an int the nearest limit is returned, not a wrapped value that
        // could look like a sensible number.
        QTest::newRow("huge saturates") << "99999999999999" << std::numeric_limits<int>::max();
        QTest::newRow("huge negative") << "-99999999999999" << std::numeric_limits<int>::min();
    }

    void leadingIntRule()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(leadingInt(text), value);
    }
};

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
