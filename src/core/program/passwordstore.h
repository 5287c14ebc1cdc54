#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace QKeychain {
class Job;
}

namespace yrl {

struct PasswordLookup {
    enum Outcome {
        Found,
        NotStored,
        NoSecretStore,
        Failed
    };
    Outcome outcome = Failed;
    QString password; // when Found
    QString problem;  // one sentence for the administrator when NoSecretStore/Failed (never containing the password)
};

// Remote-console passwords kept in the desktop's secret store, one per server ("host:port"), under the
// service "yrlmoh": the Secret Service (GNOME Keyring, KeePassXC, ...) through libsecret, or KWallet,
// as QtKeychain picks. Never a file of ours: without a secret store nothing is kept, and the problem
// says why.
class PasswordStore : public QObject
{
    Q_OBJECT
public:
    explicit PasswordStore(QObject *parent = nullptr);

    // Each call answers later, on this object's thread, exactly once (never inside the call); an answer
    // due after the store is gone is dropped. The call itself still completes.
    void read(const QString &server, std::function<void(const PasswordLookup &)> done);
    // Empty problem: kept. An empty password removes the one kept.
    void write(const QString &server, const QString &password, std::function<void(const QString &problem)> done);
    // Removing one not stored is no problem.
    void remove(const QString &server, std::function<void(const QString &problem)> done);

private:
    enum class Step {
        Read,
        Write,
        Remove
    };
    enum class Leftover {
        None,
        Kept,
        Locked
    };
    using Answer = std::function<void(const PasswordLookup &)>;

    void start(QKeychain::Job *job, Step step, const QString &server, Answer answer);
    void finished(QKeychain::Job *job, Step step, const QString &server, Answer answer);
    void findLeftover(const QString &server, std::function<void(Leftover)> found);
    void explainFailure(Step step, const QString &server, const QString &detail, Answer answer);
    void deliver(Answer answer, const PasswordLookup &lookup);

    static QString lockedProblem(Step step, const QString &server);
    static QString failedProblem(Step step, const QString &server, const QString &detail);
};

} // namespace yrl
