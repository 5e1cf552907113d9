#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <utility>

class QByteArray;

namespace admin {

// The online-support service: an HTTP form post, and the statements its answers carry.

using FormFields = QList<std::pair<QString, QString>>;

// The outcome of one post: the answer text (trimmed), or why there is none.
struct PostResult {
    bool ok = false;
    QString text;
    QString error; // Chinese, naming the host, the time-out or the HTTP status
};

// Posts the fields as application/x-www-form-urlencoded (cookies kept for the session, the
// browser's Accept header, no proxy) and waits at most timeoutMs without taking user input.
PostResult PostRequest(const QString& address, const FormFields& fields, int timeoutMs);

// The answer's text: by the charset the reply names, else UTF-8 when the bytes are valid UTF-8,
// else GBK.
QString DecodeAnswer(const QByteArray& body, const QByteArray& contentType);

// The statements of an answer: cut at ";" outside quoted literals; the piece after the last ";"
// is not a statement.
QStringList SplitAnswer(const QString& answer);

// What an answer may do. The catalogue may add entries of the dictionary kind JX_PRNHELP; a
// layout may insert wq_prn_dict rows, and delete or update the rows of one layout (its "where"
// is equalities joined by "and", one of them fixing name to a literal).
enum class RemoteJob { Catalogue, Layout };

// A statement of the service rebuilt with every value bound; nullopt when it is none of the
// job's forms.
struct BoundStatement {
    QString sql;
    QVariantMap params;
};
std::optional<BoundStatement> AcceptRemoteStatement(const QString& statement, RemoteJob job);

// What running an answer did.
struct RemoteRunReport {
    int run = 0;
    int refused = 0;
    int failed = 0;
    QStringList refusedStatements;
    QString error; // the database's text of a failure
    bool complete() const { return refused == 0 && failed == 0; }
};

// Catalogue statements run one by one: a refused or failing one is counted and the next runs.
// A layout's statements run in one transaction, and only when every one is accepted: a failure
// leaves the layout as it was.
RemoteRunReport RunRemoteAnswer(const QString& answer, RemoteJob job);

} // namespace admin
