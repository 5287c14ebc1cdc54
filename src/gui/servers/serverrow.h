#pragma once

#include <QList>
#include <QString>

// One row of the Servers window, as data: what the last look at the server found and how it is
// looked after. The window shows it and decides nothing.
struct ServerRow {
    enum class Kind {
        Here,         // the open document's run (or its remote session)
        Watched,      // public status only
        Administered, // a remote-console session of the Servers window
    };
    enum class State {
        Asking,       // no answer yet
        Connecting,   // the first contact of a session is under way
        Starting,     // this program's server is being launched
        RunningHere,  // the server this program runs
        Administered, // a session is open and the server answers
        Watched,      // the public status answers
        NotAnswering, // it answered before, or the address is known, but nothing comes back now
        Unreachable,  // the host name does not resolve
    };

    QString key; // the server's "host:port"; the run of this program has a key of its own
    Kind kind = Kind::Watched;
    State state = State::Asking;
    QString name;
    QString address;
    QString map;
    int humans = -1; // -1: not known yet
    int bots = 0;
    int maxPlayers = 0;
    qint64 lastAnswerMs = 0; // wall clock of the last answer; 0 for none
    qint64 roundTripMs = -1;
    QString problem; // why it does not answer, in a sentence; shown as the state's tooltip
    // The most humans of each of the last 24 hours, oldest first; -1 where nothing is known.
    QList<int> curve;
    qint64 curveHour = 0; // the hour of the curve's last figure, in hours since the epoch

    // Takes `humans` into the curve's figure of the hour of `nowMs`; the curve moves on with the hours.
    void addToCurve(int humans, qint64 nowMs);

    static QString stateText(State state);
};
