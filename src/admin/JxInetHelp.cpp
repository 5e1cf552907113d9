/*
 * Posts a form to a web service, decodes the answer and runs the SQL it carries, though never in
 * the wording it came in. PostRequest returns the text; RunRemoteAnswer cuts it with SplitAnswer
 * and hands the pieces to AcceptRemoteStatement, which tokenises them, checks them against a few
 * fixed forms and builds new SQL with bound values. The pieces are all judged before the first one
 * runs, because a layout must run whole or not at all. The network manager and the column lists
 * are kept in function statics and last as long as the process.
 */
#include "admin/JxInetHelp.h"
#include "ui/GuardedConnect.h"

#include "core/Dialect.h"
#include "core/WQdata.h"
#include "db/DbError.h"
#include "db/Transaction.h"
#include "ui/WaitCursor.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QTimer>
#include <QUrlQuery>
#include <memory>

namespace admin {

namespace {

// One session's cookies, kept as the service may rely on them from one request to the next.
QNetworkAccessManager& Network() {
    // The manager is built on the first call and never deleted, so no destructor of it runs at
    // program exit, when the Qt application object may already be gone.
    static QNetworkAccessManager* manager = [] {
        auto* m = new QNetworkAccessManager;
        m->setCookieJar(new QNetworkCookieJar(m));
        m->setProxy(QNetworkProxy::NoProxy);
        return m;
    }();
    return *manager;
}

// --- a small reader of the statements the service sends ---

struct Token {
    // End is both the default and the mark after the last token. Null is a kind of its own, so the
    // word null can be read as a value but not as a column name.
    enum Kind { Word, Text, Number, Null, Symbol, End } kind = End;
    QString text;
};

// Splits a statement into words, quoted texts, numbers and the symbols ( ) , = . Anything else
// (comments, operators, other quotes) makes the statement unreadable: nullopt.
std::optional<QList<Token>> Tokens(const QString& s) {
    // One pass from left to right. For example, name='a''b' gives Word name, Symbol =, Text a'b
    // and End.
    QList<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'') {
            QString text;
            qsizetype j = i + 1;
            for (;;) {
                // A literal that is still open at the end of the text refuses the whole statement.
                if (j >= n)
                    return std::nullopt;
                if (s.at(j) == u'\'') {
                    // Two quotes in a row stand for one quote inside the literal, so j moves past
                    // both; a single one ends the literal.
                    if (j + 1 < n && s.at(j + 1) == u'\'') {
                        text += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += s.at(j++);
            }
            tokens.append(Token{Token::Text, text});
            i = j + 1;
        } else if (c.isDigit() || (c == u'-' && i + 1 < n && s.at(i + 1).isDigit())) {
            // A minus sign gets here when a digit follows it directly, so "- 5" is refused. Digits
            // and points are taken greedily: "1.2.3" becomes one token, which value() then turns
            // down.
            qsizetype j = i + 1;
            while (j < n && (s.at(j).isDigit() || s.at(j) == u'.'))
                ++j;
            tokens.append(Token{Token::Number, s.mid(i, j - i)});
            i = j;
        } else if (c.isLetter() || c == u'_') {
            qsizetype j = i + 1;
            while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == u'_'))
                ++j;
            // Lower case lets keywords match in any letter case and fits the lower-case names from
            // Columns(). Quoted texts keep their case.
            const QString word = s.mid(i, j - i).toLower();
            tokens.append({word == u"null" ? Token::Null : Token::Word, word});
            i = j;
        } else if (c == u'(' || c == u')' || c == u',' || c == u'=') {
            tokens.append(Token{Token::Symbol, QString(c)});
            ++i;
        } else {
            // Semicolons, double quotes, "*", and "--" end up here, as does the point in a
            // qualified name such as a.b.
            return std::nullopt;
        }
    }
    // The closing End token gives peek() something to return after the last real token. No method
    // of Reader steps over it, so pos_ stays inside the list.
    tokens.append(Token{Token::End, {}});
    return tokens;
}

// A cursor over the tokens. A word, symbol or name that does not match leaves the position alone,
// so callers can try one form after another, as AcceptRemoteStatement does with insert, delete and
// update.
class Reader {
public:
    explicit Reader(QList<Token> tokens) : tokens_(std::move(tokens)) {}
    bool word(const char* w) {
        if (peek().kind == Token::Word && peek().text == QLatin1String(w)) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool symbol(char c) {
        if (peek().kind == Token::Symbol && peek().text == QChar::fromLatin1(c)) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Takes any word, keywords included, so callers must still look the result up among the
    // table's columns.
    std::optional<QString> name() {
        if (peek().kind != Token::Word)
            return std::nullopt;
        return tokens_.at(pos_++).text;
    }
    std::optional<QVariant> value() {
        // The reference stays good after pos_ moves, since the token list itself does not change.
        const Token& t = peek();
        switch (t.kind) {
        case Token::Text:
            ++pos_;
            return QVariant(t.text);
        case Token::Null:
            ++pos_;
            // A null that still has the type QString. A type check alone would take it for text,
            // which is why FixesOneLayout also asks isNull().
            return QVariant(QMetaType(QMetaType::QString));
        case Token::Number: {
            ++pos_;
            bool ok = false;
            if (t.text.contains(u'.')) {
                const double d = t.text.toDouble(&ok);
                return ok ? std::optional<QVariant>(d) : std::nullopt;
            }
            // A whole number outside the 64-bit range fails to convert and so refuses the
            // statement.
            const qlonglong v = t.text.toLongLong(&ok);
            return ok ? std::optional<QVariant>(v) : std::nullopt;
        }
        default:
            return std::nullopt;
        }
    }
    bool atEnd() const { return peek().kind == Token::End; }

private:
    const Token& peek() const { return tokens_.at(pos_); }
    QList<Token> tokens_;
    qsizetype pos_ = 0;
};

// The columns of a table in their order, lower case.
QStringList Columns(const QString& table) {
    // Kept by table name until the process ends, so a column added to the table meanwhile is not
    // seen before a restart. The name is joined into the SQL as it stands; callers must pass fixed
    // table names, not text from the answer.
    static QHash<QString, QStringList> known;
    auto it = known.find(table);
    if (it != known.end())
        return *it;
    db::Query q = core::MainDb().exec(core::sql::NoRows(QStringLiteral("select * from ") + table));
    const QSqlRecord record = q.record();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i).toLower();
    known.insert(table, columns);
    return columns;
}

using Pairs = QList<std::pair<QString, QVariant>>;

// Reads what follows the table name, an optional column list and one row of values, and pairs them
// by position.
std::optional<Pairs> ReadInsert(Reader& r, const QString& table) {
    QStringList columns;
    const QStringList all = Columns(table);
    if (r.symbol('(')) {
        do {
            const auto c = r.name();
            // An unknown column or one listed twice refuses the statement. This check also lets
            // callers join the names into SQL text.
            if (!c || !all.contains(*c) || columns.contains(*c))
                return std::nullopt;
            columns << *c;
        } while (r.symbol(','));
        if (!r.symbol(')'))
            return std::nullopt;
    } else {
        // Without a column list the values stand for the table's columns in order, and the count
        // check below demands one for each.
        columns = all;
    }
    if (!r.word("values") || !r.symbol('('))
        return std::nullopt;
    Pairs pairs;
    do {
        const auto v = r.value();
        // The size is tested before columns.at() below, so a surplus value is refused instead of
        // indexing past the end.
        if (!v || pairs.size() >= columns.size())
            return std::nullopt;
        pairs.append({columns.at(pairs.size()), *v});
    } while (r.symbol(','));
    // Too few values are refused here, and so is anything after the closing bracket, such as a
    // second row of values.
    if (!r.symbol(')') || !r.atEnd() || pairs.size() != columns.size())
        return std::nullopt;
    return pairs;
}

// Equalities joined by "and", each column at most once.
std::optional<Pairs> ReadEqualities(Reader& r, const QStringList& all, const char* joiner) {
    // Serves both the set list (joined by ",") and the where part (joined by "and"). It stops at
    // the first token that is not the joiner, and the caller must check what comes next.
    Pairs pairs;
    do {
        const auto c = r.name();
        if (!c || !all.contains(*c) || !r.symbol('='))
            return std::nullopt;
        const auto v = r.value();
        if (!v)
            return std::nullopt;
        // With repeats refused, a column has one value, so FixesOneLayout may answer at the first
        // name it meets.
        for (const auto& p : pairs)
            if (p.first == *c)
                return std::nullopt;
        pairs.append({*c, *v});
    } while (joiner[0] == ',' ? r.symbol(',') : r.word(joiner));
    return pairs;
}

// The where part fixes the layout: name equals a non-empty literal.
bool FixesOneLayout(const Pairs& where) {
    // A number, a null or a blank text as the name does not count, nor does a where part without
    // name.
    for (const auto& [column, value] : where)
        if (column == u"name")
            return value.typeId() == QMetaType::QString && !value.isNull() &&
                   !value.toString().trimmed().isEmpty();
    return false;
}

// Builds "column=:vN" parts and their parameters. The numbering starts at first, so that two
// pieces can share one parameter map.
BoundStatement Bind(const QString& head, const Pairs& pairs, const QString& joiner, int first = 0) {
    BoundStatement s;
    QStringList parts;
    for (int i = 0; i < pairs.size(); ++i) {
        const QString param = QStringLiteral("v%1").arg(first + i);
        parts << pairs.at(i).first + QStringLiteral("=:") + param;
        s.params.insert(param, pairs.at(i).second);
    }
    s.sql = head + parts.join(joiner);
    return s;
}

} // namespace

// Makes the asynchronous post look like a plain call by running a nested event loop. User input is
// held back, but timers and other events are still handled during the wait.
PostResult PostRequest(const QString& address, const FormFields& fields, int timeoutMs) {
    const QUrl url(address);
    // port() is -1 when the address names none, so the messages show a port just when one was
    // given.
    const QString host = url.host() + (url.port() > 0 ? u':' + QString::number(url.port()) : QString());
    QUrlQuery form;
    // Encoding names and values beforehand keeps "&", "=" and "+" inside a value from being read
    // as form syntax; "+" goes out as %2B.
    for (const auto& [name, value] : fields)
        form.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(name)),
                          QString::fromLatin1(QUrl::toPercentEncoding(value)));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    std::unique_ptr<QNetworkReply> reply(Network().post(request, form.query(QUrl::FullyEncoded).toLatin1()));
    {
        // This block ends before the outcome is examined: the cursor is restored, and the loop is
        // gone before abort() makes the reply emit finished.
        ui::WaitCursor wait;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        // A coarse timer may end the wait up to a twentieth early: the server gets all its time.
        timer.setTimerType(Qt::PreciseTimer);
        ui::connectGuarded(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        ui::connectGuarded(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        // If the reply had already finished, its signal would not come again and the loop would
        // last until the time-out.
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    PostResult result;
    if (!reply->isFinished()) {
        reply->abort();
        result.error =
            QStringLiteral("网上帮助服务器（%1）在%2秒内没有应答。").arg(host).arg(timeoutMs / 1000.0);
        return result;
    }
    // No status means that no HTTP answer came, as with a failed name lookup or a refused
    // connection. Testing this first keeps a 404 from being reported as a connection failure.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        result.error = QStringLiteral("无法连接网上帮助服务器（%1）：%2").arg(host, reply->errorString());
        return result;
    }
    if (status.toInt() < 200 || status.toInt() >= 300) {
        result.error = QStringLiteral("网上帮助服务器（%1）返回错误：HTTP %2 %3")
                           .arg(host)
                           .arg(status.toInt())
                           .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        return result;
    }
    result.ok = true;
    result.text = DecodeAnswer(reply->readAll(), reply->rawHeader("Content-Type")).trimmed();
    return result;
}

QString DecodeAnswer(const QByteArray& body, const QByteArray& contentType) {
    static const QRegularExpression charset(QStringLiteral(R"(charset\s*=\s*"?([A-Za-z0-9_.:-]+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = charset.match(QString::fromLatin1(contentType));
    if (m.hasMatch()) {
        // A charset name that Qt does not know gives an invalid decoder, and the bytes are then
        // judged by their content below.
        QStringDecoder named(m.captured(1).toLatin1().constData());
        if (named.isValid())
            return named.decode(body);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    // hasError() is meaningful only after decoding, so the text is made first and dropped if the
    // bytes were not UTF-8.
    const QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GBK");
    return gbk.decode(body);
}

// "a;b';'c;d" gives "a" and "b';'c"; the "d" is dropped, so an answer cut off in transit does not
// yield half a statement. Blank pieces between semicolons are skipped.
QStringList SplitAnswer(const QString& answer) {
    QStringList statements;
    QString current;
    bool quoted = false;
    for (const QChar c : answer) {
        if (c == u'\'')
            quoted = !quoted; // a doubled quote closes and reopens: the same state
        if (c == u';' && !quoted) {
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    return statements; // what follows the last ";" is no statement
}

// The returned SQL consists of fixed text, checked column names and placeholders; the values
// travel in params. Whatever fits none of the forms falls through to nullopt.
std::optional<BoundStatement> AcceptRemoteStatement(const QString& statement, RemoteJob job) {
    const auto tokens = Tokens(statement);
    if (!tokens)
        return std::nullopt;
    Reader r(*tokens);
    if (job == RemoteJob::Catalogue) {
        if (!r.word("insert") || !r.word("into") || !r.word("wq_dict"))
            return std::nullopt;
        const auto pairs = ReadInsert(r, QStringLiteral("wq_dict"));
        if (!pairs)
            return std::nullopt;
        // Stays false when the insert has no name column, so such a row is refused like one of
        // another dictionary kind. The comparison is exact, letter case included.
        bool catalogue = false;
        for (const auto& [column, value] : *pairs)
            if (column == u"name")
                catalogue = value.toString() == u"JX_PRNHELP";
        if (!catalogue)
            return std::nullopt;
        QStringList columns, params;
        BoundStatement s;
        for (int i = 0; i < pairs->size(); ++i) {
            columns << pairs->at(i).first;
            params << QStringLiteral(":v%1").arg(i);
            s.params.insert(QStringLiteral("v%1").arg(i), pairs->at(i).second);
        }
        s.sql = QStringLiteral("insert into wq_dict(") + columns.join(u',') + QStringLiteral(") values(") +
                params.join(u',') + u')';
        return s;
    }
    const QString table = QStringLiteral("wq_prn_dict");
    const QStringList all = Columns(table);
    if (r.word("insert")) {
        if (!r.word("into") || !r.word("wq_prn_dict"))
            return std::nullopt;
        const auto pairs = ReadInsert(r, table);
        if (!pairs)
            return std::nullopt;
        QStringList columns, params;
        BoundStatement s;
        for (int i = 0; i < pairs->size(); ++i) {
            columns << pairs->at(i).first;
            params << QStringLiteral(":v%1").arg(i);
            s.params.insert(QStringLiteral("v%1").arg(i), pairs->at(i).second);
        }
        s.sql = QStringLiteral("insert into wq_prn_dict(") + columns.join(u',') +
                QStringLiteral(") values(") + params.join(u',') + u')';
        return s;
    }
    if (r.word("delete")) {
        if (!r.word("from") || !r.word("wq_prn_dict") || !r.word("where"))
            return std::nullopt;
        const auto where = ReadEqualities(r, all, "and");
        // The end check refuses conditions that go on: in "name='A' or ..." the equalities stop at
        // "or", and the statement is turned down.
        if (!where || !r.atEnd() || !FixesOneLayout(*where))
            return std::nullopt;
        return Bind(QStringLiteral("delete from wq_prn_dict where "), *where, QStringLiteral(" and "));
    }
    if (r.word("update")) {
        if (!r.word("wq_prn_dict") || !r.word("set"))
            return std::nullopt;
        const auto set = ReadEqualities(r, all, ",");
        if (!set || !r.word("where"))
            return std::nullopt;
        const auto where = ReadEqualities(r, all, "and");
        if (!where || !r.atEnd() || !FixesOneLayout(*where))
            return std::nullopt;
        for (const auto& p : *set)
            if (p.first == u"name")
                return std::nullopt; // would move rows into another layout
        BoundStatement s = Bind(QStringLiteral("update wq_prn_dict set "), *set, QStringLiteral(","));
        // The numbering goes on after the set part: with two columns set they use v0 and v1, and
        // the where part starts at v2. Starting again at v0 would make the two maps overwrite each
        // other when merged.
        const BoundStatement w =
            Bind(QStringLiteral(" where "), *where, QStringLiteral(" and "), int(set->size()));
        s.sql += w.sql;
        s.params.insert(w.params);
        return s;
    }
    return std::nullopt;
}

RemoteRunReport RunRemoteAnswer(const QString& answer, RemoteJob job) {
    RemoteRunReport report;
    QList<BoundStatement> accepted;
    for (const QString& statement : SplitAnswer(answer)) {
        if (auto s = AcceptRemoteStatement(statement, job)) {
            accepted.append(*s);
        } else {
            ++report.refused;
            report.refusedStatements << statement;
        }
    }
    db::Connection& WQdb = core::MainDb();
    if (job == RemoteJob::Catalogue) {
        for (const BoundStatement& s : accepted) {
            // The try sits inside the loop so that one failure does not stop the rest;
            // report.error keeps the text of the last one.
            try {
                WQdb.execSql(s.sql, s.params);
                ++report.run;
            } catch (const db::DbError& e) {
                ++report.failed;
                report.error = e.text();
            }
        }
        return report;
    }
    // An answer without any statement also returns here with all counts zero, and complete() is
    // then true; run tells whether anything was done.
    if (report.refused > 0 || accepted.isEmpty())
        return report; // half a layout is worse than the old one
    try {
        db::Transaction tx(WQdb);
        for (const BoundStatement& s : accepted)
            WQdb.execSql(s.sql, s.params);
        tx.commit();
        // Set after the commit, so a run count above zero means that the layout is stored.
        report.run = int(accepted.size());
    } catch (const db::DbError& e) {
        // The failure undoes the whole group, so all accepted statements count as failed, not just
        // the one that broke.
        report.failed = int(accepted.size());
        report.error = e.text();
    }
    return report;
}

} // namespace admin
