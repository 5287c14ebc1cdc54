<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutBox</name>
    <message>
        <source>About YRL Vozar</source>
        <translation>Über YRL Vozar</translation>
    </message>
</context>
<context>
    <name>AddServerDialog</name>
    <message>
        <source>Add a Server</source>
        <translation>Server hinzufügen</translation>
    </message>
    <message>
        <source>The server is watched through its public status. With the remote-console password it can also be administered; the password is kept in the desktop&apos;s secret store, never in a file of this program.</source>
        <translation>Der Server wird über seinen öffentlichen Status beobachtet. Mit dem RCON-Passwort lässt er sich auch verwalten; das Passwort wird im Passwortspeicher des Desktops abgelegt, nie in einer Datei dieses Programms.</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>the host and port when left empty</source>
        <translation>Host und Port, wenn leer gelassen</translation>
    </message>
    <message>
        <source>Host:</source>
        <translation>Host:</translation>
    </message>
    <message>
        <source>game.example.org</source>
        <translation>game.example.org</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Rcon password:</source>
        <translation>RCON-Passwort:</translation>
    </message>
    <message>
        <source>optional: asked for when connecting</source>
        <translation>optional: wird beim Verbinden abgefragt</translation>
    </message>
</context>
<context>
    <name>AdministeredServer</name>
    <message>
        <source>The host is not a usable name or address.</source>
        <translation>Der Host ist kein gültiger Name und keine gültige Adresse.</translation>
    </message>
    <message>
        <source>The remote console could not be opened.</source>
        <translation>Die Fernkonsole konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Quit the server?</source>
        <translation>Server beenden?</translation>
    </message>
    <message>
        <source>The server at %1 stops for everybody on it, and it cannot be started from here. Disconnect instead to leave it running.</source>
        <extracomment>%1: the server&apos;s host:port.</extracomment>
        <translation>Der Server unter %1 wird für alle darauf beendet und kann von hier aus nicht gestartet werden. Trennen Sie stattdessen die Verbindung, damit er weiterläuft.</translation>
    </message>
    <message>
        <source>Quit Server</source>
        <translation>Server beenden</translation>
    </message>
</context>
<context>
    <name>AutoKick</name>
    <message>
        <source>--- AUTOKICKED!</source>
        <translation>--- AUTO-GEKICKT!</translation>
    </message>
</context>
<context>
    <name>BanList</name>
    <message>
        <source>This IP address can not be banned</source>
        <translation>Diese IP-Adresse kann nicht gesperrt werden</translation>
    </message>
    <message>
        <source>This IP address is already banned.</source>
        <translation>Diese IP-Adresse ist bereits gesperrt.</translation>
    </message>
    <message>
        <source>Please consult our online help.</source>
        <translation>Bitte sehen Sie in unserer Online-Hilfe nach.</translation>
    </message>
</context>
<context>
    <name>ConnectDialog</name>
    <message>
        <source>Connect to a Server</source>
        <translation>Mit einem Server verbinden</translation>
    </message>
    <message>
        <source>Administer a server that runs on another host, through its remote console.</source>
        <translation>Verwalten Sie einen Server, der auf einem anderen Host läuft, über seine Fernkonsole.</translation>
    </message>
    <message>
        <source>Host:</source>
        <translation>Host:</translation>
    </message>
    <message>
        <source>game.example.org</source>
        <translation>game.example.org</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Rcon password:</source>
        <translation>RCON-Passwort:</translation>
    </message>
    <message>
        <source>The remote console sends the password as clear text over UDP: anyone on the way can read it. Over the internet, connect through a VPN such as WireGuard where that matters, or run the program on the server&apos;s own host over ssh.</source>
        <translation>Die Fernkonsole überträgt das Passwort im Klartext über UDP: Jeder auf dem Übertragungsweg kann es mitlesen. Wo es darauf ankommt, verbinden Sie sich über das Internet durch ein VPN wie WireGuard, oder führen Sie das Programm per ssh direkt auf dem Host des Servers aus.</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>Cancel</source>
        <extracomment>An alert&apos;s button that leaves without doing anything; Escape answers it.</extracomment>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>DocController</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Online help</source>
        <translation>Online-Hilfe</translation>
    </message>
    <message>
        <source>Banned IP addresses</source>
        <extracomment>The column header of the ban list&apos;s table.</extracomment>
        <translation>Gesperrte IP-Adressen</translation>
    </message>
    <message>
        <source>Dedicated server executable missing</source>
        <translation>Programmdatei des dedizierten Servers fehlt</translation>
    </message>
    <message>
        <source>The dedicated server executable &quot;vozar_lnxded&quot; is not in the selected game folder.</source>
        <translation>Die Programmdatei des dedizierten Servers &quot;vozar_lnxded&quot; befindet sich nicht im ausgewählten Spielordner.</translation>
    </message>
    <message>
        <source>vozar_server is not executable</source>
        <translation>vozar_server ist nicht ausführbar</translation>
    </message>
    <message>
        <source>Would you like YRL to try and fix this?</source>
        <translation>Soll YRL versuchen, das Problem zu beheben?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>The fix worked</source>
        <translation>Das Problem wurde behoben</translation>
    </message>
    <message>
        <source>Your vozar_server is now executable.</source>
        <translation>Ihr vozar_server ist jetzt ausführbar.</translation>
    </message>
    <message>
        <source>The fix failed</source>
        <translation>Das Problem konnte nicht behoben werden</translation>
    </message>
    <message>
        <source>Please consult our online help.</source>
        <translation>Bitte sehen Sie in unserer Online-Hilfe nach.</translation>
    </message>
    <message>
        <source>Forgotten: the next search lists every archive again.</source>
        <translation>Verworfen: Die nächste Suche liest wieder jedes Archiv ein.</translation>
    </message>
    <message>
        <source>The cached map lists could not be removed: %1</source>
        <extracomment>%1 is the reason, as the system gives it.</extracomment>
        <translation>Die zwischengespeicherten Kartenlisten konnten nicht entfernt werden: %1</translation>
    </message>
    <message>
        <source>Finding maps: add-on archive %1 of %2</source>
        <extracomment>%1 is the number of the add-on archive being listed, %2 how many there are.</extracomment>
        <translation>Karten werden gesucht: Zusatzarchiv %1 von %2</translation>
    </message>
    <message>
        <source>Map discovery was stopped: maps of the remaining add-on archives are not listed.</source>
        <translation>Die Kartensuche wurde angehalten: Karten der übrigen Zusatzarchive werden nicht aufgeführt.</translation>
    </message>
    <message>
        <source>Replace the map rotation?</source>
        <translation>Kartenrotation ersetzen?</translation>
    </message>
    <message>
        <source>The game type %1 starts with its own maps. Your rotation of %2 maps will be replaced.</source>
        <extracomment>%1 is the name of a game type, %2 the number of maps in the rotation.</extracomment>
        <translation>Der Spieltyp %1 beginnt mit eigenen Karten. Ihre Kartenrotation aus %2 Karten wird ersetzt.</translation>
    </message>
    <message>
        <source>Replace</source>
        <extracomment>Buttons: replace what is there, or keep it.</extracomment>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>Behalten</translation>
    </message>
    <message>
        <source>Times are this computer&apos;s local time.</source>
        <translation>Die Zeiten sind in der Ortszeit dieses Computers angegeben.</translation>
    </message>
    <message>
        <source>Times are this computer&apos;s local time (%1).</source>
        <extracomment>%1: the time zone, e.g. &quot;Europe/Berlin, CET&quot;.</extracomment>
        <translation>Die Zeiten sind in der Ortszeit dieses Computers angegeben (%1).</translation>
    </message>
    <message>
        <source>Not said: %1 (and %2 more)</source>
        <extracomment>Lines of the restart warnings that cannot be said to the players. %1: the problems of the first lines, %2: how many more lines have one.</extracomment>
        <translation>Nicht angesagt: %1 (und %2 weitere)</translation>
    </message>
    <message>
        <source>Not said: %1</source>
        <extracomment>Lines of the restart warnings that cannot be said to the players; %1: their problems.</extracomment>
        <translation>Nicht angesagt: %1</translation>
    </message>
    <message>
        <source>No warnings: scheduled restarts and quits come unannounced.</source>
        <translation>Keine Warnungen: Geplante Neustarts und Beendigungen erfolgen unangekündigt.</translation>
    </message>
    <message>
        <source>%1 warning: %2</source>
        <extracomment>%1: the number of warnings (1), %2: how long before the restart it is said.</extracomment>
        <translation>%1 Warnung: %2</translation>
    </message>
    <message>
        <source>%1 warnings: %2</source>
        <extracomment>%1: the number of warnings, %2: how long before the restart each is said.</extracomment>
        <translation>%1 Warnungen: %2</translation>
    </message>
    <message>
        <source>The schedule is full</source>
        <translation>Der Zeitplan ist voll</translation>
    </message>
    <message>
        <source>A schedule holds at most %1 tasks. Remove one before adding another.</source>
        <translation>Ein Zeitplan umfasst höchstens %1 Aufgaben. Entfernen Sie eine, bevor Sie eine weitere hinzufügen.</translation>
    </message>
    <message>
        <source>Add Task</source>
        <translation>Aufgabe hinzufügen</translation>
    </message>
    <message>
        <source>Edit Task</source>
        <translation>Aufgabe bearbeiten</translation>
    </message>
    <message>
        <source>%1 will open when the server has stopped.</source>
        <extracomment>%1 is the file name of a settings document.</extracomment>
        <translation>%1 wird geöffnet, sobald der Server beendet ist.</translation>
    </message>
    <message>
        <source>YRL server settings (*.yrlmoh)</source>
        <extracomment>The file panels&apos; filter; the pattern in brackets stays as it is.</extracomment>
        <translation>YRL-Servereinstellungen (*.yrlmoh)</translation>
    </message>
    <message>
        <source>Its map rotation holds %1 maps, where %2 to %3 are possible, so it was not loaded.</source>
        <translation>Die Kartenrotation der Datei umfasst %1 Karten, möglich sind %2 bis %3; daher wurde sie nicht geladen.</translation>
    </message>
    <message>
        <source>“%1”</source>
        <extracomment>A map name quoted in a list of names.</extracomment>
        <translation>„%1“</translation>
    </message>
    <message>
        <source>Its map rotation names maps that could carry console commands (%1), so it was not loaded.</source>
        <extracomment>%1 is a list of quoted map names.</extracomment>
        <translation>Die Kartenrotation der Datei nennt Karten, die Konsolenbefehle enthalten könnten (%1); daher wurde sie nicht geladen.</translation>
    </message>
    <message>
        <source>“%1” already exists</source>
        <extracomment>%1 is a file name.</extracomment>
        <translation>„%1“ ist bereits vorhanden</translation>
    </message>
    <message>
        <source>Do you want to replace it? Its current contents will be lost.</source>
        <translation>Möchten Sie die Datei ersetzen? Ihr bisheriger Inhalt geht dabei verloren.</translation>
    </message>
    <message>
        <source>Cannot open this file</source>
        <translation>Datei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>You cannot open a file while the server is running.</source>
        <translation>Solange der Server läuft, können Sie keine Datei öffnen.</translation>
    </message>
    <message>
        <source>This file is damaged</source>
        <translation>Diese Datei ist beschädigt</translation>
    </message>
    <message>
        <source>The file cannot be opened.</source>
        <translation>Die Datei kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>%1 The previous rotation is kept.</source>
        <extracomment>%1 says why the map rotation of the file was not loaded.</extracomment>
        <translation>%1 Die bisherige Kartenrotation bleibt erhalten.</translation>
    </message>
    <message>
        <source>Missing settings will be set to current values.</source>
        <translation>Fehlende Einstellungen werden auf die aktuellen Werte gesetzt.</translation>
    </message>
    <message>
        <source>Missing settings will be set to current values. %1</source>
        <extracomment>%1 says why the map rotation of the file was not loaded, and that the previous one is kept.</extracomment>
        <translation>Fehlende Einstellungen werden auf die aktuellen Werte gesetzt. %1</translation>
    </message>
    <message>
        <source>This file was saved with an older YRL version</source>
        <translation>Diese Datei wurde mit einer älteren YRL-Version gespeichert</translation>
    </message>
    <message>
        <source>The map rotation of this file was not loaded</source>
        <translation>Die Kartenrotation dieser Datei wurde nicht geladen</translation>
    </message>
    <message>
        <source>Server configuration changed</source>
        <translation>Servereinstellungen geändert</translation>
    </message>
    <message>
        <source>Would you like to save your changes?</source>
        <translation>Möchten Sie Ihre Änderungen speichern?</translation>
    </message>
    <message>
        <source>an untitled document</source>
        <extracomment>Stands for %1 in &quot;The program was stopped with unsaved changes to %1.&quot;</extracomment>
        <translation>einem unbenannten Dokument</translation>
    </message>
    <message>
        <source>Unsaved changes were kept</source>
        <translation>Ungespeicherte Änderungen wurden aufbewahrt</translation>
    </message>
    <message>
        <source>The program was stopped with unsaved changes to %1. Would you like to open them?</source>
        <extracomment>%1 is a file name, or &quot;an untitled document&quot;.</extracomment>
        <translation>Das Programm wurde mit ungespeicherten Änderungen an %1 beendet. Möchten Sie diese öffnen?</translation>
    </message>
    <message>
        <source>Open</source>
        <extracomment>A button: open the kept changes now.</extracomment>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
</context>
<context>
    <name>FieldRules</name>
    <message>
        <source>&quot;%1&quot; is not a network port. Please use a number from 1 to 65535.</source>
        <extracomment>%1 is the text typed into the port field.</extracomment>
        <translation>&quot;%1&quot; ist kein Netzwerkport. Bitte verwenden Sie eine Zahl von 1 bis 65535.</translation>
    </message>
    <message>
        <source>The network port cannot be used</source>
        <translation>Der Netzwerkport kann nicht verwendet werden</translation>
    </message>
    <message>
        <source>The rcon password is still the sample password</source>
        <translation>Das RCON-Passwort ist noch das Beispielpasswort</translation>
    </message>
    <message>
        <source>Every copy of this program once gave new documents this password, so anyone may know it, and with it control of the whole server. Please choose a password of your own in the Network settings.</source>
        <translation>Früher hat jede Kopie dieses Programms neuen Dokumenten dieses Passwort gegeben. Daher kann es jeder kennen und damit den ganzen Server steuern. Bitte wählen Sie in den Netzwerkeinstellungen ein eigenes Passwort.</translation>
    </message>
    <message>
        <source>Your rcon password is too short</source>
        <translation>Ihr RCON-Passwort ist zu kurz</translation>
    </message>
    <message>
        <source>Please use a password of more than 6 characters.</source>
        <translation>Bitte verwenden Sie ein Passwort mit mehr als 6 Zeichen.</translation>
    </message>
</context>
<context>
    <name>GameFolder</name>
    <message>
        <source>The server is ready for launch.</source>
        <translation>Der Server ist startbereit.</translation>
    </message>
    <message>
        <source>No valid game folder in preferences.</source>
        <translation>Kein gültiger Spielordner in den Programmeinstellungen.</translation>
    </message>
    <message>
        <source>No valid executable in game folder.</source>
        <translation>Keine gültige Programmdatei im Spielordner.</translation>
    </message>
    <message>
        <source>vozar_server is not here:</source>
        <extracomment>The caption in front of the game folder field when the server executable is missing.</extracomment>
        <translation>vozar_server fehlt in:</translation>
    </message>
    <message>
        <source>Medal of Honor game folder:</source>
        <extracomment>The caption in front of the game folder field.</extracomment>
        <translation>Medal-of-Honor-Spielordner:</translation>
    </message>
</context>
<context>
    <name>HistoryChart</name>
    <message>
        <source>HH:mm</source>
        <extracomment>A date format of the player chart&apos;s time axis (QDateTime codes): the time of day.</extracomment>
        <translation>HH:mm</translation>
    </message>
    <message>
        <source>ddd HH:mm</source>
        <extracomment>A date format of the player chart&apos;s time axis (QDateTime codes): the short day name and the time of day.</extracomment>
        <translation>ddd HH:mm</translation>
    </message>
    <message>
        <source>ddd d</source>
        <extracomment>A date format of the player chart&apos;s time axis (QDateTime codes): the short day name and the day of the month.</extracomment>
        <translation>ddd d.</translation>
    </message>
    <message>
        <source>d MMM</source>
        <extracomment>A date format of the player chart&apos;s time axis (QDateTime codes): the day and the short month name.</extracomment>
        <translation>d. MMM</translation>
    </message>
</context>
<context>
    <name>HistoryChartView</name>
    <message>
        <source>Current run</source>
        <extracomment>The span of the player history shown: the server&apos;s run under way.</extracomment>
        <translation>Aktueller Lauf</translation>
    </message>
    <message>
        <source>24 hours</source>
        <translation>24 Stunden</translation>
    </message>
    <message>
        <source>7 days</source>
        <translation>7 Tage</translation>
    </message>
    <message>
        <source>90 days</source>
        <translation>90 Tage</translation>
    </message>
    <message>
        <source>Show:</source>
        <extracomment>Label of the span selector of the player history (current run, 24 hours, ...).</extracomment>
        <translation>Zeitraum:</translation>
    </message>
    <message>
        <source>Players</source>
        <translation>Spieler</translation>
    </message>
    <message>
        <source>Bots</source>
        <translation>Bots</translation>
    </message>
    <message>
        <source>Crashes and restarts</source>
        <translation>Abstürze und Neustarts</translation>
    </message>
    <message>
        <source>Other events</source>
        <translation>Andere Ereignisse</translation>
    </message>
    <message>
        <source>Map changes</source>
        <translation>Kartenwechsel</translation>
    </message>
    <message>
        <source>Time</source>
        <extracomment>Title of the chart&apos;s time axis.</extracomment>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Players and bots</source>
        <translation>Spieler/Bots</translation>
    </message>
    <message>
        <source>Started</source>
        <extracomment>An event of the server in the player history: it was started.</extracomment>
        <translation>Gestartet</translation>
    </message>
    <message>
        <source>Quit by the administrator</source>
        <translation>Vom Administrator beendet</translation>
    </message>
    <message>
        <source>Ended by itself</source>
        <extracomment>An event of the server in the player history: it stopped without being asked to (a crash).</extracomment>
        <translation>Von selbst beendet</translation>
    </message>
    <message>
        <source>Restarted</source>
        <translation>Neu gestartet</translation>
    </message>
    <message>
        <source>Restart given up</source>
        <translation>Neustart aufgegeben</translation>
    </message>
    <message>
        <source>Banned player kicked</source>
        <translation>Gesperrter Spieler gekickt</translation>
    </message>
    <message>
        <source>Map changed</source>
        <translation>Karte gewechselt</translation>
    </message>
    <message>
        <source>Ended</source>
        <extracomment>An event of the server in the player history: its run or session ended as asked.</extracomment>
        <translation>Beendet</translation>
    </message>
    <message>
        <source>Kicked by the administrator</source>
        <translation>Vom Administrator gekickt</translation>
    </message>
    <message>
        <source>Banned by the administrator</source>
        <translation>Vom Administrator gesperrt</translation>
    </message>
    <message>
        <source>Map changed by the administrator</source>
        <translation>Karte vom Administrator gewechselt</translation>
    </message>
    <message>
        <source>Restarted as scheduled</source>
        <translation>Planmäßig neu gestartet</translation>
    </message>
    <message>
        <source>Quit as scheduled</source>
        <translation>Planmäßig beendet</translation>
    </message>
</context>
<context>
    <name>LaunchController</name>
    <message>
        <source>Take the player history along?</source>
        <translation>Spielerverlauf mitnehmen?</translation>
    </message>
    <message>
        <source>The player history of “%1” can go with “%2”. The old name then begins a history of its own.</source>
        <extracomment>%1: the document&apos;s old file name, %2: its new file name.</extracomment>
        <translation>Der Spielerverlauf von „%1“ kann auf „%2“ übergehen. Unter dem alten Namen beginnt dann ein eigener Verlauf.</translation>
    </message>
    <message>
        <source>Take It Along</source>
        <translation>Mitnehmen</translation>
    </message>
    <message>
        <source>Leave It</source>
        <translation>Zurücklassen</translation>
    </message>
    <message>
        <source>Cannot launch the server</source>
        <translation>Server kann nicht gestartet werden</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Waiting for the list of maps...</source>
        <translation>Warten auf die Kartenliste...</translation>
    </message>
    <message>
        <source>Waiting for the server to start</source>
        <translation>Warten auf den Start des Servers</translation>
    </message>
    <message>
        <source>Launching the server...</source>
        <translation>Server wird gestartet...</translation>
    </message>
    <message>
        <source>The server</source>
        <extracomment>Names a server without a name or a saved document in the desktop notifications, in place of its name.</extracomment>
        <translation>Der Server</translation>
    </message>
    <message>
        <source>Save the settings document to keep this run&apos;s player history with it.</source>
        <translation>Speichern Sie das Einstellungsdokument, damit der Spielerverlauf dieses Laufs bei ihm erhalten bleibt.</translation>
    </message>
    <message>
        <source>Cannot connect to the server</source>
        <translation>Verbindung zum Server nicht möglich</translation>
    </message>
    <message>
        <source>Give the host as a name or an address, without blanks.</source>
        <translation>Geben Sie den Host als Namen oder Adresse ohne Leerzeichen an.</translation>
    </message>
    <message>
        <source>Waiting for the remote server&apos;s first answer</source>
        <translation>Warten auf die erste Antwort des entfernten Servers</translation>
    </message>
    <message>
        <source>Connecting to %1...</source>
        <extracomment>%1: the server&apos;s host:port.</extracomment>
        <translation>Verbindung zu %1 wird hergestellt...</translation>
    </message>
    <message>
        <source>Connect to a Server</source>
        <translation>Mit einem Server verbinden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Not connected.</source>
        <translation>Nicht verbunden.</translation>
    </message>
    <message>
        <source>Could not connect to %1.</source>
        <extracomment>%1: the server&apos;s host:port.</extracomment>
        <translation>Die Verbindung zu %1 konnte nicht hergestellt werden.</translation>
    </message>
    <message>
        <source>The server is not running.</source>
        <translation>Der Server läuft nicht.</translation>
    </message>
    <message>
        <source>Online help</source>
        <translation>Online-Hilfe</translation>
    </message>
    <message>
        <source>Quit the server?</source>
        <translation>Server beenden?</translation>
    </message>
    <message>
        <source>The server at %1 stops for everybody on it, and it cannot be started from here. Disconnect instead to leave it running.</source>
        <extracomment>%1: the server&apos;s host:port.</extracomment>
        <translation>Der Server unter %1 wird für alle darauf beendet und kann von hier aus nicht gestartet werden. Trennen Sie stattdessen die Verbindung, damit er weiterläuft.</translation>
    </message>
    <message>
        <source>Quit Server</source>
        <translation>Server beenden</translation>
    </message>
    <message>
        <source>The server is running</source>
        <translation>Der Server läuft</translation>
    </message>
    <message>
        <source>Closing this window stops the server. Do you want to stop it?</source>
        <translation>Wenn Sie dieses Fenster schließen, wird der Server beendet. Möchten Sie ihn beenden?</translation>
    </message>
    <message>
        <source>Stop the server</source>
        <translation>Server beenden</translation>
    </message>
</context>
<context>
    <name>LiveAdmin</name>
    <message>
        <source>The amount of bots (%1) is equal to, or bigger than the maximum amount of players (%2). Your server will be FULL with bots and no additional players will be able to join.</source>
        <translation>Die Anzahl der Bots (%1) ist mindestens so groß wie die maximale Spielerzahl (%2). Ihr Server wird mit Bots VOLL besetzt sein, und keine weiteren Spieler können beitreten.</translation>
    </message>
    <message>
        <source>This IP (%1) will be banned</source>
        <extracomment>%1 is an IP address.</extracomment>
        <translation>Diese IP-Adresse (%1) wird gesperrt</translation>
    </message>
    <message>
        <source>The player is named: %1
Click OK to ban this player immediately.</source>
        <extracomment>%1 is the player&apos;s name. &quot;OK&quot; is the button that bans.</extracomment>
        <translation>Name des Spielers: %1
Klicken Sie auf OK, um diesen Spieler sofort zu sperren.</translation>
    </message>
    <message>
        <source>------- KICKED!</source>
        <extracomment>Shown in place of the name of a player the administrator has kicked.</extracomment>
        <translation>------- GEKICKT!</translation>
    </message>
    <message>
        <source>More bots than players</source>
        <translation>Mehr Bots als Spieler</translation>
    </message>
    <message>
        <source>Zero bots</source>
        <extracomment>A button: sets the number of bots to zero.</extracomment>
        <translation>Keine Bots</translation>
    </message>
    <message>
        <source>Never mind</source>
        <extracomment>A button: keeps the number of bots.</extracomment>
        <translation>Beibehalten</translation>
    </message>
</context>
<context>
    <name>MainController</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Online help</source>
        <translation>Online-Hilfe</translation>
    </message>
    <message>
        <source>version %1
Copyright © the YRL Vozar developers, %2</source>
        <extracomment>%1 is the program&apos;s version number, %2 the host name of the program&apos;s web site.</extracomment>
        <translation>Version %1
Copyright © die Entwickler von YRL Vozar, %2</translation>
    </message>
    <message>
        <source>Medal of Honor: Allied Assault and its dedicated server vozar_lnxded are published by Electronic Arts. YRL Vozar is an independent program, neither made nor endorsed by them.</source>
        <translation>Medal of Honor: Allied Assault und sein dedizierter Server vozar_lnxded werden von Electronic Arts veröffentlicht. YRL Vozar ist ein unabhängiges Programm, das von Electronic Arts weder entwickelt noch unterstützt wird.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>YRL Vozar[*]</source>
        <translation>YRL Vozar[*]</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Server name:</source>
        <translation>Servername:</translation>
    </message>
    <message>
        <source>Location:</source>
        <translation>Standort:</translation>
    </message>
    <message>
        <source>Hours:</source>
        <translation>Betriebszeiten:</translation>
    </message>
    <message>
        <source>Admin name:</source>
        <translation>Admin-Name:</translation>
    </message>
    <message>
        <source>Admin e-mail:</source>
        <translation>Admin-E-Mail:</translation>
    </message>
    <message>
        <source>Server messages</source>
        <translation>Servernachrichten</translation>
    </message>
    <message>
        <source>Send timed server messages</source>
        <translation>Servernachrichten zeitgesteuert senden</translation>
    </message>
    <message>
        <source>Minutes between passes:</source>
        <translation>Minuten zwischen Durchläufen:</translation>
    </message>
    <message>
        <source>Seconds between messages:</source>
        <translation>Sekunden zwischen Nachrichten:</translation>
    </message>
    <message>
        <source>One server message per line</source>
        <translation>Eine Servernachricht pro Zeile</translation>
    </message>
    <message>
        <source>Announce the leading and the last players</source>
        <translation>Führende und letzte Spieler ansagen</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Netzwerk</translation>
    </message>
    <message>
        <source>Net port:</source>
        <translation>Netzwerkport:</translation>
    </message>
    <message>
        <source>Rcon password:</source>
        <translation>RCON-Passwort:</translation>
    </message>
    <message>
        <source>Maximum players:</source>
        <translation>Maximale Spielerzahl:</translation>
    </message>
    <message>
        <source>players</source>
        <translation>Spieler</translation>
    </message>
    <message>
        <source>Minimum ping:</source>
        <translation>Minimaler Ping:</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>Maximum ping:</source>
        <translation>Maximaler Ping:</translation>
    </message>
    <message>
        <source>Reconnect limit:</source>
        <translation>Limit für Neuverbindungen:</translation>
    </message>
    <message>
        <source>Join password:</source>
        <translation>Beitrittspasswort:</translation>
    </message>
    <message>
        <source>Players need this password to join (a private match). Leave it empty for a public server.</source>
        <translation>Spieler benötigen dieses Passwort zum Beitreten (privates Match). Lassen Sie es für einen öffentlichen Server leer.</translation>
    </message>
    <message>
        <source>none: anyone may join</source>
        <translation>keins: jeder kann beitreten</translation>
    </message>
    <message>
        <source>Online server (listed on the master servers)</source>
        <translation>Online-Server (auf den Masterservern gelistet)</translation>
    </message>
    <message>
        <source>Report to GameSpy</source>
        <translation>An GameSpy melden</translation>
    </message>
    <message>
        <source>Show in the YRL server list</source>
        <translation>In der YRL-Serverliste anzeigen</translation>
    </message>
    <message>
        <source>Master server 1:</source>
        <translation>Masterserver 1:</translation>
    </message>
    <message>
        <source>Master server 2:</source>
        <translation>Masterserver 2:</translation>
    </message>
    <message>
        <source>Master server 3:</source>
        <translation>Masterserver 3:</translation>
    </message>
    <message>
        <source>Restore Network Defaults</source>
        <translation>Netzwerk-Standardwerte wiederherstellen</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Join time:</source>
        <translation>Beitrittszeit:</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Respawn time:</source>
        <translation>Respawn-Zeit:</translation>
    </message>
    <message>
        <source>Inactive to spectator:</source>
        <translation>Zuschauer bei Inaktivität:</translation>
    </message>
    <message>
        <source>Inactive kick:</source>
        <translation>Kicken bei Inaktivität:</translation>
    </message>
    <message>
        <source>Mute after messages per second:</source>
        <translation>Stummschalten ab Nachrichten pro Sekunde:</translation>
    </message>
    <message>
        <source>Unmute after:</source>
        <translation>Stummschaltung aufheben nach:</translation>
    </message>
    <message>
        <source>Refuse clients with different map versions (pure server)</source>
        <translation>Clients mit abweichenden Kartenversionen abweisen (Pure-Server)</translation>
    </message>
    <message>
        <source>Kick banned addresses automatically</source>
        <translation>Gesperrte Adressen automatisch kicken</translation>
    </message>
    <message>
        <source>Banned addresses</source>
        <translation>Gesperrte Adressen</translation>
    </message>
    <message>
        <source>.</source>
        <translation>.</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Restore Server Defaults</source>
        <translation>Server-Standardwerte wiederherstellen</translation>
    </message>
    <message>
        <source>Game</source>
        <translation>Spiel</translation>
    </message>
    <message>
        <source>Frag limit:</source>
        <translation>Fraglimit:</translation>
    </message>
    <message>
        <source>kills</source>
        <translation>Kills</translation>
    </message>
    <message>
        <source>Time limit:</source>
        <translation>Zeitlimit:</translation>
    </message>
    <message>
        <source>min</source>
        <translation>min</translation>
    </message>
    <message>
        <source>Round limit:</source>
        <translation>Rundenlimit:</translation>
    </message>
    <message>
        <source>Capture limit:</source>
        <translation>Eroberungslimit:</translation>
    </message>
    <message>
        <source>Gravity:</source>
        <translation>Schwerkraft:</translation>
    </message>
    <message>
        <source>Bots:</source>
        <translation>Bots:</translation>
    </message>
    <message>
        <source>Team kills before a warning:</source>
        <translation>Teamkills bis zur Warnung:</translation>
    </message>
    <message>
        <source>Team kills before a kick:</source>
        <translation>Teamkills bis zum Kicken:</translation>
    </message>
    <message>
        <source>Allow voting</source>
        <translation>Abstimmungen erlauben</translation>
    </message>
    <message>
        <source>Allow cheats</source>
        <translation>Cheats erlauben</translation>
    </message>
    <message>
        <source>Force team balance</source>
        <translation>Teamausgleich erzwingen</translation>
    </message>
    <message>
        <source>Friendly fire</source>
        <translation>Friendly Fire</translation>
    </message>
    <message>
        <source>Spectate own team only</source>
        <translation>Nur eigenes Team beobachten</translation>
    </message>
    <message>
        <source>Drop health packs</source>
        <translation>Gesundheitspakete fallen lassen</translation>
    </message>
    <message>
        <source>Realism mode</source>
        <translation>Realismus-Modus</translation>
    </message>
    <message>
        <source>Restore Game Defaults</source>
        <translation>Spiel-Standardwerte wiederherstellen</translation>
    </message>
    <message>
        <source>Maps</source>
        <translation>Karten</translation>
    </message>
    <message>
        <source>Game type:</source>
        <translation>Spieltyp:</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Add &gt;</source>
        <translation>Hinzufügen &gt;</translation>
    </message>
    <message>
        <source>&lt; Remove</source>
        <translation>&lt; Entfernen</translation>
    </message>
    <message>
        <source>Move Up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Move Down</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Rotation:</source>
        <translation>Kartenrotation:</translation>
    </message>
    <message>
        <source>Schedule</source>
        <translation>Zeitplan</translation>
    </message>
    <message>
        <source>Times are this computer&apos;s local time.</source>
        <translation>Die Zeiten sind in der Ortszeit dieses Computers angegeben.</translation>
    </message>
    <message>
        <source>Add...</source>
        <translation>Hinzufügen...</translation>
    </message>
    <message>
        <source>Edit...</source>
        <translation>Bearbeiten...</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>Tasks due in the same minute run in list order, top first.</source>
        <translation>Aufgaben, die in derselben Minute fällig sind, laufen in der Reihenfolge der Liste, von oben beginnend.</translation>
    </message>
    <message>
        <source>Before a scheduled restart or quit</source>
        <translation>Vor einem geplanten Neustart oder Beenden</translation>
    </message>
    <message>
        <source>One warning a line: the lead time (5m, 1m, 10s), then the text said to the players before a scheduled restart or quit.</source>
        <translation>Eine Warnung pro Zeile: die Vorlaufzeit (5m, 1m, 10s), dann der Text, der den Spielern vor einem geplanten Neustart oder Beenden angesagt wird.</translation>
    </message>
    <message>
        <source>Wait until the server is empty, at most</source>
        <translation>Warten, bis der Server leer ist, höchstens</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>Minuten</translation>
    </message>
    <message>
        <source>Launch Server</source>
        <translation>Server starten</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>&amp;Server</source>
        <translation>&amp;Server</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <source>Ctrl+N</source>
        <translation>Ctrl+N</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>Ctrl+Shift+S</source>
        <translation>Ctrl+Shift+S</translation>
    </message>
    <message>
        <source>&amp;Preferences...</source>
        <translation>&amp;Einstellungen...</translation>
    </message>
    <message>
        <source>Ctrl+,</source>
        <translation>Ctrl+,</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>&amp;Launch Server</source>
        <translation>Server &amp;starten</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>&amp;Stop Server</source>
        <translation>Server &amp;beenden</translation>
    </message>
    <message>
        <source>&amp;Connect to a Server...</source>
        <translation>Mit einem Server &amp;verbinden...</translation>
    </message>
    <message>
        <source>Ser&amp;vers</source>
        <translation>Server&amp;liste</translation>
    </message>
    <message>
        <source>Ctrl+E</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>Send &amp;Message</source>
        <translation>&amp;Nachricht senden</translation>
    </message>
    <message>
        <source>&amp;Kick Player</source>
        <translation>Spieler &amp;kicken</translation>
    </message>
    <message>
        <source>&amp;Ban Player</source>
        <translation>Spieler s&amp;perren</translation>
    </message>
    <message>
        <source>Change &amp;Map</source>
        <translation>Karte &amp;wechseln</translation>
    </message>
    <message>
        <source>Check for &amp;Updates...</source>
        <translation>Auf &amp;Updates prüfen...</translation>
    </message>
    <message>
        <source>Online &amp;Help</source>
        <translation>Online-&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Donate...</source>
        <translation>&amp;Spenden...</translation>
    </message>
    <message>
        <source>&amp;About YRL Vozar</source>
        <translation>Ü&amp;ber YRL Vozar</translation>
    </message>
</context>
<context>
    <name>ManagementView</name>
    <message>
        <source>Please wait while the game starts...</source>
        <translation>Bitte warten, das Spiel startet...</translation>
    </message>
    <message>
        <source>Waiting for the first status answer...</source>
        <translation>Warten auf die erste Statusantwort...</translation>
    </message>
    <message>
        <source>Waiting for the server to answer</source>
        <translation>Warten auf Antwort des Servers</translation>
    </message>
    <message>
        <source>None scheduled</source>
        <translation>Keine geplant</translation>
    </message>
    <message>
        <source>select a map...</source>
        <extracomment>The map selector&apos;s first entry, before a map is chosen.</extracomment>
        <translation>Karte auswählen...</translation>
    </message>
</context>
<context>
    <name>ManagementWindow</name>
    <message>
        <source>YRL Vozar - Server</source>
        <translation>YRL Vozar - Server</translation>
    </message>
    <message>
        <source>Map:</source>
        <translation>Karte:</translation>
    </message>
    <message>
        <source>Please wait while the game starts...</source>
        <translation>Bitte warten, das Spiel startet...</translation>
    </message>
    <message>
        <source>Players:</source>
        <translation>Spieler:</translation>
    </message>
    <message>
        <source>Next task:</source>
        <translation>Nächste Aufgabe:</translation>
    </message>
    <message>
        <source>None scheduled</source>
        <translation>Keine geplant</translation>
    </message>
    <message>
        <source>Players</source>
        <translation>Spieler</translation>
    </message>
    <message>
        <source>Player History</source>
        <translation>Spielerverlauf</translation>
    </message>
    <message>
        <source>Kick</source>
        <translation>Kicken</translation>
    </message>
    <message>
        <source>Ban</source>
        <translation>Sperren</translation>
    </message>
    <message>
        <source>Change Map</source>
        <translation>Karte wechseln</translation>
    </message>
    <message>
        <source>Bots:</source>
        <translation>Bots:</translation>
    </message>
    <message>
        <source>Set Bots</source>
        <translation>Bots setzen</translation>
    </message>
    <message>
        <source>Chat, or /command:</source>
        <translation>Chat oder /Befehl:</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Server message:</source>
        <translation>Servernachricht:</translation>
    </message>
    <message>
        <source>Quit Server</source>
        <translation>Server beenden</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
</context>
<context>
    <name>MapDiscovery</name>
    <message>
        <source>No unzip tool found: the maps inside add-on archives are not listed.</source>
        <translation>Kein Entpackprogramm gefunden: Die Karten in Zusatzarchiven werden nicht aufgeführt.</translation>
    </message>
    <message>
        <source>Could not list %1 add-on archive(s): %2</source>
        <extracomment>%1 is how many archives, %2 their file names.</extracomment>
        <translation>Zusatzarchive, die nicht gelesen werden konnten (%1): %2</translation>
    </message>
</context>
<context>
    <name>MapRotation</name>
    <message>
        <source>Available maps (%1)</source>
        <extracomment>A table header; %1 is how many maps.</extracomment>
        <translation>Verfügbare Karten (%1)</translation>
    </message>
    <message>
        <source>Maps in rotation (%1)</source>
        <extracomment>A table header; %1 is how many maps.</extracomment>
        <translation>Karten in der Rotation (%1)</translation>
    </message>
</context>
<context>
    <name>PlayerTableModel</name>
    <message>
        <source>Client</source>
        <extracomment>Column header: the player&apos;s client number on the server.</extracomment>
        <translation>Client</translation>
    </message>
    <message>
        <source>Ping</source>
        <extracomment>Column header: the player&apos;s network round trip in milliseconds.</extracomment>
        <translation>Ping</translation>
    </message>
    <message>
        <source>Score</source>
        <extracomment>Column header: the player&apos;s score.</extracomment>
        <translation>Punkte</translation>
    </message>
    <message>
        <source>Name</source>
        <extracomment>Column header: the player&apos;s name.</extracomment>
        <translation>Name</translation>
    </message>
    <message>
        <source>Address</source>
        <extracomment>Column header: the player&apos;s network address.</extracomment>
        <translation>Adresse</translation>
    </message>
</context>
<context>
    <name>PrefsPanel</name>
    <message>
        <source>Preferences</source>
        <translation>Programmeinstellungen</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Durchsuchen...</translation>
    </message>
    <message>
        <source>Forget cached map lists</source>
        <translation>Zwischengespeicherte Kartenlisten verwerfen</translation>
    </message>
    <message>
        <source>Check for a newer version at start</source>
        <translation>Beim Start nach einer neueren Version suchen</translation>
    </message>
    <message>
        <source>Desktop notifications</source>
        <translation>Desktop-Benachrichtigungen</translation>
    </message>
    <message>
        <source>When the server ends by itself</source>
        <translation>Wenn sich der Server von selbst beendet</translation>
    </message>
    <message>
        <source>When restarting a crashing server is given up (headless mode)</source>
        <translation>Wenn der Neustart eines abstürzenden Servers aufgegeben wird (Headless-Modus)</translation>
    </message>
    <message>
        <source>When a banned address is kicked</source>
        <translation>Wenn eine gesperrte Adresse gekickt wird</translation>
    </message>
    <message>
        <source>When the first player joins an empty server</source>
        <translation>Wenn der erste Spieler einen leeren Server betritt</translation>
    </message>
    <message>
        <source>When the schedule restarts or quits a server</source>
        <translation>Wenn der Zeitplan einen Server neu startet oder beendet</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>RconLink</name>
    <message>
        <source>The rcon password is empty. The server takes remote commands only with its password.</source>
        <translation>Das RCON-Passwort ist leer. Der Server nimmt Fernbefehle nur mit seinem Passwort an.</translation>
    </message>
    <message>
        <source>The rcon password holds a blank. Servers of this engine family take the command to begin after the first blank, so part of the password would run as a command. Give the server a password without blanks.</source>
        <translation>Das RCON-Passwort enthält ein Leerzeichen. Server dieser Engine-Familie lassen den Befehl nach dem ersten Leerzeichen beginnen, sodass ein Teil des Passworts als Befehl ausgeführt würde. Geben Sie dem Server ein Passwort ohne Leerzeichen.</translation>
    </message>
    <message>
        <source>The rcon password may hold only printable ASCII characters, and no &quot;.</source>
        <translation>Das RCON-Passwort darf nur druckbare ASCII-Zeichen enthalten und kein &quot;.</translation>
    </message>
    <message>
        <source>The host name %1 could not be resolved (%2).</source>
        <extracomment>%1 is the host name, %2 the resolver&apos;s reason.</extracomment>
        <translation>Der Hostname %1 konnte nicht aufgelöst werden (%2).</translation>
    </message>
    <message>
        <source>Cannot open a connection to %1: %2.</source>
        <extracomment>%1 is the server&apos;s host:port, %2 the system&apos;s reason.</extracomment>
        <translation>Keine Verbindung zu %1 möglich: %2.</translation>
    </message>
    <message>
        <source>%1 Check the spelling of the host.</source>
        <extracomment>%1 says that the host name could not be resolved, and why.</extracomment>
        <translation>%1 Prüfen Sie die Schreibweise des Hosts.</translation>
    </message>
    <message>
        <source>The server did not answer within a few seconds. Check the host and the port, and that the server runs and its port is open.</source>
        <translation>Der Server hat nicht innerhalb weniger Sekunden geantwortet. Prüfen Sie Host und Port und ob der Server läuft und sein Port offen ist.</translation>
    </message>
    <message>
        <source>The server answers, but not to its remote console. Check the rcon password; the server may also be ignoring commands that come too fast.</source>
        <translation>Der Server antwortet, aber nicht über seine Fernkonsole. Prüfen Sie das RCON-Passwort; der Server ignoriert möglicherweise auch Befehle, die zu schnell aufeinander folgen.</translation>
    </message>
    <message>
        <source>The server refused the rcon password (&quot;Bad rconpassword.&quot;).</source>
        <extracomment>&quot;Bad rconpassword.&quot; is the server&apos;s own answer: keep it as it is.</extracomment>
        <translation>Der Server hat das RCON-Passwort abgelehnt (&quot;Bad rconpassword.&quot;).</translation>
    </message>
    <message>
        <source>The server has no rcon password set, so it takes no remote commands.</source>
        <translation>Auf dem Server ist kein RCON-Passwort gesetzt, daher nimmt er keine Fernbefehle an.</translation>
    </message>
    <message>
        <source>Nothing listens on that port: the host refused it at once. Check the port, and that the server runs.</source>
        <translation>Auf diesem Port lauscht nichts: Der Host hat die Verbindung sofort abgewiesen. Prüfen Sie den Port und ob der Server läuft.</translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation>Abgebrochen.</translation>
    </message>
    <message>
        <source>No answer.</source>
        <translation>Keine Antwort.</translation>
    </message>
    <message>
        <source>Nothing listens on that port.</source>
        <translation>Auf diesem Port lauscht nichts.</translation>
    </message>
</context>
<context>
    <name>RecentDocumentsMenu</name>
    <message>
        <source>Clear Menu</source>
        <translation>Menü leeren</translation>
    </message>
</context>
<context>
    <name>RunConfigFile</name>
    <message>
        <source>The server configuration file could not be saved. (%1: %2)</source>
        <extracomment>%1 is the file&apos;s path, %2 the system&apos;s reason.</extracomment>
        <translation>Die Konfigurationsdatei des Servers konnte nicht gespeichert werden. (%1: %2)</translation>
    </message>
    <message>
        <source>no such port</source>
        <translation>kein gültiger Port</translation>
    </message>
    <message>
        <source>Another run in this game folder uses port %1 (its configuration file %2 is in use). Give this server a port of its own.</source>
        <extracomment>%1 is the port, %2 the configuration file&apos;s name below the game folder.</extracomment>
        <translation>Ein anderer Lauf in diesem Spielordner verwendet Port %1 (seine Konfigurationsdatei %2 ist in Gebrauch). Geben Sie diesem Server einen eigenen Port.</translation>
    </message>
    <message>
        <source>%1 in the game folder is a symbolic link, not a configuration file of this program. Remove it and launch again.</source>
        <translation>%1 im Spielordner ist ein symbolischer Link, keine Konfigurationsdatei dieses Programms. Entfernen Sie ihn und starten Sie erneut.</translation>
    </message>
    <message>
        <source>%1 in the game folder is not a regular file. Remove it and launch again.</source>
        <translation>%1 im Spielordner ist keine gewöhnliche Datei. Entfernen Sie sie und starten Sie erneut.</translation>
    </message>
    <message>
        <source>other programs keep changing it</source>
        <translation>andere Programme ändern sie fortwährend</translation>
    </message>
</context>
<context>
    <name>RunNotifications</name>
    <message>
        <source>A player</source>
        <translation>Ein Spieler</translation>
    </message>
    <message>
        <source>%1 joined the empty server.</source>
        <extracomment>%1 is the player&apos;s name, or &quot;A player&quot;.</extracomment>
        <translation>%1 hat den leeren Server betreten.</translation>
    </message>
    <message>
        <source>%1 and %2 more joined the empty server.</source>
        <extracomment>%1 is the first player&apos;s name, or &quot;A player&quot;; %2 how many more joined.</extracomment>
        <translation>%1 und %2 weitere haben den leeren Server betreten.</translation>
    </message>
    <message>
        <source>First player on %1</source>
        <extracomment>%1 names the server.</extracomment>
        <translation>%1: der erste Spieler ist da</translation>
    </message>
    <message>
        <source>%1 has ended</source>
        <extracomment>%1 names the server.</extracomment>
        <translation>%1 wurde beendet</translation>
    </message>
    <message>
        <source>%1 is not restarted</source>
        <extracomment>%1 names the server.</extracomment>
        <translation>%1 wird nicht neu gestartet</translation>
    </message>
    <message>
        <source>%1 restarts as scheduled</source>
        <extracomment>%1 names the server.</extracomment>
        <translation>%1 startet planmäßig neu</translation>
    </message>
    <message>
        <source>The schedule restarts the server (%1).</source>
        <extracomment>%1 describes the schedule&apos;s task.</extracomment>
        <translation>Der Zeitplan startet den Server neu (%1).</translation>
    </message>
    <message>
        <source>%1 quits as scheduled</source>
        <extracomment>%1 names the server.</extracomment>
        <translation>%1 wird planmäßig beendet</translation>
    </message>
    <message>
        <source>The schedule quits the server (%1).</source>
        <extracomment>%1 describes the schedule&apos;s task.</extracomment>
        <translation>Der Zeitplan beendet den Server (%1).</translation>
    </message>
    <message>
        <source>Banned player kicked from %1</source>
        <extracomment>%1 names the server.</extracomment>
        <translation>%1: Gesperrter Spieler gekickt</translation>
    </message>
    <message>
        <source>%1 was kicked: the address is banned.</source>
        <extracomment>%1 is the kicked player.</extracomment>
        <translation>%1 wurde gekickt: Die Adresse ist gesperrt.</translation>
    </message>
</context>
<context>
    <name>ScheduleRunner</name>
    <message>
        <source>ddd d MMM HH:mm</source>
        <extracomment>The date and time format of the next scheduled task (QDateTime format: day name, day, month name, time).</extracomment>
        <translation>ddd d. MMM HH:mm</translation>
    </message>
    <message>
        <source>%1 when the last player has left, at the latest %2</source>
        <extracomment>%1 is the next task of the schedule (&quot;restart the server&quot;), %2 the latest time it waits until.</extracomment>
        <translation>%1, sobald der letzte Spieler gegangen ist, spätestens am %2</translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <extracomment>%1 is the next task of the schedule (&quot;restart the server&quot;), %2 when it runs.</extracomment>
        <translation>%1 am %2</translation>
    </message>
</context>
<context>
    <name>ScheduleTableModel</name>
    <message>
        <source>This task cannot run: %1</source>
        <extracomment>%1: why the task cannot run.</extracomment>
        <translation>Diese Aufgabe kann nicht ausgeführt werden: %1</translation>
    </message>
    <message>
        <source>! cannot run</source>
        <extracomment>In the Next run column: the task cannot run as it stands.</extracomment>
        <translation>! nicht ausführbar</translation>
    </message>
    <message>
        <source>never</source>
        <extracomment>In the Next run column: the task has no next run.</extracomment>
        <translation>nie</translation>
    </message>
    <message>
        <source>On</source>
        <extracomment>Column header of the schedule: whether the task is switched on.</extracomment>
        <translation>Aktiv</translation>
    </message>
    <message>
        <source>When</source>
        <extracomment>Column header of the schedule: when the task runs.</extracomment>
        <translation>Wann</translation>
    </message>
    <message>
        <source>What</source>
        <extracomment>Column header of the schedule: what the task does.</extracomment>
        <translation>Was</translation>
    </message>
    <message>
        <source>Next run</source>
        <extracomment>Column header of the schedule: when the task runs next.</extracomment>
        <translation>Nächste Ausführung</translation>
    </message>
    <message>
        <source>Task %1 cannot run: %2</source>
        <extracomment>%1: the task&apos;s number in the list, %2: why it cannot run.</extracomment>
        <translation>Aufgabe %1 kann nicht ausgeführt werden: %2</translation>
    </message>
    <message>
        <source>ddd d MMM HH:mm</source>
        <extracomment>The format of a task&apos;s next run in the schedule&apos;s table (QDateTime format: &quot;Mon 21 Dec 05:00&quot;).</extracomment>
        <translation>ddd d. MMM HH:mm</translation>
    </message>
</context>
<context>
    <name>ScheduleTask</name>
    <message>
        <source>Mon</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>Tue</source>
        <translation>Di</translation>
    </message>
    <message>
        <source>Wed</source>
        <translation>Mi</translation>
    </message>
    <message>
        <source>Thu</source>
        <translation>Do</translation>
    </message>
    <message>
        <source>Fri</source>
        <translation>Fr</translation>
    </message>
    <message>
        <source>Sat</source>
        <translation>Sa</translation>
    </message>
    <message>
        <source>Sun</source>
        <translation>So</translation>
    </message>
    <message>
        <source>The time is no time of day: give it as HH:MM.</source>
        <translation>Die Uhrzeit ist ungültig: Geben Sie sie als HH:MM an.</translation>
    </message>
    <message>
        <source>Choose at least one weekday.</source>
        <translation>Wählen Sie mindestens einen Wochentag.</translation>
    </message>
    <message>
        <source>Every N hours takes N from 1 to 24.</source>
        <translation>Bei „Alle N Stunden“ muss N zwischen 1 und 24 liegen.</translation>
    </message>
    <message>
        <source>The text is longer than %1 characters.</source>
        <translation>Der Text ist länger als %1 Zeichen.</translation>
    </message>
    <message>
        <source>Name the map to change to.</source>
        <translation>Geben Sie die Karte an, zu der gewechselt werden soll.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a usable map name.</source>
        <translation>&quot;%1&quot; ist kein gültiger Kartenname.</translation>
    </message>
    <message>
        <source>Write the text to say.</source>
        <translation>Geben Sie den anzusagenden Text ein.</translation>
    </message>
    <message>
        <source>The text must be one line.</source>
        <translation>Der Text darf nur eine Zeile umfassen.</translation>
    </message>
    <message>
        <source>Write the console line.</source>
        <translation>Geben Sie die Konsolenzeile ein.</translation>
    </message>
    <message>
        <source>A console line is one line, without control characters.</source>
        <translation>Eine Konsolenzeile ist eine einzelne Zeile ohne Steuerzeichen.</translation>
    </message>
    <message>
        <source>Use a quit task to quit the server.</source>
        <translation>Verwenden Sie eine Beenden-Aufgabe, um den Server zu beenden.</translation>
    </message>
    <message>
        <source>daily at %1</source>
        <extracomment>%1 is a time of day (HH:mm).</extracomment>
        <translation>täglich um %1</translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <extracomment>%1 lists weekdays (&quot;Mon, Fri&quot;), %2 is a time of day (HH:mm).</extracomment>
        <translation>%1 um %2</translation>
    </message>
    <message>
        <source>no day</source>
        <translation>kein Tag</translation>
    </message>
    <message>
        <source>every %1 h from %2</source>
        <extracomment>%1 is a number of hours, %2 the time of day (HH:mm) of the first run each day.</extracomment>
        <translation>alle %1 h ab %2</translation>
    </message>
    <message>
        <source>restart the server</source>
        <translation>Server neu starten</translation>
    </message>
    <message>
        <source>quit the server</source>
        <translation>Server beenden</translation>
    </message>
    <message>
        <source>change the map to %1</source>
        <extracomment>%1 is a map name.</extracomment>
        <translation>Karte auf %1 wechseln</translation>
    </message>
    <message>
        <source>say: %1</source>
        <extracomment>%1 is the text the task says to the players.</extracomment>
        <translation>ansagen: %1</translation>
    </message>
    <message>
        <source>console: %1</source>
        <extracomment>%1 is the console line the task sends.</extracomment>
        <translation>Konsole: %1</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <extracomment>%1 says when a task runs, %2 what it does.</extracomment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1 (off)</source>
        <extracomment>A task of the schedule that is switched off; %1 describes the task.</extracomment>
        <translation>%1 (inaktiv)</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <extracomment>%1 is a line number, %2 what is wrong with that line.</extracomment>
        <translation>Zeile %1: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no lead time: write it as 5m, 1m or 10s, then the text.</source>
        <translation>&quot;%1&quot; ist keine Vorlaufzeit: Schreiben Sie sie als 5m, 1m oder 10s, dann den Text.</translation>
    </message>
    <message>
        <source>a lead time lies between 1s and 24h.</source>
        <translation>Eine Vorlaufzeit liegt zwischen 1s und 24h.</translation>
    </message>
    <message>
        <source>the text to say is missing after %1.</source>
        <extracomment>%1 is a lead time such as 5m.</extracomment>
        <translation>Nach %1 fehlt der anzusagende Text.</translation>
    </message>
    <message>
        <source>the text is longer than %1 characters.</source>
        <translation>Der Text ist länger als %1 Zeichen.</translation>
    </message>
    <message>
        <source>%1 is there already: one warning for each lead time.</source>
        <extracomment>%1 is a lead time such as 5m.</extracomment>
        <translation>%1 ist bereits vorhanden: Pro Vorlaufzeit gibt es nur eine Warnung.</translation>
    </message>
</context>
<context>
    <name>ScheduleTaskDialog</name>
    <message>
        <source>Scheduled Task</source>
        <translation>Geplante Aufgabe</translation>
    </message>
    <message>
        <source>Repeat:</source>
        <translation>Wiederholung:</translation>
    </message>
    <message>
        <source>Every:</source>
        <translation>Alle:</translation>
    </message>
    <message>
        <source> hours</source>
        <translation> Stunden</translation>
    </message>
    <message>
        <source>At:</source>
        <extracomment>Caption of the time a task runs.</extracomment>
        <translation>Um:</translation>
    </message>
    <message>
        <source>HH:mm</source>
        <translation>HH:mm</translation>
    </message>
    <message>
        <source>Days:</source>
        <translation>Tage:</translation>
    </message>
    <message>
        <source>Mon</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>Tue</source>
        <translation>Di</translation>
    </message>
    <message>
        <source>Wed</source>
        <translation>Mi</translation>
    </message>
    <message>
        <source>Thu</source>
        <translation>Do</translation>
    </message>
    <message>
        <source>Fri</source>
        <translation>Fr</translation>
    </message>
    <message>
        <source>Sat</source>
        <translation>Sa</translation>
    </message>
    <message>
        <source>Sun</source>
        <translation>So</translation>
    </message>
    <message>
        <source>Action:</source>
        <translation>Aktion:</translation>
    </message>
    <message>
        <source>A quit task is for a server that something else, such as its service, starts again. Over the remote console, restart tasks do not run: use a quit task there.</source>
        <translation>Eine Beenden-Aufgabe eignet sich für einen Server, den etwas anderes, etwa sein Dienst, wieder startet. Über die Fernkonsole werden Neustart-Aufgaben nicht ausgeführt: Verwenden Sie dort eine Beenden-Aufgabe.</translation>
    </message>
    <message>
        <source>Text:</source>
        <extracomment>Caption of the text a task says to the players.</extracomment>
        <translation>Text:</translation>
    </message>
    <message>
        <source>On (a task that is off is kept, but does not run)</source>
        <translation>Aktiv (eine inaktive Aufgabe bleibt erhalten, wird aber nicht ausgeführt)</translation>
    </message>
    <message>
        <source>Daily</source>
        <extracomment>How often a scheduled task repeats.</extracomment>
        <translation>Täglich</translation>
    </message>
    <message>
        <source>On weekdays</source>
        <extracomment>How often a scheduled task repeats: on the weekdays ticked below.</extracomment>
        <translation>An Wochentagen</translation>
    </message>
    <message>
        <source>Every N hours</source>
        <translation>Alle N Stunden</translation>
    </message>
    <message>
        <source>Restart the server</source>
        <translation>Server neu starten</translation>
    </message>
    <message>
        <source>Quit the server</source>
        <translation>Server beenden</translation>
    </message>
    <message>
        <source>Change the map</source>
        <translation>Karte wechseln</translation>
    </message>
    <message>
        <source>Say</source>
        <extracomment>A scheduled task&apos;s action: a text said to the players on the server.</extracomment>
        <translation>Ansagen</translation>
    </message>
    <message>
        <source>Console line</source>
        <extracomment>A scheduled task&apos;s action: a line sent to the server&apos;s console.</extracomment>
        <translation>Konsolenzeile</translation>
    </message>
    <message>
        <source>From:</source>
        <extracomment>Caption of the time of a task repeated every N hours: the first time of the day.</extracomment>
        <translation>Ab:</translation>
    </message>
    <message>
        <source>then every %1 h until midnight, afresh each day</source>
        <extracomment>Follows the first time of the day of a task repeated every %1 hours.</extracomment>
        <translation>dann alle %1 h bis Mitternacht, jeden Tag von Neuem</translation>
    </message>
    <message>
        <source>Map:</source>
        <translation>Karte:</translation>
    </message>
    <message>
        <source>Line:</source>
        <extracomment>Caption of the console line a task sends to the server.</extracomment>
        <translation>Zeile:</translation>
    </message>
    <message>
        <source>Welcome to the server</source>
        <extracomment>An example of a text said to the players, shown in the empty field.</extracomment>
        <translation>Willkommen auf dem Server</translation>
    </message>
</context>
<context>
    <name>ServerRun</name>
    <message>
        <source>The server is not running.</source>
        <translation>Der Server läuft nicht.</translation>
    </message>
    <message>
        <source>The server does not answer.</source>
        <translation>Der Server antwortet nicht.</translation>
    </message>
    <message>
        <source>The server is running.</source>
        <translation>Der Server läuft.</translation>
    </message>
    <message>
        <source>AUTOKICKED: %1</source>
        <extracomment>%1 is the name of the player auto-kick has kicked.</extracomment>
        <translation>AUTO-GEKICKT: %1</translation>
    </message>
    <message>
        <source>A message was sent by the admin.</source>
        <translation>Der Admin hat eine Nachricht gesendet.</translation>
    </message>
    <message>
        <source>Please wait, server is going down...</source>
        <translation>Bitte warten, der Server wird beendet...</translation>
    </message>
    <message>
        <source>The server restarts as scheduled...</source>
        <translation>Der Server startet planmäßig neu...</translation>
    </message>
    <message>
        <source>The server quits as scheduled...</source>
        <translation>Der Server wird planmäßig beendet...</translation>
    </message>
</context>
<context>
    <name>ServerSettings</name>
    <message>
        <source>Free-For-All</source>
        <extracomment>A game type.</extracomment>
        <translation>Jeder gegen jeden</translation>
    </message>
    <message>
        <source>Team Match</source>
        <extracomment>A game type.</extracomment>
        <translation>Team-Match</translation>
    </message>
    <message>
        <source>Round-Based Match</source>
        <extracomment>A game type.</extracomment>
        <translation>Rundenbasiertes Match</translation>
    </message>
    <message>
        <source>Objective Match</source>
        <extracomment>A game type.</extracomment>
        <translation>Missionsziel-Match</translation>
    </message>
</context>
<context>
    <name>ServerTableModel</name>
    <message>
        <source>asking...</source>
        <extracomment>A server&apos;s state in the Servers window: no answer to the status question yet.</extracomment>
        <translation>wird abgefragt...</translation>
    </message>
    <message>
        <source>connecting...</source>
        <translation>verbindet...</translation>
    </message>
    <message>
        <source>starting...</source>
        <translation>startet...</translation>
    </message>
    <message>
        <source>running here</source>
        <extracomment>A server&apos;s state in the Servers window: the server this program runs on this computer.</extracomment>
        <translation>läuft hier</translation>
    </message>
    <message>
        <source>administered</source>
        <extracomment>A server&apos;s state in the Servers window: a remote-console session with it is open.</extracomment>
        <translation>verwaltet</translation>
    </message>
    <message>
        <source>watched</source>
        <extracomment>A server&apos;s state in the Servers window: only its public status is asked for.</extracomment>
        <translation>beobachtet</translation>
    </message>
    <message>
        <source>not answering</source>
        <translation>antwortet nicht</translation>
    </message>
    <message>
        <source>unreachable</source>
        <extracomment>A server&apos;s state in the Servers window: its host name does not resolve.</extracomment>
        <translation>nicht erreichbar</translation>
    </message>
    <message>
        <source>never</source>
        <extracomment>In the Last answer column: the server has not answered yet.</extracomment>
        <translation>nie</translation>
    </message>
    <message>
        <source>%1 s ago</source>
        <extracomment>When the server last answered: %1 seconds ago.</extracomment>
        <translation>vor %1 s</translation>
    </message>
    <message>
        <source>%1 min ago</source>
        <translation>vor %1 min</translation>
    </message>
    <message>
        <source>%1 h ago</source>
        <translation>vor %1 h</translation>
    </message>
    <message>
        <source>%1, %2 ms</source>
        <extracomment>%1: when the server last answered (&quot;12 s ago&quot;), %2: the answer&apos;s round trip in milliseconds.</extracomment>
        <translation>%1, %2 ms</translation>
    </message>
    <message>
        <source>%1 + %2 bot</source>
        <extracomment>In the Players column: %1 human players and %2 (one) bot.</extracomment>
        <translation>%1 + %2 Bot</translation>
    </message>
    <message>
        <source>%1 + %2 bots</source>
        <extracomment>In the Players column: %1 human players and %2 bots.</extracomment>
        <translation>%1 + %2 Bots</translation>
    </message>
    <message>
        <source>No history of the last 24 hours.</source>
        <translation>Kein Verlauf aus den letzten 24 Stunden.</translation>
    </message>
    <message>
        <source>Most players in one hour of the last 24: %1</source>
        <translation>Höchste Spielerzahl in einer der letzten 24 Stunden: %1</translation>
    </message>
    <message>
        <source>Name</source>
        <extracomment>Column header of the Servers window: the server&apos;s name.</extracomment>
        <translation>Name</translation>
    </message>
    <message>
        <source>Address</source>
        <extracomment>Column header of the Servers window: the server&apos;s host:port.</extracomment>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Map</source>
        <extracomment>Column header of the Servers window: the map the server plays.</extracomment>
        <translation>Karte</translation>
    </message>
    <message>
        <source>Players</source>
        <translation>Spieler</translation>
    </message>
    <message>
        <source>State</source>
        <extracomment>Column header of the Servers window: what the program knows of the server (watched, administered, ...).</extracomment>
        <translation>Status</translation>
    </message>
    <message>
        <source>Last answer</source>
        <extracomment>Column header of the Servers window: when the server last answered.</extracomment>
        <translation>Letzte Antwort</translation>
    </message>
    <message>
        <source>Last 24 hours</source>
        <extracomment>Column header of the Servers window: a small curve of the players over the last 24 hours.</extracomment>
        <translation>Letzte 24 Std.</translation>
    </message>
</context>
<context>
    <name>ServersController</name>
    <message>
        <source>This program&apos;s server</source>
        <translation>Server dieses Programms</translation>
    </message>
    <message>
        <source>Give the host as a name or an address, without blanks.</source>
        <translation>Geben Sie den Host als Namen oder Adresse ohne Leerzeichen an.</translation>
    </message>
    <message>
        <source>%1 is in the list already.</source>
        <extracomment>%1: the server&apos;s host:port.</extracomment>
        <translation>%1 ist bereits in der Liste.</translation>
    </message>
    <message>
        <source>Cannot add the server</source>
        <translation>Server kann nicht hinzugefügt werden</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The password of %1 was not kept: %2</source>
        <extracomment>%1: the server&apos;s host:port, %2: why the secret store did not keep it.</extracomment>
        <translation>Das Passwort für %1 wurde nicht gespeichert: %2</translation>
    </message>
    <message>
        <source>Added: %1.</source>
        <extracomment>%1: the servers added to the list, by host:port.</extracomment>
        <translation>Hinzugefügt: %1.</translation>
    </message>
    <message>
        <source>In the list already: %1.</source>
        <extracomment>%1: the names of the services already in the list.</extracomment>
        <translation>Bereits in der Liste: %1.</translation>
    </message>
    <message>
        <source>Not readable here: %1. A service&apos;s document is readable to root and the group yrlmoh only; add such a server with Add..., by its port on 127.0.0.1.</source>
        <extracomment>%1: the names of the services whose documents cannot be read. &quot;Add...&quot; is the window&apos;s action.</extracomment>
        <translation>Hier nicht lesbar: %1. Das Dokument eines Dienstes ist nur für root und die Gruppe yrlmoh lesbar; fügen Sie einen solchen Server mit „Hinzufügen...“ über seinen Port auf 127.0.0.1 hinzu.</translation>
    </message>
    <message>
        <source>The services&apos; folder %1 is readable to root and the group yrlmoh only; add their servers with Add..., by their ports on 127.0.0.1.</source>
        <extracomment>%1: the folder the services&apos; documents are looked for in.</extracomment>
        <translation>Der Ordner der Dienste %1 ist nur für root und die Gruppe yrlmoh lesbar; fügen Sie ihre Server mit „Hinzufügen...“ über ihre Ports auf 127.0.0.1 hinzu.</translation>
    </message>
    <message>
        <source>No service of this host was found in %1.</source>
        <extracomment>%1: the folder the services&apos; documents are looked for in.</extracomment>
        <translation>In %1 wurde kein Dienst dieses Hosts gefunden.</translation>
    </message>
    <message>
        <source>Local services</source>
        <translation>Lokale Dienste</translation>
    </message>
    <message>
        <source>Remove from the list?</source>
        <translation>Aus der Liste entfernen?</translation>
    </message>
    <message>
        <source>%1 will no longer be watched; a session with it ends. The servers keep running, and their player history is kept.</source>
        <extracomment>%1: the names of the servers to remove.</extracomment>
        <translation>Die Beobachtung von %1 endet; eine offene Sitzung wird beendet. Die Server laufen weiter, und ihr Spielerverlauf bleibt erhalten.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>The password of %1 stays in the secret store: %2</source>
        <extracomment>%1: the server&apos;s host:port, %2: why the secret store did not remove it.</extracomment>
        <translation>Das Passwort für %1 bleibt im Passwortspeicher: %2</translation>
    </message>
    <message>
        <source>Already administered</source>
        <translation>Bereits verwaltet</translation>
    </message>
    <message>
        <source>%1 is administered by the open document&apos;s session.</source>
        <extracomment>%1: the server&apos;s host:port.</extracomment>
        <translation>%1 wird bereits von der Sitzung des geöffneten Dokuments verwaltet.</translation>
    </message>
    <message>
        <source>No password is kept for this server.</source>
        <translation>Für diesen Server ist kein Passwort gespeichert.</translation>
    </message>
    <message>
        <source>The secret store has no password for this server.</source>
        <translation>Der Passwortspeicher enthält kein Passwort für diesen Server.</translation>
    </message>
    <message>
        <source>Connect to %1</source>
        <extracomment>%1: the server&apos;s name.</extracomment>
        <translation>Mit %1 verbinden</translation>
    </message>
    <message>
        <source>%1
Rcon password of %2:</source>
        <extracomment>%1: why the password is asked for, %2: the server&apos;s host:port.</extracomment>
        <translation>%1
RCON-Passwort für %2:</translation>
    </message>
    <message>
        <source>Cannot connect to the server</source>
        <translation>Verbindung zum Server nicht möglich</translation>
    </message>
    <message>
        <source>No session to send it through</source>
        <translation>Keine Sitzung zum Senden</translation>
    </message>
    <message>
        <source>A message needs the remote console: connect to the servers first.</source>
        <translation>Eine Nachricht braucht die Fernkonsole: Verbinden Sie sich zuerst mit den Servern.</translation>
    </message>
    <message>
        <source>Message to %1 servers</source>
        <extracomment>%1: the number of servers the message goes to.</extracomment>
        <translation>Nachricht an %1 Server</translation>
    </message>
    <message>
        <source>Message:</source>
        <translation>Nachricht:</translation>
    </message>
    <message>
        <source>Not sent to %1: only watched, without a session.</source>
        <extracomment>%1: the names of the servers the message did not go to.</extracomment>
        <translation>Nicht an %1 gesendet: nur beobachtet, ohne Sitzung.</translation>
    </message>
    <message>
        <source>Save the settings document to keep this run&apos;s player history with it.</source>
        <translation>Speichern Sie das Einstellungsdokument, damit der Spielerverlauf dieses Laufs bei ihm erhalten bleibt.</translation>
    </message>
    <message>
        <source>Player History — %1</source>
        <extracomment>Window title; %1: the server&apos;s name.</extracomment>
        <translation>Spielerverlauf — %1</translation>
    </message>
</context>
<context>
    <name>ServersWindow</name>
    <message>
        <source>Servers</source>
        <translation>Serverliste</translation>
    </message>
    <message>
        <source>Add...</source>
        <translation>Hinzufügen...</translation>
    </message>
    <message>
        <source>Add a server to watch or administer</source>
        <translation>Einen Server zum Beobachten oder Verwalten hinzufügen</translation>
    </message>
    <message>
        <source>Ctrl+N</source>
        <translation>Ctrl+N</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Remove the selected servers from the list; they keep running</source>
        <translation>Die ausgewählten Server aus der Liste entfernen; sie laufen weiter</translation>
    </message>
    <message>
        <source>Del</source>
        <translation>Del</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Administer the selected servers over their remote console</source>
        <translation>Die ausgewählten Server über ihre Fernkonsole verwalten</translation>
    </message>
    <message>
        <source>Ctrl+K</source>
        <translation>Ctrl+K</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>End the sessions of the selected servers; they keep running</source>
        <translation>Die Sitzungen mit den ausgewählten Servern beenden; die Server laufen weiter</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Show the management window of each selected server</source>
        <translation>Das Verwaltungsfenster jedes ausgewählten Servers anzeigen</translation>
    </message>
    <message>
        <source>Return</source>
        <translation>Return</translation>
    </message>
    <message>
        <source>Message...</source>
        <translation>Nachricht...</translation>
    </message>
    <message>
        <source>Say one message on every selected server</source>
        <translation>Eine Nachricht auf allen ausgewählten Servern ansagen</translation>
    </message>
    <message>
        <source>Ctrl+M</source>
        <translation>Ctrl+M</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Show the player history of each selected server</source>
        <translation>Den Spielerverlauf jedes ausgewählten Servers anzeigen</translation>
    </message>
    <message>
        <source>Ctrl+H</source>
        <translation>Ctrl+H</translation>
    </message>
    <message>
        <source>Add Local Services</source>
        <translation>Lokale Dienste hinzufügen</translation>
    </message>
    <message>
        <source>Add the servers this host runs as yrlmoh services</source>
        <translation>Die Server hinzufügen, die dieser Host als yrlmoh-Dienste ausführt</translation>
    </message>
</context>
<context>
    <name>StatusPoll</name>
    <message>
        <source>%1 player(s) and %2 bot(s)</source>
        <extracomment>%1 counts everyone on the server, bots included; %2 the bots among them.</extracomment>
        <translation>%1 Spieler und %2 Bot(s)</translation>
    </message>
</context>
<context>
    <name>StatusWatch</name>
    <message>
        <source>The host name %1 could not be resolved (%2).</source>
        <extracomment>%1 is the host name, %2 the resolver&apos;s reason.</extracomment>
        <translation>Der Hostname %1 konnte nicht aufgelöst werden (%2).</translation>
    </message>
</context>
<context>
    <name>UdpPort</name>
    <message>
        <source>UDP port %1 is in use by another program. A server of an earlier run may still be running; end it first.</source>
        <extracomment>%1 is the UDP port.</extracomment>
        <translation>UDP-Port %1 wird von einem anderen Programm belegt. Vielleicht läuft noch ein Server eines früheren Laufs; beenden Sie ihn zuerst.</translation>
    </message>
    <message>
        <source>UDP port %1 is in use by process %2 (%3). A server of an earlier run may still be running; end it first.</source>
        <extracomment>%1 is the UDP port, %2 a process id, %3 the process&apos;s name.</extracomment>
        <translation>UDP-Port %1 wird von Prozess %2 (%3) belegt. Vielleicht läuft noch ein Server eines früheren Laufs; beenden Sie ihn zuerst.</translation>
    </message>
    <message>
        <source>unknown name</source>
        <translation>Name unbekannt</translation>
    </message>
</context>
<context>
    <name>UpdateCheck</name>
    <message>
        <source>Could not check for updates</source>
        <translation>Update-Prüfung fehlgeschlagen</translation>
    </message>
    <message>
        <source>The software server is not responding.</source>
        <translation>Der Update-Server antwortet nicht.</translation>
    </message>
    <message>
        <source>I&apos;ll try later</source>
        <translation>Später versuchen</translation>
    </message>
    <message>
        <source>No updates found</source>
        <translation>Keine Updates gefunden</translation>
    </message>
    <message>
        <source>You already have the latest version (%1) of %2.</source>
        <extracomment>%1 is the version number, %2 the program&apos;s name.</extracomment>
        <translation>Sie haben bereits die neueste Version (%1) von %2.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Software update found</source>
        <translation>Software-Update gefunden</translation>
    </message>
    <message>
        <source>Would you like to download version %1?</source>
        <translation>Möchten Sie Version %1 herunterladen?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
</context>
<context>
    <name>yrl::PasswordStore</name>
    <message>
        <source>it is still there</source>
        <translation>es ist weiterhin vorhanden</translation>
    </message>
    <message>
        <source>No secret store is running on this desktop (%1): the password is asked for each time.</source>
        <translation>Auf diesem Desktop läuft kein Passwortspeicher (%1): Das Passwort wird jedes Mal abgefragt.</translation>
    </message>
    <message>
        <source>there is no session bus</source>
        <translation>es gibt keinen Session-Bus</translation>
    </message>
    <message>
        <source>The desktop&apos;s secret store cannot be reached, because libsecret is missing (install the Debian package libsecret-1-0): the password is asked for each time.</source>
        <translation>Der Passwortspeicher des Desktops ist nicht erreichbar, weil libsecret fehlt (installieren Sie das Debian-Paket libsecret-1-0): Das Passwort wird jedes Mal abgefragt.</translation>
    </message>
    <message>
        <source>nothing such as GNOME Keyring or KWallet offers the Secret Service on the session bus</source>
        <translation>kein Dienst wie GNOME Keyring oder KWallet bietet den Secret Service auf dem Session-Bus an</translation>
    </message>
    <message>
        <source>The secret store is locked or refused access (its prompt was dismissed or could not be shown), so %1.</source>
        <translation>Der Passwortspeicher ist gesperrt oder hat den Zugriff verweigert (seine Abfrage wurde abgebrochen oder konnte nicht angezeigt werden), sodass %1.</translation>
    </message>
    <message>
        <source>the saved remote-console password of %1 could not be read</source>
        <translation>das gespeicherte RCON-Passwort für %1 nicht gelesen werden konnte</translation>
    </message>
    <message>
        <source>the remote-console password of %1 was not saved</source>
        <translation>das RCON-Passwort für %1 nicht gespeichert wurde</translation>
    </message>
    <message>
        <source>the saved remote-console password of %1 was not removed</source>
        <translation>das gespeicherte RCON-Passwort für %1 nicht entfernt wurde</translation>
    </message>
    <message>
        <source>it gave no reason</source>
        <translation>kein Grund angegeben</translation>
    </message>
    <message>
        <source>The secret store could not read the remote-console password of %1: %2.</source>
        <translation>Der Passwortspeicher konnte das RCON-Passwort für %1 nicht lesen: %2.</translation>
    </message>
    <message>
        <source>The secret store could not save the remote-console password of %1: %2.</source>
        <translation>Der Passwortspeicher konnte das RCON-Passwort für %1 nicht speichern: %2.</translation>
    </message>
    <message>
        <source>The secret store could not remove the remote-console password of %1: %2.</source>
        <translation>Der Passwortspeicher konnte das RCON-Passwort für %1 nicht entfernen: %2.</translation>
    </message>
</context>
<context>
    <name>yrl::Session</name>
    <message>
        <source>Kicked: %1</source>
        <extracomment>%1 is the kicked player&apos;s name.</extracomment>
        <translation>Gekickt: %1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>BANNED: %1</source>
        <extracomment>%1 is the banned player&apos;s name.</extracomment>
        <translation>GESPERRT: %1</translation>
    </message>
    <message>
        <source>Changing the current map...</source>
        <translation>Aktuelle Karte wird gewechselt...</translation>
    </message>
    <message>
        <source>Changed the amount of bots...</source>
        <translation>Anzahl der Bots geändert...</translation>
    </message>
    <message>
        <source>There are players connected</source>
        <translation>Es sind Spieler verbunden</translation>
    </message>
    <message>
        <source>Are you sure you want to kill the server?</source>
        <translation>Möchten Sie den Server wirklich beenden?</translation>
    </message>
</context>
<context>
    <name>yrl::Supervisor</name>
    <message>
        <source>Connecting to the server...</source>
        <translation>Verbindung zum Server wird hergestellt...</translation>
    </message>
    <message>
        <source>Launching the server...</source>
        <translation>Server wird gestartet...</translation>
    </message>
    <message>
        <source>Connected to %1.</source>
        <extracomment>%1 is the server&apos;s host:port.</extracomment>
        <translation>Verbunden mit %1.</translation>
    </message>
    <message>
        <source>The server is running.</source>
        <translation>Der Server läuft.</translation>
    </message>
    <message>
        <source>[Waiting to send first message.]</source>
        <translation>[Warten, bis die erste Nachricht gesendet wird.]</translation>
    </message>
    <message>
        <source>Not connected.</source>
        <translation>Nicht verbunden.</translation>
    </message>
    <message>
        <source>The server is not running.</source>
        <translation>Der Server läuft nicht.</translation>
    </message>
</context>
</TS>
