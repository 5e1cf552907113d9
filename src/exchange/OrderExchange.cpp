#include "exchange/OrderExchange.h"

#include "core/BookCodes.h"
#include "core/ChineseText.h"
#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/OrderKinds.h"
#include "core/Payments.h"
#include "core/Settings.h"
#include "core/SqlText.h"
#include "core/Stock.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RetriedTransaction.h"
#include "db/TimeBound.h"
#include "db/Transaction.h"
#include "exchange/BookExchange.h"
#include "exchange/Origin.h"
#include "exchange/RowCopy.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlRecord>
#include <QStringList>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace exchange {

namespace {

const QStringList kHeadColumns = {
    "order_no",  "client_id",  "cflag",    "mode_id",   "other_fee",  "rate",       "discount",
    "resp_no",   "remark",     "book_sum", "money_s",   "money_m",    "money_no",   "rec_num",
    "print_num", "operator",   "salesman", "sent_mode", "money_pf",   "client_ono", "sts",
    "to_date",   "order_date", "sts_time", "ctype",     "trans_flag", "store_no"};
const QStringList kLineColumns = {
    "order_no",     "seq_no",   "book_id",   "isbn",     "book_name", "book_num", "tempnumber",
    "originnumber", "discount", "price",     "money_m",  "money_s",   "lib_no",   "lib_position",
    "pack",         "pack_num", "remark",    "add_mesg", "sts",       "sts_time", "trans_time",
    "exch_rate",    "publish",  "client_id", "ctype",    "store_no"};
const QStringList kPayColumns = {"order_no",  "client_id", "pay_id",    "check_nbr", "invoice_nbr",
                                 "remark",    "money_sum", "money_pay", "money_no",  "rec_num",
                                 "print_num", "operator",  "store_no",  "sts",       "order_date",
                                 "sts_time",  "ctype",     "cflag",     "trans_flag"};
const QStringList kPayLineColumns = {"order_no",  "sub_order_no", "seq_no",  "money_sum",
                                     "money_pay", "money_no",     "ctype",   "store_no",
                                     "sts",       "trans_flag",   "sts_time"};

// The wanted columns both sites' tables have: databases not yet upgraded lack the later ones.
QStringList sharedColumns(const db::Connection& a, const db::Connection& b, const QString& table,
                          const QStringList& wanted) {
    const auto names = [&table](const db::Connection& c) {
        db::Query q = c.exec(core::sql::NoRows(QStringLiteral("select * from ") + table, c.isFirebird()));
        const QSqlRecord rec = q.record();
        QStringList out;
        for (int i = 0; i < rec.count(); ++i)
            out << rec.fieldName(i).toLower();
        return out;
    };
    const QStringList inA = names(a), inB = names(b);
    QStringList out;
    for (const QString& col : wanted)
        if (inA.contains(col) && inB.contains(col))
            out << col;
    return out;
}

QString trimmed(const QVariant& v) {
    return v.toString().trimmed();
}

QString configAt(const db::Connection& c, const QString& name) {
    return trimmed(c.scalar(QStringLiteral("select myvalue from wq_configure where name=:n"), {{"n", name}}));
}

bool hasConfigAt(const db::Connection& c, const QString& name) {
    return c.scalar(QStringLiteral("select count(*) from wq_configure where name=:n"), {{"n", name}})
               .toInt() > 0;
}

std::optional<int> counterAt(const db::Connection& c, const QString& name) {
    const QVariant v = c.scalar(QStringLiteral("select max_id from wq_maxid where ctype=:c"), {{"c", name}});
    if (v.isNull())
        return std::nullopt;
    return v.toInt();
}

QString currentDateSql(const db::Connection& c) {
    return db::TimeKindOf(c) == db::TimeKind::Firebird
               ? QStringLiteral("select current_date from rdb$database")
               : QStringLiteral("select current_date");
}

// The kind of the order made at the destination.
QString mappedKind(int kind, const QString& ctype, const OrderOptions& o) {
    if (kind == 2) {
        if (ctype == u"I")
            return QStringLiteral("S");
        if (ctype == u"B")
            return o.upCovOrderType == u"0" ? QStringLiteral("C") : QStringLiteral("K");
        if (ctype == u"X")
            return QStringLiteral("Y");
    } else if (kind == 3) {
        if (ctype == u"S")
            return QStringLiteral("I");
        if (ctype == u"C")
            return QStringLiteral("B");
        if (ctype == u"Y")
            return QStringLiteral("X");
        if (ctype == u"D")
            return o.db2Trans == u"0" && o.download ? QStringLiteral("I") : QStringLiteral("D");
    }
    return ctype;
}

// How the lines of a document found at the destination stand to those its copy writes: the same
// lines, a part of them (each found line is the copy's line of its number, alike in every fact),
// or other lines.
enum class Found { Same, Part, Other };
// A document's lines by number, each as the texts of the facts that tell it.
using LineFacts = std::map<int, QStringList>;

// A fact as text, alike at both sites whatever type their drivers give it; copies keep what is
// empty empty.
QString factText(const QVariant& v) {
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'f', 4);
    default:
        return v.toString().trimmed();
    }
}

QStringList lineFacts(const QVariantMap& line, const QStringList& facts) {
    QStringList out;
    for (const QString& f : facts)
        out << factText(line.value(f));
    return out;
}

// key binds the document's store ":s" and number ":o" at the destination.
Found compareLines(const db::Connection& desc, const QString& linesTable, const QStringList& facts,
                   const QVariantMap& key, const LineFacts& copied) {
    db::Query there =
        desc.exec(QStringLiteral("select seq_no,") + facts.join(u',') + QStringLiteral(" from ") +
                      linesTable + QStringLiteral(" where store_no=:s and order_no=:o"),
                  key);
    std::size_t count = 0;
    while (there.next()) {
        ++count;
        const auto it = copied.find(there.value(0).toInt());
        if (it == copied.end())
            return Found::Other;
        for (int i = 0; i < facts.size(); ++i)
            if (it->second.value(i) != factText(there.value(i + 1)))
                return Found::Other;
    }
    return count == copied.size() ? Found::Same : Found::Part;
}

// A document left at both sites because the other holds other lines under its number.
void reportOtherLines(const TransContext& ctx, const QString& no, const QString& noThere, bool download) {
    if (ctx.report)
        ctx.report(QStringLiteral("注意: 单号") + no + QStringLiteral("在对方已有明细不同的单据") + noThere +
                   QStringLiteral("，未") + (download ? QStringLiteral("下取") : QStringLiteral("上传")));
}

struct Move {
    QString op; // "+", "-" or empty: no change
    int lib = 1;
};

// One order's copy: its settings, worked out once per call.
class OrderCopy {
public:
    OrderCopy(const TransContext& ctx, const OrderOptions& o, const QString& store, int kind)
        : ctx_(ctx), o_(o), store_(store), kind_(kind), src_(*ctx.sides.source), desc_(*ctx.sides.desc),
          local_(*ctx.sides.local), mapped_(kind >= 2), download_(o.download) {}

    void run();

private:
    bool prepare();
    QString selection(QVariantMap& params);
    bool editMarked(const QString& ctype, const QString& orderNo);
    Move stockMove(const QString& newKind, int writtenLib) const;
    void applyMove(const Move& m, int bookId, int qty, bool reverse) const;
    // The numbers of an order's lines whose stock a take-back left as it was, with the quantity.
    using Unmoved = std::map<int, int>;
    Unmoved undoPartial(const QString& descStore, const QString& orderNo, bool held);
    void reportUnmoved(const QString& orderNo, const Unmoved& unmoved) const;
    std::vector<QVariantMap> readLines(const QString& store, const QString& orderNo);
    // A sold line without a book stays behind on the upload.
    bool skippedLine(const QVariantMap& line) const {
        return o_.useThirdPlatform != u"1" && !download_ && kind_ == 0 && line.value("book_id").isNull();
    }
    Found compareThere(const QVariantMap& descKey, const std::vector<QVariantMap>& lines);
    void flagSource(const QString& store, const QString& orderNo, const QString& flag);
    struct Match {
        int id = 0;
        QString publish;
        QString isbn;
    };
    Match matchBook(const QVariantMap& line);
    // The numbers of an order's lines that keep it from going: of this store's own book where the
    // head holds another, and of no title the head holds.
    struct Clashes {
        QList<std::pair<QString, QString>> other; // a number and what differs there (TitleDifference)
        QStringList missing;
        bool empty() const { return other.isEmpty() && missing.isEmpty(); }
    };
    Clashes clashingTitles(const QString& headStore, const std::vector<QVariantMap>& lines,
                           std::vector<std::pair<int, Origin>>& decided);
    // Records what clashingTitles decided, on this store's side: in the transaction open there, or
    // in one of its own where nothing else of the order is written.
    void recordOrigins(const std::vector<std::pair<int, Origin>>& decided);
    void recordAlone(const std::vector<std::pair<int, Origin>>& decided);
    // Names an order held for its clashes, a line for each kind of them.
    void reportClashes(const QString& orderNo, const Clashes& clashes) const;
    [[noreturn]] void fail(const QString& orderNo, const std::exception& e) const;

    const TransContext& ctx_;
    const OrderOptions& o_;
    QString store_;
    int kind_;
    db::Connection& src_;
    db::Connection& desc_;
    db::Connection& local_;
    bool mapped_;
    bool download_;

    QString srcHead_, srcLines_, descHead_, descLines_;
    int srcPartner_ = 0, descPartner_ = 0;
    QString head_;
    bool insertHead_ = false;
    QString downAddDeftLibNo_, useSaveInUptInDisc_;
    int upDescLibNo_ = 1, startLib_ = 1;
    QString selectedFlag_ = QStringLiteral("0"), flagAfter_ = QStringLiteral("1");
    bool firstPass_ = false;
    QStringList headCols_, lineCols_;
    QDate today_;                    // the other site's date, for its edit marks
    std::optional<Origins> origins_; // of the head's titles here, made when first needed
};

bool OrderCopy::prepare() {
    const bool purchaseSource = kind_ == 1 || kind_ == 2;
    srcHead_ = purchaseSource ? QStringLiteral("wq_loading") : QStringLiteral("wq_sell");
    srcLines_ = purchaseSource ? QStringLiteral("wq_loadmemo") : QStringLiteral("wq_sellmemo");
    const bool purchaseDesc = kind_ == 1 || kind_ == 3;
    descHead_ = purchaseDesc ? QStringLiteral("wq_loading") : QStringLiteral("wq_sell");
    descLines_ = purchaseDesc ? QStringLiteral("wq_loadmemo") : QStringLiteral("wq_sellmemo");

    if (kind_ == 3 && !download_ && configAt(desc_, QStringLiteral("STORE_NO")) != store_.trimmed())
        return false;

    if (mapped_) {
        QString srcName, descName;
        if (!download_ && kind_ == 2) {
            srcName = QStringLiteral("PROVIDERL") + store_;
            descName = QStringLiteral("CLIENTR") + store_;
        } else if (!download_) {
            srcName = QStringLiteral("CLIENTL") + store_;
            descName = QStringLiteral("PROVIDERR") + store_;
        } else if (kind_ == 3) {
            srcName = QStringLiteral("CLIENTR") + store_;
            descName = QStringLiteral("PROVIDERL") + store_;
        } else {
            srcName = descName = store_;
        }
        const std::optional<int> s = counterAt(local_, srcName), d = counterAt(local_, descName);
        if (!s || !d || *s == 0 || *d == 0)
            return false;
        srcPartner_ = *s;
        descPartner_ = *d;
        if (!download_ && kind_ == 2 && o_.upProviderId > 0 && o_.upProviderId != srcPartner_) {
            descPartner_ = o_.upProviderId;
            srcPartner_ = o_.downClientId;
        } else if (download_ && kind_ == 3 && o_.downClientId > 0 && o_.downClientId != srcPartner_) {
            srcPartner_ = o_.downClientId;
            if (const std::optional<int> m =
                    counterAt(local_, QStringLiteral("DMTICLI") + QString::number(srcPartner_)))
                descPartner_ = *m;
        }
    }

    const auto ownHead = [this] {
        const QString name = QStringLiteral("ORDERHEAD") + store_;
        return hasConfigAt(local_, name) ? configAt(local_, name) : QStringLiteral("A");
    };
    if (mapped_) {
        const QString name = QStringLiteral("STORE_ORDERHEAD_") + ctx_.ownStore.trimmed();
        if (hasConfigAt(desc_, name)) {
            head_ = configAt(desc_, name);
        } else {
            head_ = ownHead();
            insertHead_ = true;
        }
    } else if (download_) {
        head_ = ownHead();
    }

    downAddDeftLibNo_ =
        core::GetConfigValue(QStringLiteral("DOWNADDDEFTLIBNO"), QStringLiteral("1")).trimmed();
    useSaveInUptInDisc_ =
        core::GetConfigValue(QStringLiteral("USESAVEINUPTINDISC"), QStringLiteral("0")).trimmed();
    upDescLibNo_ =
        core::GetConfigValue(QStringLiteral("TRANS_UPDESCLIBNO"), QStringLiteral("1")).trimmed().toInt();
    if (mapped_) {
        const QString lib = configAt(desc_, QStringLiteral("LIB_NO"));
        startLib_ = lib.isEmpty() ? 1 : lib.toInt();
    }

    headCols_ = sharedColumns(src_, desc_, srcHead_, kHeadColumns);
    QStringList descHeadCols = sharedColumns(desc_, desc_, descHead_, headCols_);
    if (!(kind_ == 1 && !download_))
        descHeadCols.removeAll(QStringLiteral("resp_no"));
    headCols_ = descHeadCols;
    lineCols_ = sharedColumns(src_, desc_, srcLines_, kLineColumns);
    lineCols_ = sharedColumns(desc_, desc_, descLines_, lineCols_);
    return true;
}

QString OrderCopy::selection(QVariantMap& params) {
    const bool own = store_ == ctx_.ownStore;
    QString where = mapped_ ? QStringLiteral(" where (store_no=:store_no and client_id=:partner) ")
                            : QStringLiteral(" where store_no=:store_no ");
    if (mapped_)
        params.insert("partner", srcPartner_);
    params.insert("store_no", mapped_ && !download_ ? ctx_.ownStore : store_);
    if (o_.db2Trans == u"1" && o_.db2LibSel == u"1" && kind_ == 3 && download_) {
        where += QStringLiteral(" and ctype='S'");
        selectedFlag_ = flagAfter_ = QStringLiteral("2");
        firstPass_ = true;
    }
    if (download_ && kind_ == 0 && o_.transMode == u"3")
        flagAfter_ = QStringLiteral("2");
    if (o_.storeMode == u"2" && kind_ == 0 && own) {
        where += QStringLiteral(" and ctype='D'");
        selectedFlag_ = QStringLiteral("1");
        flagAfter_ = QStringLiteral("2");
    }
    where += QStringLiteral(" and ctype<>'Z' and trans_flag=:selected");
    params.insert("selected", selectedFlag_);
    if (o_.upOrderOnlyAuthed == u"1" && !download_) {
        where += srcHead_ == u"wq_loading"
                     ? QStringLiteral(" and sts=:authed")
                     : QStringLiteral(" and ((store_no=:walk_in_store and client_id=1) or (sts=:authed))");
        if (srcHead_ == u"wq_sell")
            params.insert("walk_in_store", params.value("store_no"));
        params.insert("authed", o_.upOrderOnlySts);
    }
    if ((o_.tmpMode == u"1" || o_.storeMode == u"1") && kind_ == 0 && own)
        where += QStringLiteral(" and ctype<>'D'");
    if (download_ && kind_ == 0 && o_.transMode == u"3")
        where += QStringLiteral(" and (ctype='S' or ctype='D')");
    if (!download_ && kind_ == 2)
        where += o_.upOrderBToC == u"1" ? QStringLiteral(" and (ctype='X' or ctype='B')")
                                        : QStringLiteral(" and (ctype='X')");
    if (kind_ == 3)
        where += o_.downDistToIn == u"0" ? QStringLiteral(" and ctype='S'")
                                         : QStringLiteral(" and (ctype='S' or ctype='D')");
    if (download_ && kind_ == 3 && o_.downOrderBook != u"0") {
        if (o_.lastDistMaxTime.isEmpty())
            return {};
        where += QStringLiteral(" and order_date<=") + db::TimeParamSql(src_, QStringLiteral("last_dist"));
        params.insert("last_dist", db::TimeTextFor(src_, o_.lastDistMaxTime));
    }
    return where + QStringLiteral(" order by order_date");
}

// An edit mark of the other site's current day holds the order back: the head store has it open.
bool OrderCopy::editMarked(const QString& ctype, const QString& orderNo) {
    const QString name = ctype == u"D"   ? QStringLiteral("分发单")
                         : ctype == u"S" ? QStringLiteral("批销单")
                                         : QString();
    if (name.isEmpty())
        return false;
    if (!today_.isValid())
        today_ = src_.scalar(currentDateSql(src_)).toDate();
    const QDate today = today_;
    db::Query marks =
        src_.exec(QStringLiteral("select op_name,op_date from wq_log where order_no=:o and op_type=:t"),
                  {{"o", orderNo}, {"t", QStringLiteral("在改") + name}});
    while (marks.next()) {
        const QDateTime when = marks.value(1).toDateTime();
        if (when.date() != today)
            continue;
        if (ctx_.report)
            ctx_.report(name + u':' + orderNo + QStringLiteral(" 总店正在修改(") + trimmed(marks.value(0)) +
                        u':' + when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
                        QStringLiteral(")，暂未下取，请稍后再点传送"));
        return true;
    }
    return false;
}

// The stock a copied line moves at the destination, by its new kind and the warehouse it was
// written with; the resume check reverses the same move from the line found there.
Move OrderCopy::stockMove(const QString& newKind, int writtenLib) const {
    Move m;
    int w = mapped_ ? writtenLib : 1;
    if (download_) {
        if (mapped_) {
            if (newKind == u"I")
                m.op = QStringLiteral("+");
            else if (newKind == u"S")
                m.op = QStringLiteral("-");
        } else if (kind_ == 0) {
            if (newKind == u"D")
                m.op = QStringLiteral("-");
        } else if (newKind == u"I") {
            m.op = QStringLiteral("+");
        } else if (newKind == u"B") {
            // A return to a supplier takes the books out; orders to a supplier and transfers
            // between its own warehouses move nothing here.
            m.op = QStringLiteral("-");
        }
    } else {
        if (kind_ == 2 && (newKind == u"C" || newKind == u"K"))
            m.op = QStringLiteral("+");
        if (kind_ == 3 && newKind == u"I")
            m.op = QStringLiteral("+");
        if (o_.tmpModeDesc == u"1" && mapped_)
            m.op.clear();
    }
    if (o_.tmpMode == u"1" && kind_ == 0 && store_ == o_.centreNo) {
        if (newKind == u"C" || newKind == u"K")
            m.op = QStringLiteral("+");
        else if (newKind == u"S" || newKind == u"D")
            m.op = QStringLiteral("-");
    }
    if (o_.libModeSel == u"1" && !download_ && !mapped_) {
        w = writtenLib;
        if (newKind == u"I" || newKind == u"C" || newKind == u"K")
            m.op = QStringLiteral("+");
        else if (newKind == u"S" || newKind == u"B" || newKind == u"D")
            m.op = QStringLiteral("-");
        else
            m.op.clear();
    }
    m.lib = download_ && downAddDeftLibNo_ == u"1" ? o_.libNo : w;
    return m;
}

void OrderCopy::applyMove(const Move& m, int bookId, int qty, bool reverse) const {
    if (m.op.isEmpty())
        return;
    const QString op = reverse ? (m.op == u"+" ? QStringLiteral("-") : QStringLiteral("+")) : m.op;
    if (download_)
        core::UpdateLibOn(desc_, ctx_.ownStore, bookId, m.lib, qty, op, QString());
    else
        core::UpdateLibByQuery(o_.descDbType, desc_, o_.centreNo, bookId, m.lib, qty, op, QString());
}

// An order found at the destination with fewer lines than the copy writes: what the copy moved
// is moved back, its lines and head go, and it is copied again in the same transaction. A held
// order is only taken back, and there a number that holds no title at the destination any more
// takes nothing back: the head deleted the title, and where its deletion reached the site first the
// title went with its stock, so a figure booked now would be the stock of no title. Those numbers
// are given back, to be named. An order copied again books its lines anew, titled or not: all of
// what went before is moved back, or the stock would count the lines twice.
OrderCopy::Unmoved OrderCopy::undoPartial(const QString& descStore, const QString& orderNo, bool held) {
    const QVariantMap key{{"s", descStore}, {"o", orderNo}};
    db::Query lines = desc_.exec(QStringLiteral("select book_id,book_num,lib_no from ") + descLines_ +
                                     QStringLiteral(" where store_no=:s and order_no=:o"),
                                 key);
    struct Line {
        int book, qty, lib;
    };
    std::vector<Line> found;
    while (lines.next())
        found.push_back({lines.value(0).toInt(), lines.value(1).toInt(), lines.value(2).toInt()});
    lines.finish();
    const QString headKind = trimmed(desc_.scalar(QStringLiteral("select ctype from ") + descHead_ +
                                                      QStringLiteral(" where store_no=:s and order_no=:o"),
                                                  key));
    // The numbers that hold a title there, under the store the stock there is booked for.
    QSet<int> titled;
    if (held) {
        std::vector<int> ids;
        for (const Line& l : found)
            if (std::find(ids.begin(), ids.end(), l.book) == ids.end())
                ids.push_back(l.book);
        ForEachIdChunk(ids, [&](const std::vector<int>& chunk) {
            QVariantMap params{{"s", download_ ? ctx_.ownStore : o_.centreNo}};
            db::Query q =
                desc_.exec(QStringLiteral("select id from wq_bookinfo where store_no=:s and id in (") +
                               IdParams(chunk, params) + u')',
                           params);
            while (q.next())
                titled.insert(q.value(0).toInt());
        });
    }
    Unmoved unmoved;
    for (const Line& l : found) {
        const Move m = stockMove(headKind, l.lib);
        if (m.op.isEmpty())
            continue;
        if (!held || titled.contains(l.book))
            applyMove(m, l.book, l.qty, true);
        else
            unmoved[l.book] += l.qty;
    }
    desc_.execSql(QStringLiteral("delete from ") + descLines_ +
                      QStringLiteral(" where store_no=:s and order_no=:o"),
                  key);
    desc_.execSql(QStringLiteral("delete from ") + descHead_ +
                      QStringLiteral(" where store_no=:s and order_no=:o"),
                  key);
    return unmoved;
}

void OrderCopy::reportUnmoved(const QString& orderNo, const Unmoved& unmoved) const {
    if (!ctx_.report)
        return;
    const QString taken = download_ ? QStringLiteral("已下取的明细撤回时，书目编号")
                                    : QStringLiteral("已上传的明细撤回时，书目编号");
    const QString site =
        download_ ? QStringLiteral("本店已没有此书目，数量") : QStringLiteral("对方已没有此书目，数量");
    for (const auto& [id, qty] : unmoved)
        ctx_.report(QStringLiteral("注意: 单号") + orderNo + taken + QString::number(id) + site +
                    QString::number(qty) + QStringLiteral("未冲回库存"));
}

// How the lines of an order found at the destination stand to the lines this copy writes. Each
// order goes in one transaction with its stock, so a stop leaves it whole or absent: lines that
// are a part of the copy's (each the copy's line of its number, same book, same quantity) are
// what a run of an older release left; the same lines are the order as sent; anything else was
// changed since, at one site or the other.
Found OrderCopy::compareThere(const QVariantMap& descKey, const std::vector<QVariantMap>& lines) {
    // Another platform's books are found here by their codes at the copy: only number and
    // quantity tell its lines.
    const QStringList facts =
        o_.useThirdPlatform != u"1" ? QStringList{"book_id", "book_num"} : QStringList{"book_num"};
    LineFacts copied;
    for (const QVariantMap& l : lines)
        if (!skippedLine(l))
            copied[l.value("seq_no").toInt()] = lineFacts(l, facts);
    return compareLines(desc_, descLines_, facts, descKey, copied);
}

std::vector<QVariantMap> OrderCopy::readLines(const QString& store, const QString& orderNo) {
    db::Query q = src_.exec(QStringLiteral("select ") + ColumnSelect(src_, QString(), lineCols_) +
                                QStringLiteral(" from ") + srcLines_ +
                                QStringLiteral(" where store_no=:s and order_no=:o order by seq_no"),
                            {{"s", store}, {"o", orderNo}});
    std::vector<QVariantMap> out;
    while (q.next())
        out.push_back(ColumnValues(q, desc_, lineCols_));
    return out;
}

void OrderCopy::flagSource(const QString& store, const QString& orderNo, const QString& flag) {
    src_.execSql(
        QStringLiteral("update ") + srcHead_ +
            QStringLiteral(" set trans_flag=:f where store_no=:s and order_no=:o and trans_flag=:sel"),
        {{"f", flag}, {"s", store}, {"o", orderNo}, {"sel", selectedFlag_}});
}

// The book of a line from another platform, found in this database by ISBN, then by the
// publisher part of it, else made here with its zero stock row.
OrderCopy::Match OrderCopy::matchBook(const QVariantMap& line) {
    Match m;
    QString isbn = trimmed(line.value("isbn")).remove(u'-').remove(QChar(0xFF0D));
    QString publish = core::SplitTextByWidth(trimmed(line.value("publish")), 24).value(0, QStringLiteral(""));
    if (isbn.size() > 13) {
        isbn = core::SplitTextByWidth(isbn, 19).value(0);
    } else {
        const QString code = core::GetIsbnPublisherCode(isbn);
        if (code != u"-1") {
            const QVariant name =
                local_.scalar(QStringLiteral("select name from wq_publish where pub_no=:p"), {{"p", code}});
            if (!name.isNull())
                publish = trimmed(name);
        }
    }
    m.isbn = isbn;
    const QVariantMap own{{"s", ctx_.ownStore}, {"isbn", isbn}};
    db::Query exact = local_.exec(
        QStringLiteral(
            "select id,publish from wq_bookinfo where store_no=:s and isbn=:isbn order by id desc"),
        own);
    if (exact.next()) {
        m.id = exact.value(0).toInt();
        m.publish = trimmed(exact.value(1));
        return m;
    }
    exact.finish();
    QString key;
    if (isbn.size() <= 13) {
        if (isbn.startsWith(u'7') && isbn.size() == 10)
            key = isbn.left(9);
        else if (isbn.startsWith(QStringLiteral("9787")) && (isbn.size() == 13 || isbn.size() == 12))
            key = isbn.mid(3, 9);
    }
    if (!key.isEmpty()) {
        db::Query like =
            local_.exec(QStringLiteral("select id,publish from wq_bookinfo where store_no=:s and isbn "
                                       "like :k order by id desc"),
                        {{"s", ctx_.ownStore}, {"k", u'%' + key + u'%'}});
        if (like.next()) {
            m.id = like.value(0).toInt();
            m.publish = trimmed(like.value(1));
            return m;
        }
    }
    const QString name = trimmed(line.value("book_name"));
    m.id = core::NewMaxId(QStringLiteral("BOOKINFO"));
    m.publish = publish;
    local_.execSql(
        QStringLiteral(
            "insert into wq_bookinfo(id,isbn,name,publish,author,price,in_price,discount,in_discount,"
            "sale_discount,fst_lib,fst_price,cost_price,isbn_class,cover,pack,print_time,trans_flag,"
            "trans_time,input_time,name_jp,busi_class,store_no) values(:id,:isbn,:name,:publish,:author,"
            ":price,:price,1.0,1.0,1.0,0,1.0,0.0,0,0,50,1,'0',current_timestamp,current_timestamp,:jp,"
            ":busi,:s)"),
        {{"id", m.id},
         {"isbn", isbn},
         {"name", name},
         {"publish", publish},
         {"author", trimmed(line.value("author")).left(48)},
         {"price", line.value("price")},
         {"jp", core::GetPinyinInitials(name)},
         {"busi", QStringLiteral("图书")},
         {"s", ctx_.ownStore}});
    local_.execSql(
        QStringLiteral("insert into wq_libup(book_id,lib,lib_low,store_no,lib_no,sts,sts_time,trans_flag,"
                       "lib_position) values(:id,0,0,:s,:lib,'0',current_timestamp,'0','')"),
        {{"id", m.id}, {"s", ctx_.ownStore}, {"lib", o_.libNo}});
    return m;
}

// The titles of an order's lines this store holds under a number whose row here does not stand for
// the head's: this store's own book where the head holds another book of that number. Booked at the
// other site, or here, a line would move the stock of the wrong book. Whatever was edited here since,
// a title recorded as come down is the head's copy. A line on a number the head holds no title of
// goes neither way, whatever the record says: the head deleted or merged its title since, so up the
// head would hold stock of no title, and down the stock would go onto this store's own book of that
// number or onto no title at all. The decisions made for them are left in `decided`, to be recorded
// with the order.
OrderCopy::Clashes OrderCopy::clashingTitles(const QString& headStore, const std::vector<QVariantMap>& lines,
                                             std::vector<std::pair<int, Origin>>& decided) {
    decided.clear();
    std::vector<int> ids;
    for (const QVariantMap& l : lines)
        if (!l.value("book_id").isNull() &&
            std::find(ids.begin(), ids.end(), l.value("book_id").toInt()) == ids.end())
            ids.push_back(l.value("book_id").toInt());
    db::Connection& head = download_ ? src_ : desc_;
    // The titles of those numbers at a site, in one statement per chunk.
    const auto found = [&ids](db::Connection& c, const QString& store) {
        QHash<int, TitleCard> out;
        ForEachIdChunk(ids, [&](const std::vector<int>& chunk) {
            QVariantMap params{{"s", store}};
            db::Query q = c.exec(QStringLiteral("select id,") + TitleCardColumns() +
                                     QStringLiteral(" from wq_bookinfo where store_no=:s and id in (") +
                                     IdParams(chunk, params) + u')',
                                 params);
            while (q.next())
                out.insert(q.value(0).toInt(), TitleCardAt(q, 1));
        });
        return out;
    };
    Clashes out;
    const QHash<int, TitleCard> there = found(head, headStore);
    for (int id : ids)
        if (!there.contains(id))
            out.missing << QString::number(id);
    // Down, only a line on a title the head holds can name another book.
    if (download_ && there.isEmpty())
        return out;
    const QHash<int, TitleCard> here = found(local_, ctx_.ownStore);
    if (here.isEmpty())
        return out;
    if (!origins_)
        origins_.emplace(TitleOrigins(ctx_, headStore));
    std::vector<int> both;
    for (int id : ids)
        if (here.contains(id) && (!download_ || there.contains(id)))
            both.push_back(id);
    origins_->load(both);
    for (int id : both) {
        const auto mine = here.value(id);
        const auto it = there.constFind(id);
        const HeadRow beside = it == there.constEnd() ? HeadRow::None : TitleBeside(mine, *it);
        const Origins::Decision d = origins_->decide(id, beside);
        if (d.fresh)
            decided.push_back({id, d.origin});
        // A number held for good goes on no order of the head's row of it, whatever that row holds.
        if (d.origin != Origin::Copy && beside != HeadRow::None) {
            out.other.append({QString::number(id), TitleDifference(mine, *it, d.origin == Origin::Own)});
        }
    }
    return out;
}

void OrderCopy::reportClashes(const QString& orderNo, const Clashes& clashes) const {
    if (!ctx_.report)
        return;
    const QString other = download_ ? QStringLiteral("本店是另一书目") : QStringLiteral("对方是另一书目");
    const QString notCopied = download_ ? QStringLiteral("，未下取") : QStringLiteral("，未上传");
    const QString head = QStringLiteral("注意: 单号") + orderNo + QStringLiteral("的书目编号");
    // A line each for another book, so that each says what differs.
    for (const auto& [id, difference] : clashes.other)
        ctx_.report(head + id + other + notCopied + difference);
    if (!clashes.missing.isEmpty())
        ctx_.report(head + clashes.missing.join(u',') + QStringLiteral("对方没有此书目") + notCopied);
}

void OrderCopy::recordOrigins(const std::vector<std::pair<int, Origin>>& decided) {
    for (const auto& [id, origin] : decided)
        origins_->record(id, origin);
}

void OrderCopy::recordAlone(const std::vector<std::pair<int, Origin>>& decided) {
    if (decided.empty())
        return;
    db::Transaction tx(local_);
    recordOrigins(decided);
    tx.commit();
}

void OrderCopy::fail(const QString& orderNo, const std::exception& e) const {
    if (ctx_.report) {
        ctx_.report((download_ ? QStringLiteral("下取") : QStringLiteral("上传")) +
                    QStringLiteral("单据有错,注意重传!"));
        ctx_.report(QStringLiteral("单号:") + orderNo);
    }
    throw TransAbort(QString::fromStdString(e.what()));
}

void OrderCopy::run() {
    if (!prepare())
        return;
    QVariantMap params;
    const QString where = selection(params);
    if (where.isEmpty())
        return;
    std::vector<QVariantMap> heads;
    {
        db::Query q = src_.exec(QStringLiteral("select ") + ColumnSelect(src_, QString(), headCols_) +
                                    QStringLiteral(" from ") + srcHead_ + where,
                                params);
        while (q.next())
            heads.push_back(ColumnValues(q, desc_, headCols_));
    }
    if (heads.empty())
        return;
    if (insertHead_) {
        desc_.execSql(QStringLiteral("insert into wq_configure(name,myvalue) values(:n,:v)"),
                      {{"n", QStringLiteral("STORE_ORDERHEAD_") + ctx_.ownStore.trimmed()}, {"v", head_}});
    }

    const QString headInsert = ColumnInsertSql(desc_, descHead_, headCols_);
    const QString lineInsert = ColumnInsertSql(desc_, descLines_, lineCols_);
    int headCount = 0, lineCount = 0;
    for (QVariantMap head : heads) {
        const QString srcStore = trimmed(head.value("store_no"));
        const QString srcNo = trimmed(head.value("order_no"));
        const QString srcKind = trimmed(head.value("ctype"));
        // Named as a clash by an earlier pass of this click: it waits here, unsent, for the next.
        const QString heldKey = (download_ ? QStringLiteral("down/") : QStringLiteral("up/")) + srcHead_ +
                                u'/' + srcStore + u'/' + srcNo;
        if (ctx_.heldOrders && ctx_.heldOrders->contains(heldKey))
            continue;
        if (!download_ && kind_ == 0 && head.value("ctype").isNull()) {
            flagSource(srcStore, srcNo, QStringLiteral("1"));
            continue;
        }
        if (download_ && kind_ == 3 && editMarked(srcKind, srcNo))
            continue;

        const QString newNo = head_ + srcNo;
        const QString newKind = mapped_ ? mappedKind(kind_, srcKind, o_) : srcKind;
        const QString descStore = download_ ? ctx_.ownStore : mapped_ ? o_.centreNo : srcStore;
        const QVariantMap descKey{{"s", descStore}, {"o", newNo}, {"k", newKind}};

        std::vector<QVariantMap> lines = readLines(srcStore, srcNo);
        // Whose the titles of its lines are, as decided for this order: recorded with it.
        std::vector<std::pair<int, Origin>> decided;
        // Another store's order naming a title whose number this store uses for its own book, or a
        // number that store holds no title of, stays there unsent, named at every click, until the
        // title is set right. The head's orders for this store filed under this store's number
        // (TRANSMODE "3") name the head's titles all the same.
        std::optional<Clashes> held;
        if (download_ && o_.useThirdPlatform != u"1") {
            const QString headStore = srcStore != ctx_.ownStore ? srcStore : o_.centreNo.trimmed();
            if (!headStore.isEmpty() && headStore != ctx_.ownStore) {
                Clashes clashes = clashingTitles(headStore, lines, decided);
                if (!clashes.empty())
                    held = std::move(clashes);
            }
        }
        // The other way, this store's own book of a number the head uses for its own, or a number
        // the head holds no title of, goes on no order of the head's, nor on one of this store's
        // that moves the head's stock: the order is named and waits here unsent, all the click.
        if (!download_ && (mapped_ || o_.libModeSel == u"1") && o_.useThirdPlatform != u"1") {
            Clashes clashes = clashingTitles(o_.centreNo, lines, decided);
            if (!clashes.empty())
                held = std::move(clashes);
        }
        const bool foundThere =
            desc_
                .scalar(QStringLiteral("select count(*) from ") + descHead_ +
                            QStringLiteral(" where store_no=:s and order_no=:o and ctype=:k"),
                        descKey)
                .toInt() > 0;
        if (held) {
            // Held whether or not a run that stopped ahead of its flag copied it: what that run
            // booked (the whole order, or a part an older release left) would move the stock of a
            // title that is not the head's, so it is moved back and the order goes, and comes whole
            // once the hold lifts. One changed there since is left as it is.
            if (foundThere && !firstPass_ && compareThere(descKey, lines) != Found::Other) {
                Unmoved unmoved;
                try {
                    db::RunInRetriedTransaction(desc_, [&] {
                        if (download_)
                            recordOrigins(decided);
                        unmoved = undoPartial(descStore, newNo, true);
                    });
                } catch (const std::exception& e) {
                    fail(srcNo, e);
                }
                if (!download_)
                    recordAlone(decided);
                reportUnmoved(srcNo, unmoved);
            } else {
                recordAlone(decided);
            }
            reportClashes(srcNo, *held);
            if (!download_ && ctx_.heldOrders)
                ctx_.heldOrders->insert(heldKey);
            continue;
        }
        // An order found there went over in a run that stopped before its flag here (or whose
        // flag was lost): with the same lines it is taken as there; with a part of them, what went
        // is undone and the order copied again; changed since at either site, it is named and
        // both sites keep what they have.
        bool undo = false;
        if (foundThere) {
            if (firstPass_)
                continue; // taken by an earlier run of the first pass
            const Found found = compareThere(descKey, lines);
            if (found == Found::Same) {
                recordAlone(decided);
                flagSource(srcStore, srcNo, flagAfter_);
                continue;
            }
            if (found == Found::Other) {
                recordAlone(decided);
                reportOtherLines(ctx_, srcNo, newNo, download_);
                if (ctx_.heldOrders)
                    ctx_.heldOrders->insert(heldKey);
                continue;
            }
            undo = true;
        }

        head["order_no"] = newNo;
        if (mapped_) {
            head["client_id"] = descPartner_;
            head["money_pf"] = 0;
        }
        if (o_.useThirdPlatform == u"1")
            head["cflag"] = QStringLiteral("A");
        if (head.contains("remark"))
            head["remark"] = core::StripQuotes(head.value("remark").toString());
        head["ctype"] = newKind;
        if (download_)
            head["trans_flag"] = QStringLiteral("1");
        else if (mapped_)
            head["trans_flag"] = QStringLiteral("0");
        else if (kind_ == 0)
            head["trans_flag"] = o_.transFlagModeSell == u"0" ? QStringLiteral("0") : QStringLiteral("1");
        else
            head["trans_flag"] = o_.transFlagModeLoad == u"0" ? QStringLiteral("0") : QStringLiteral("1");
        head["store_no"] = descStore;

        int written = 0;
        try {
            db::RunInRetriedTransaction(desc_, [&] {
                written = 0;
                if (download_)
                    recordOrigins(decided);
                if (undo)
                    undoPartial(descStore, newNo, false);
                desc_.execSql(headInsert, head);
                if (o_.addMemberMoneys == u"1" && kind_ == 0 && !download_ && srcKind == u"S" &&
                    !trimmed(head.value("client_ono")).isEmpty() && head.value("client_id").toInt() == 1)
                    core::UpdateMemberSpending(trimmed(head.value("client_ono")),
                                               head.value("money_s").toDouble(), desc_);
                for (QVariantMap line : lines) {
                    if (o_.useThirdPlatform == u"1") {
                        const Match m = matchBook(line);
                        line["book_id"] = m.id;
                        line["isbn"] = m.isbn;
                        line["publish"] = m.publish;
                    } else {
                        if (skippedLine(line))
                            continue;
                        line["isbn"] = trimmed(line.value("isbn"));
                    }
                    line["order_no"] = newNo;
                    line["book_name"] = core::StripQuotes(line.value("book_name").toString());
                    int w = startLib_;
                    if (mapped_) {
                        if (download_ && downAddDeftLibNo_ == u"0")
                            w = line.value("lib_no").toInt();
                        else if (!download_)
                            w = upDescLibNo_;
                        line["lib_no"] = w;
                        line["exch_rate"] = 0;
                        line["client_id"] = descPartner_;
                        line["ctype"] = newKind;
                    }
                    const int bookId = line.value("book_id").toInt();
                    if (o_.transGetLibPosition == u"1" && !download_ && kind_ == 2) {
                        const QString position = core::StripQuotes(trimmed(desc_.scalar(
                            QStringLiteral(
                                "select lib_position from wq_libup where store_no=:s and book_id=:b "
                                "and lib_no=:l"),
                            {{"s", o_.centreNo}, {"b", bookId}, {"l", w}})));
                        line["lib_position"] = position.isNull() ? QStringLiteral("") : position;
                    } else if (line.contains("lib_position")) {
                        line["lib_position"] = core::StripQuotes(line.value("lib_position").toString());
                    }
                    line["store_no"] = descStore;
                    desc_.execSql(lineInsert, line);
                    applyMove(stockMove(newKind, line.value("lib_no").toInt()), bookId,
                              line.value("book_num").toInt(), false);
                    if (download_ && useSaveInUptInDisc_ == u"1" && mapped_ && newKind == u"I")
                        desc_.execSql(
                            QStringLiteral(
                                "update wq_bookinfo set in_discount=:d where store_no=:s and id=:id"),
                            {{"d", line.value("discount")}, {"s", ctx_.ownStore}, {"id", bookId}});
                    ++written;
                    if (ctx_.rowWritten)
                        ctx_.rowWritten();
                }
            });
        } catch (const std::exception& e) {
            fail(srcNo, e);
        }
        {
            // Up, this store's side is the source: the records go with the order's flag.
            db::Transaction flag(src_);
            if (!download_)
                recordOrigins(decided);
            flagSource(srcStore, srcNo, flagAfter_);
            flag.commit();
        }
        ++headCount;
        lineCount += written;
    }

    if (headCount == 0 || !ctx_.report)
        return;
    QString headLabel, lineLabel;
    if (kind_ == 2 && !download_) {
        headLabel = QStringLiteral("报订单转收订单/进货退货单转销售退货单");
        lineLabel = headLabel + QStringLiteral("明细");
    } else if (kind_ == 0 || kind_ == 2) {
        headLabel = QStringLiteral("销售/收订表");
        lineLabel = QStringLiteral("销售/收订明细表");
    } else {
        headLabel = QStringLiteral("进货/报订表");
        lineLabel = QStringLiteral("进货/报订明细表");
    }
    const QString down = download_ ? QStringLiteral("下取") : QString();
    ctx_.report(headLabel + down + QStringLiteral("新增记录： ") + QString::number(headCount) +
                QStringLiteral(" 条"));
    ctx_.report(lineLabel + down + QStringLiteral("新增记录： ") + QString::number(lineCount) +
                QStringLiteral(" 条"));
}

} // namespace

void TransOrder(const TransContext& ctx, const OrderOptions& options, const QString& store, int kind) {
    OrderCopy(ctx, options, store, kind).run();
}

void TransPay(const TransContext& ctx, const QString& store) {
    db::Connection& src = *ctx.sides.source;
    db::Connection& desc = *ctx.sides.desc;
    const QVariantMap params{{"store_no", store}};
    if (CountRows(src, QStringLiteral("from wq_pay where store_no=:store_no and trans_flag='0'"), params) ==
        0)
        return;
    const QStringList headCols = sharedColumns(src, desc, QStringLiteral("wq_pay"), kPayColumns);
    const QStringList lineCols = sharedColumns(src, desc, QStringLiteral("wq_paymemo"), kPayLineColumns);
    std::vector<QVariantMap> heads;
    {
        db::Query q = src.exec(QStringLiteral("select ") + ColumnSelect(src, QString(), headCols) +
                                   QStringLiteral(" from wq_pay where store_no=:store_no and trans_flag='0' "
                                                  "order by order_date"),
                               params);
        while (q.next())
            heads.push_back(ColumnValues(q, desc, headCols));
    }
    const QString headInsert = ColumnInsertSql(desc, QStringLiteral("wq_pay"), headCols);
    const QString lineInsert = ColumnInsertSql(desc, QStringLiteral("wq_paymemo"), lineCols);
    const QString flagSent =
        QStringLiteral("update wq_pay set trans_flag='1' where store_no=:s and order_no=:o");
    int headCount = 0, lineCount = 0;
    for (QVariantMap head : heads) {
        const QString headStore = trimmed(head.value("store_no"));
        const QString no = trimmed(head.value("order_no"));
        const QVariantMap key{{"s", headStore}, {"o", no}};
        std::vector<QVariantMap> lines;
        {
            db::Query q = src.exec(QStringLiteral("select ") + ColumnSelect(src, QString(), lineCols) +
                                       QStringLiteral(" from wq_paymemo where store_no=:s and order_no=:o "
                                                      "order by seq_no"),
                                   key);
            while (q.next())
                lines.push_back(ColumnValues(q, desc, lineCols));
        }
        // A voucher found there went over in a run that stopped before its flag here (or whose flag
        // was lost): with the same lines it is taken as there; with a part of them it is written
        // again, its settling being the same; changed since at either site, it is named and both
        // sites keep what they have.
        const bool found =
            desc.scalar(QStringLiteral("select count(*) from wq_pay where store_no=:s and order_no=:o"), key)
                .toInt() > 0;
        if (found) {
            QStringList facts;
            for (const char* f : {"sub_order_no", "ctype", "money_sum", "money_pay", "money_no"})
                if (lineCols.contains(QLatin1String(f)))
                    facts << QString::fromLatin1(f);
            LineFacts copied;
            for (const QVariantMap& l : lines)
                copied[l.value("seq_no").toInt()] = lineFacts(l, facts);
            const Found there = compareLines(desc, QStringLiteral("wq_paymemo"), facts, key, copied);
            if (there == Found::Same) {
                src.execSql(flagSent, key);
                continue;
            }
            if (there == Found::Other) {
                reportOtherLines(ctx, no, no, false);
                continue;
            }
        }
        head["trans_flag"] = QStringLiteral("0");
        head["store_no"] = headStore;
        try {
            db::RunInRetriedTransaction(desc, [&] {
                if (found) {
                    desc.execSql(QStringLiteral("delete from wq_paymemo where store_no=:s and order_no=:o"),
                                 key);
                    desc.execSql(QStringLiteral("delete from wq_pay where store_no=:s and order_no=:o"), key);
                }
                desc.execSql(headInsert, head);
                for (QVariantMap line : lines) {
                    line["store_no"] = trimmed(line.value("store_no"));
                    desc.execSql(lineInsert, line);
                    const QString sub = trimmed(line.value("sub_order_no"));
                    if (sub == u"其它费用" || sub == u"预收款扣除" || sub == u"预付款扣除" ||
                        trimmed(line.value("trans_flag")) != u"0")
                        continue;
                    const QString kind = trimmed(line.value("ctype"));
                    const core::OrderKind* k = kind.isEmpty() ? nullptr : core::findOrderKind(kind.at(0));
                    if (!k || k->side == core::OrderSide::Both)
                        continue;
                    desc.execSql(
                        QStringLiteral("update ") + core::headerTableOf(k->side) +
                            QStringLiteral(" set money_no=:m where store_no=:s and order_no=:o and ctype=:k"),
                        {{"m", line.value("money_no")},
                         {"s", line.value("store_no")},
                         {"o", sub},
                         {"k", kind}});
                }
            });
        } catch (const std::exception& e) {
            if (ctx.report) {
                ctx.report(QStringLiteral("上传收款/付款单有错,注意重传!"));
                ctx.report(QStringLiteral("单号:") + no);
            }
            throw TransAbort(QString::fromStdString(e.what()));
        }
        src.execSql(flagSent, key);
        ++headCount;
        lineCount += static_cast<int>(lines.size());
    }
    Summary(ctx, QStringLiteral("收款/付款表新增"), headCount);
    if (headCount > 0 && ctx.report)
        ctx.report(QStringLiteral("收款/付款明细表新增记录： ") + QString::number(lineCount) +
                   QStringLiteral(" 条"));
}

} // namespace exchange
