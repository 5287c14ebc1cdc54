#pragma once

// The stand-in server's switches (STANDIN_ROSTER, STANDIN_RECORD, ...) as environment variables of
// this process, which a server started from here inherits; removed again however the test ends.

#include <QByteArray>
#include <QList>
#include <QtGlobal>

struct StandinSwitches {
    QList<QByteArray> names;
    void set(const char *name, const QByteArray &value)
    {
        qputenv(name, value);
        names << name;
    }
    ~StandinSwitches()
    {
        for (const QByteArray &name : std::as_const(names))
            qunsetenv(name.constData());
    }
};
