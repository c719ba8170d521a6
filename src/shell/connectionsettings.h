#pragma once

#include <QMap>
#include <QString>

namespace quillon {

// The connection fields of the settings windows (TFDataLink, dovan's TF_dovan). The
// standalone edition reads an empty server as the embedded database and "host[:port]" as a
// PostgreSQL server with user and password; the remote edition needs server, data source and
// port. Server, user, data source and port are trimmed; the password is used as typed, so
// that what is tested is what is saved and read back at the next start.
struct ConnectionFields {
    bool remote = false;
    QString server;
    QString user;  // the data source in the remote edition
    QString password;
    QString port;  // remote edition only

    enum Field { None = -1, Server, User, Password, Port };
    struct Problem {
        QString message;  // empty: the fields can be tested and saved
        Field field = None;
    };
    Problem check() const;
    // The Connect.ini keys of this edition (PassWord in clear; the writer scrambles it).
    QMap<QString, QString> keys() const;
    // Opens a private connection with exactly these settings (never the data module's);
    // the empty text on success, else the cause. `dataDir` holds the embedded register.
    QString test(const QString& dataDir) const { return testOutcome(dataDir).failure; }

    struct TestOutcome {
        QString failure;      // empty: connected
        QString fingerprint;  // the data server's certificate, once connected to one
        // A data server that shows another certificate than the one pinned for it: the key it
        // is pinned under in `knownServers`, and both fingerprints.
        QString pinKey, knownServers, pinned, offered;
        bool certificateChanged() const { return !offered.isEmpty(); }
    };
    TestOutcome testOutcome(const QString& dataDir) const;
};

}  // namespace quillon
