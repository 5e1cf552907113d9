/*
 * Fills two floating grids with what the database holds on one book: its stock per store and
 * warehouse, and its past lines of one kind. Both windows share a base that builds the grid and
 * closes on Escape, and each opens its dataset in the constructor so the grid can be bound before
 * the first ShowBook. ShowBook then closes the dataset, binds the new book and opens it again. One
 * table of line kinds serves both the names and letters offered to callers and the choice between
 * the purchase and the sales table.
 */
#include "stock/AnalysisPopups.h"

#include "core/Dialect.h"
#include "core/RunState.h"
#include "db/DatasetModel.h"
#include "stock/RedRows.h"
#include "ui/FormWidgets.h"

#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace stock {

namespace {

// purchaseSide picks the table the lines are read from: true is wq_loadmemo, false is wq_sellmemo.
// Letters must stay unique in the list below, because the history finds the side by letter.
struct HistoryKind {
    const char* name;
    const char* letter;
    bool purchaseSide;
};
constexpr HistoryKind kHistoryKinds[] = {
    {"进货单", "I", true},  {"进货退货单", "B", true}, {"批销退货单", "C", false},
    {"销售单", "S", false}, {"报订单", "X", true},     {"收订单", "Y", false},
    {"转仓单", "L", true},  {"分发单", "D", false},    {"分发退货单", "K", false}};

constexpr ui::GridColumn kStoreColumns[] = {{"store_name", "店名"}, {"lib_no", "仓号"}, {"lib", "库存"}};
constexpr ui::GridColumn kHistoryColumns[] = {
    {"name", "供应商名称"}, {"book_num", "数量"}, {"sts_time", "下单日期"}};

} // namespace

QStringList HistoryKindNames() {
    QStringList names;
    for (const HistoryKind& k : kHistoryKinds)
        names << QString::fromUtf8(k.name);
    return names;
}

// The name must match exactly, spaces included; a name not in the list gives "I", the purchase
// kind.
QString HistoryKindLetter(const QString& name) {
    for (const HistoryKind& k : kHistoryKinds)
        if (name == QString::fromUtf8(k.name))
            return QLatin1String(k.letter);
    return QStringLiteral("I");
}

// The named periods are tried first, then the trimmed text as a number: " 45 " gives 45, while
// "-3", "abc" and an empty text give nullopt. 0 is a valid result and differs from nullopt.
std::optional<int> HistoryPeriodDays(const QString& text) {
    static const QHash<QString, int> named{{QStringLiteral("一个月"), 30},
                                           {QStringLiteral("三个月"), 90},
                                           {QStringLiteral("半年"), 180},
                                           {QStringLiteral("一年"), 365},
                                           {QStringLiteral("全部"), 0}};
    const QString t = text.trimmed();
    if (named.contains(t))
        return named.value(t);
    bool ok = false;
    const int days = t.toInt(&ok);
    return ok && days >= 0 ? std::optional<int>(days) : std::nullopt;
}

AnalysisPopup::AnalysisPopup(QWidget* owner, const QString& objectName, const QString& caption)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(objectName);
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(DBGrid1);
    resize(320, 220);
}

// close() also disposes of the window, because of WA_DeleteOnClose, so the key goes no further
// after it.
void AnalysisPopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

TFM_StoreLib::TFM_StoreLib(QWidget* owner)
    : AnalysisPopup(owner, QStringLiteral("FM_StoreLib"), QStringLiteral("分店库存")) {
    TQ_List.setSql(
        QStringLiteral("select b.store_name, a.lib_no, a.lib from wq_libup a join wq_store b"
                       " on b.store_no=a.store_no where a.book_id=:book_id order by a.store_no, a.lib_no"));
    TQ_List.setParam(QStringLiteral("book_id"), 0);
    TQ_List.open();
    ui::BindRowListGrid(DBGrid1, &TQ_List, kStoreColumns);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

// The SQL set in the constructor stays; a new value for book_id takes effect when the dataset is
// opened again.
void TFM_StoreLib::ShowBook(int bookId) {
    TQ_List.close();
    TQ_List.setParam(QStringLiteral("book_id"), bookId);
    TQ_List.open();
}

TFM_AlyInHist::TFM_AlyInHist(QWidget* owner)
    : AnalysisPopup(owner, QStringLiteral("FM_AlyInHist"), QStringLiteral("进货/进货退货史")) {
    // Names the same five columns as the statement in ShowBook, so the grid, the date format and
    // the ctype lookup below find their fields in either one.
    TQ_List.setSql(core::sql::NoRows(
        QStringLiteral("select b.name, a.book_name, a.book_num, a.sts_time, a.ctype from wq_loadmemo a,"
                       " wq_client b")));
    TQ_List.open();
    TQ_List.setDisplayFormatter(QStringLiteral("sts_time"), [](const QVariant& v) {
        return v.toDateTime().toString(QStringLiteral("yyyy年MM月dd日 hh:mm"));
    });
    db::DatasetModel* model = ui::BindRowListGrid(DBGrid1, &TQ_List, kHistoryColumns);
    // Stands between the dataset's model and the grid. ctype is read from the dataset although the
    // grid has no such column, and is trimmed so that padding does not defeat the comparison.
    auto* red = new RedRows(
        [this](const QModelIndex& i) {
            return TQ_List.valueAt(i.row(), TQ_List.fieldIndex(QStringLiteral("ctype")))
                       .toString()
                       .trimmed() == u"B";
        },
        DBGrid1);
    red->setSourceModel(model);
    DBGrid1->setModel(red);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    move(x(), 200);
}

// An unknown letter is read from the purchase table. For example "S" reads wq_sellmemo and "L"
// reads wq_loadmemo.
void TFM_AlyInHist::ShowBook(int bookId, const QString& kind, const QDateTime& since) {
    bool purchaseSide = true;
    for (const HistoryKind& k : kHistoryKinds)
        if (kind == QLatin1String(k.letter))
            purchaseSide = k.purchaseSide;
    QVariantMap params{{QStringLiteral("store_no"), core::G().Gs_StoreNo},
                       {QStringLiteral("book_id"), bookId},
                       {QStringLiteral("ctype"), kind}};
    QString sql =
        QStringLiteral("select b.name, a.book_name, a.book_num, a.sts_time, a.ctype from %1 a, wq_client b"
                       " where a.store_no=b.store_no and a.client_id=b.id and a.store_no=:store_no"
                       " and a.book_id=:book_id and a.ctype=:ctype")
            .arg(purchaseSide ? QStringLiteral("wq_loadmemo") : QStringLiteral("wq_sellmemo"));
    // The condition and its parameter are added together, so an invalid since leaves no unbound
    // name in the statement. The bound is inclusive.
    if (since.isValid()) {
        sql += QStringLiteral(" and a.sts_time>=:sts_time");
        params.insert(QStringLiteral("sts_time"), since);
    }
    TQ_List.close();
    TQ_List.setSql(sql + QStringLiteral(" order by a.sts_time desc"));
    TQ_List.setParams(params);
    TQ_List.open();
}

} // namespace stock
