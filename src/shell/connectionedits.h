#pragma once

#include "shell/connectionsettings.h"

class QLineEdit;
class QWidget;

namespace quillon {

// The four connection fields of the settings windows (TFDataLink, dovan's TF_dovan): server,
// user or data source, the masked password and the port, with Ctrl+S, Ctrl+U and Ctrl+P
// putting the cursor into the first three.
class ConnectionEdits {
public:
    explicit ConnectionEdits(QWidget* window);  // makes Edit1 to Edit4

    ConnectionFields fields(bool remote) const;
    // Tells the user what is wrong with the fields and puts the cursor into that field; false
    // when they can be tested and saved.
    bool refused(bool remote) const;

    QLineEdit* Edit1;  // server
    QLineEdit* Edit2;  // user, or the data source in the remote edition
    QLineEdit* Edit3;  // password
    QLineEdit* Edit4;  // port
};

class Ui;

// Tests the fields as both settings windows do. A data server whose certificate changed is shown
// with both fingerprints and the question whether to trust the new one ("取消" by default);
// trusting pins it and tests again, "取消" keeps the old pin and connects nowhere.
ConnectionFields::TestOutcome testTrusting(const ConnectionFields& fields, const QString& dataDir,
                                           Ui& ui);
// A test's message with the data server's fingerprint in its details (a database server has
// none).
QString withFingerprint(const QString& message, const ConnectionFields::TestOutcome& outcome);

}  // namespace quillon
