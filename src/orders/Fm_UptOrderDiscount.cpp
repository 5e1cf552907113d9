/*
 * Loads one saved order of the current store as a header row and its lines, lets discounts be
 * typed per line or set for all at once, and hands both datasets to the save. OpenForOrder and
 * Et_OrderNoEnter run their checks before QryOrderMemo fills the datasets. Hooks on TQ_BookSInfo
 * recalculate, validate and refresh the totals as lines change. Alongside runs an edit mark in the
 * operation log, remembered in two members so that it can be cleared when the order is changed,
 * saved or closed.
 */
#include "orders/Fm_UptOrderDiscount.h"

#include "core/OpLog.h"
#include "core/OrderKinds.h"
#include "core/OrderLines.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "db/DatasetModel.h"
#include "db/DbError.h"
#include "orders/HandlerGuard.h"
#include "orders/OrderDiscountWork.h"
#include "orders/OrderGridParts.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace orders {

namespace {

// Pairs with kCaptions by position: index 3 gives PRICE the caption 单价. The caption loop runs to
// the length of this list, so a column added here needs its caption at the same place there.
const QStringList kColumns{
    QStringLiteral("SEQ_NO"),   QStringLiteral("PUBLISH"),  QStringLiteral("BOOK_NAME"),
    QStringLiteral("PRICE"),    QStringLiteral("BOOK_NUM"), QStringLiteral("DISCOUNT"),
    QStringLiteral("ADD_MESG"), QStringLiteral("MONEY_M"),  QStringLiteral("MONEY_S"),
    QStringLiteral("ISBN"),     QStringLiteral("REMARK"),   QStringLiteral("BOOK_ID")};
const QStringList kCaptions{QStringLiteral("序号"),     QStringLiteral("出版社"), QStringLiteral("名称"),
                            QStringLiteral("单价"),     QStringLiteral("数量"),   QStringLiteral("折扣"),
                            QStringLiteral("其它信息"), QStringLiteral("码洋"),   QStringLiteral("实洋"),
                            QStringLiteral("ISBN"),     QStringLiteral("备注"),   QStringLiteral("书目编号")};

// Only the discount and the extra text are typed in.
class DiscountLinesModel : public db::DatasetModel {
public:
    using db::DatasetModel::DatasetModel;
    // A column without a dataset field gets an empty name and so loses the editable flag too.
    // Upper-casing lets field names match whatever their case.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = db::DatasetModel::flags(index);
        const int field = fieldOfColumn(index.column());
        const QString name = field >= 0 ? dataset()->fieldName(field).toUpper() : QString();
        if (name != u"DISCOUNT" && name != u"ADD_MESG")
            f &= ~Qt::ItemIsEditable;
        return f;
    }
};

// The C locale keeps the decimal sign a point on every machine: 1234.5 with two decimals gives
// 1234.50.
QString fixed(double v, int decimals) {
    return QLocale::c().toString(v, 'f', decimals);
}

} // namespace

TFm_UptOrderDiscount::TFm_UptOrderDiscount(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Fm_UptOrderDiscount"));
    setWindowTitle(QStringLiteral("修改单据折扣"));
    setAttribute(Qt::WA_DeleteOnClose);
    TQ_BookSInfo.OnFieldChange = [](db::Dataset& d, int field) {
        if (d.fieldName(field).compare(QStringLiteral("discount"), Qt::CaseInsensitive) == 0)
            RecalcDiscountLine(d);
    };
    // Vetoes a post by throwing db::Abort once the user has been told. Null is tested before the
    // value is read as a number. Both ends are allowed: 0 and 1 pass, 1.2 and -0.1 are refused.
    TQ_BookSInfo.BeforePost = [](db::Dataset& d) {
        if (d.isNull(QStringLiteral("discount"))) {
            ui::ShowMessage(QStringLiteral("注意！折扣不能为空!"));
            throw db::Abort();
        }
        const double discount = d.asFloat(QStringLiteral("discount"));
        if (discount > 1.0 || discount < 0.0) {
            ui::ShowMessage(QStringLiteral("折扣不能大于1"));
            throw db::Abort();
        }
    };
    TQ_BookSInfo.AfterPost = [this](db::Dataset&) { updateTotals(); };
    TQ_BookSInfo.setDisplayFormatter(QStringLiteral("discount"), DecimalFormatter(2, 6));
    for (const char* f : {"price", "money_m", "money_s"})
        TQ_BookSInfo.setDisplayFormatter(QString::fromLatin1(f), [](const QVariant& v) {
            return v.isNull() ? QString() : fixed(v.toDouble(), 2);
        });
    buildControls();
}

TFm_UptOrderDiscount::~TFm_UptOrderDiscount() = default;

void TFm_UptOrderDiscount::buildControls() {
    Label_OrderType = new QLabel(QStringLiteral("单号"), this);
    Et_OrderNo = new QLineEdit(this);
    Et_OrderNo->setObjectName(QStringLiteral("Et_OrderNo"));
    CT_Discount = new QLineEdit(this);
    CT_Discount->setObjectName(QStringLiteral("CT_Discount"));
    CT_Discount->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.+\\-]*")), CT_Discount));
    CT_Discount->setMaximumWidth(80);
    Btn_Save = new QPushButton(QStringLiteral("&S保存"), this);
    Btn_Close = new QPushButton(QStringLiteral("&Q退出"), this);
    for (QPushButton* b : {Btn_Save, Btn_Close})
        b->setAutoDefault(false);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    model_ = new DiscountLinesModel(&TQ_BookSInfo, this);
    model_->setVisibleFields(kColumns);
    for (qsizetype i = 0; i < kColumns.size(); ++i)
        model_->setCaption(kColumns[i], kCaptions[i]);
    model_->bindView(DBGrid1);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    DBGrid1->setStyleSheet(QStringLiteral("QTableView { background-color: #A6CAF0; }"));

    auto* head = new QHBoxLayout;
    head->addWidget(Label_OrderType);
    head->addWidget(Et_OrderNo);
    head->addSpacing(12);
    head->addWidget(new QLabel(QStringLiteral("统一折扣"), this));
    head->addWidget(CT_Discount);
    head->addStretch();
    head->addWidget(Btn_Save);
    head->addWidget(Btn_Close);

    auto* totals = new QHBoxLayout;
    auto total = [this, totals](const QString& caption) {
        totals->addWidget(new QLabel(caption, this));
        auto* l = new QLabel(this);
        l->setMinimumWidth(70);
        l->setFrameShape(QFrame::StyledPanel);
        totals->addWidget(l);
        return l;
    };
    ST_RecNum = total(QStringLiteral("品种数"));
    ST_BookNum = total(QStringLiteral("总数量"));
    ST_MoneyM = total(QStringLiteral("总码洋"));
    ST_MoneyS = total(QStringLiteral("总实洋"));
    ST_DiscountSum = total(QStringLiteral("总折扣"));
    ST_AveDiscount = total(QStringLiteral("平均折扣"));
    totals->addStretch();

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    top->addLayout(head);
    top->addWidget(DBGrid1, 1);
    top->addLayout(totals);
    resize(900, 520);

    ui::connectGuarded(Btn_Save, &QPushButton::clicked, this, [this] { guard([this] { Btn_SaveClick(); }); });
    ui::connectGuarded(Btn_Close, &QPushButton::clicked, this, &QWidget::close);
    for (QWidget* w : std::initializer_list<QWidget*>{Et_OrderNo, CT_Discount, DBGrid1})
        w->installEventFilter(this);
}

bool TFm_UptOrderDiscount::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the grid posts the line still in edit. Returning false lets the view go on to handle
    // its own focus change.
    if (event->type() == QEvent::FocusOut && watched == DBGrid1 && TQ_BookSInfo.isOpen() &&
        TQ_BookSInfo.state() != db::Dataset::State::Browse) {
        guard([this] { TQ_BookSInfo.post(); });
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == Et_OrderNo && enter) {
        guard([this] { Et_OrderNoEnter(); });
        return true;
    }
    if (watched == CT_Discount && enter) {
        guard([this] { CT_DiscountEnter(); });
        return true;
    }
    if (watched == DBGrid1) {
        // Lines cannot be deleted here.
        if (key->key() == Qt::Key_Delete && key->modifiers().testFlag(Qt::ControlModifier))
            return true;
        // Enter moves the dataset one line down, then sets the view to that row in the same
        // column. With no current cell the column is -1, which becomes 0. On the last line the key
        // is swallowed by the test below.
        if (enter && TQ_BookSInfo.isOpen() && TQ_BookSInfo.recNo() < TQ_BookSInfo.recordCount()) {
            const int column = DBGrid1->currentIndex().column();
            guard([this] { TQ_BookSInfo.next(); });
            DBGrid1->setCurrentIndex(model_->index(TQ_BookSInfo.currentRow(), std::max(column, 0)));
            return true;
        }
        if (enter)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The window is built only after the kind, the right and the order have passed, so a refusal
// leaves nothing to clean up. It is returned without being shown here, and it deletes itself on
// close, so a plain pointer kept by the caller would dangle after that.
TFm_UptOrderDiscount* TFm_UptOrderDiscount::OpenForOrder(QWidget* Owner, const QString& Kind,
                                                         const QString& OrderNo) {
    const DiscountTables tables = DiscountTablesOf(Kind);
    if (tables.header.isEmpty())
        return nullptr;
    if (!core::HasRight(core::G().Gs_StoreNo, tables.right, true))
        return nullptr;
    QString kind;
    const QString refusal = RediscountRefusal(tables.header, OrderNo, kind);
    if (!refusal.isEmpty()) {
        ui::ShowMessage(refusal);
        return nullptr;
    }
    auto* w = new TFm_UptOrderDiscount(Owner);
    // A widget with a parent would otherwise be embedded in it; the flag makes it a separate
    // window. Without an owner it is one anyway.
    w->setWindowFlag(Qt::Window, Owner != nullptr);
    w->Is_TableName = tables.header;
    w->Is_TableMemo = tables.lines;
    w->Et_OrderNo->setText(OrderNo.trimmed());
    const core::OrderKind* k = core::findOrderKind(kind.isEmpty() ? QChar(u'?') : kind.front());
    w->Label_OrderType->setText((k ? k->caption : QString()) + QStringLiteral("单号"));
    w->QryOrderMemo(OrderNo.trimmed());
    w->writeEditMark();
    return w;
}

// Both datasets are closed first, so nothing of the previous order stays on view when the number
// is not found. In that case the header is open but empty, which is why the save and the edit mark
// test for emptiness as well as for being open. The table names are joined into the SQL because a
// parameter cannot stand for a table; the store and order number are bound.
void TFm_UptOrderDiscount::QryOrderMemo(const QString& Ps_OrderNo) {
    TQ_BookSInfo.close();
    TQ_BookSell.close();
    const QVariantMap key{{QStringLiteral("store_no"), core::G().Gs_StoreNo},
                          {QStringLiteral("order_no"), Ps_OrderNo.trimmed()}};
    TQ_BookSell.setSql(QStringLiteral("select * from ") + Is_TableName +
                       QStringLiteral(" where store_no=:store_no and order_no=:order_no"));
    TQ_BookSell.setUpdateSql(RediscountHeaderSql(Is_TableName));
    for (auto it = key.cbegin(); it != key.cend(); ++it)
        TQ_BookSell.setParam(it.key(), it.value());
    TQ_BookSell.open();
    if (TQ_BookSell.isEmpty()) {
        ui::ShowMessage(QStringLiteral("没有此单号!"));
        updateTotals();
        return;
    }
    TQ_BookSInfo.setSql(QStringLiteral("select * from ") + Is_TableMemo +
                        QStringLiteral(" where store_no=:store_no and order_no=:order_no order by seq_no"));
    TQ_BookSInfo.setUpdateSql(RediscountLineSql(Is_TableMemo));
    for (auto it = key.cbegin(); it != key.cend(); ++it)
        TQ_BookSInfo.setParam(it.key(), it.value());
    TQ_BookSInfo.open();
    SetOrderColumnWidths(DBGrid1, model_);
    updateTotals();
}

// The checks come before anything is changed, so a refused number leaves the loaded order and its
// mark as they were. The right is looked up for the kind the new order turns out to have, which
// may differ from the one the window was opened with.
void TFm_UptOrderDiscount::Et_OrderNoEnter() {
    const QString orderNo = Et_OrderNo->text().trimmed();
    if (orderNo.isEmpty())
        return;
    QString kind;
    const QString refusal = RediscountRefusal(Is_TableName, orderNo, kind);
    if (!refusal.isEmpty()) {
        ui::ShowMessage(refusal);
        return;
    }
    if (!core::HasRight(core::G().Gs_StoreNo, DiscountTablesOf(kind).right, true))
        return;
    // Must come before writeEditMark, which overwrites the remembered kind and number; the old
    // mark could not be found afterwards.
    clearEditMark();
    QryOrderMemo(orderNo);
    const core::OrderKind* k = core::findOrderKind(kind.front());
    Label_OrderType->setText((k ? k->caption : QString()) + QStringLiteral("单号"));
    writeEditMark();
}

// Kind and number are taken from the header row, not from the input box, whose text may be changed
// while the order is open.
void TFm_UptOrderDiscount::writeEditMark() {
    if (!TQ_BookSell.isOpen() || TQ_BookSell.isEmpty() || core::G().USEORDERINUPTSTS.trimmed() != u"1")
        return;
    markedKind_ = TQ_BookSell.asString(QStringLiteral("ctype")).trimmed();
    markedOrderNo_ = TQ_BookSell.asString(QStringLiteral("order_no")).trimmed();
    core::WriteOpLog(core::EditingMark(markedKind_, QStringLiteral("0")), markedOrderNo_);
}

// An empty number means no mark is held, so repeated calls do nothing. It is emptied only after
// the log call returns, so a call that throws leaves the mark remembered.
void TFm_UptOrderDiscount::clearEditMark() {
    if (markedOrderNo_.isEmpty())
        return;
    core::ClearEditingLog(markedKind_, markedOrderNo_, QStringLiteral("0"));
    markedOrderNo_.clear();
}

void TFm_UptOrderDiscount::CT_DiscountEnter() {
    const QString value = CT_Discount->text().trimmed();
    if (value.isEmpty() || !TQ_BookSInfo.isOpen() || TQ_BookSInfo.isEmpty())
        return;
    if (!ui::AskYesNo(QStringLiteral("统一修改折扣？"), QStringLiteral("提示")))
        return;
    bool ok = false;
    // The plus sign is dropped for this check only; the text goes to the batch change as typed.
    // Thus 1.2 and +1.2 are refused here, while 0.85 goes on. Text that does not parse as a number
    // skips this limit.
    const double number = QString(value).remove(u'+').toDouble(&ok);
    if (ok && number > 1.0) {
        ui::ShowMessage(QStringLiteral("折扣不能大于1"));
        return;
    }
    core::BatchSetDiscount(TQ_BookSInfo, QStringLiteral("discount"), value);
    updateTotals();
}

// A line still in edit is posted first so that its discount is part of the save. If that post is
// vetoed or the save throws, the rest is skipped: the lines stay open and the mark stays
// remembered.
void TFm_UptOrderDiscount::Btn_SaveClick() {
    if (!TQ_BookSInfo.isOpen() || !TQ_BookSell.isOpen() || TQ_BookSell.isEmpty())
        return;
    if (TQ_BookSInfo.state() != db::Dataset::State::Browse)
        TQ_BookSInfo.post();
    {
        ui::WaitCursor wait;
        SaveRediscount(TQ_BookSell, TQ_BookSInfo, Is_TableMemo);
    }
    // The save cleared the order's mark in its transaction.
    markedOrderNo_.clear();
    // With the lines closed, a second click on save returns at the first test and the totals go
    // blank.
    TQ_BookSInfo.close();
    updateTotals();
}

// The guard deals with a failure while clearing the mark, and the event is accepted after it, so a
// database error cannot keep the window open.
void TFm_UptOrderDiscount::closeEvent(QCloseEvent* event) {
    guard([this] {
        if (TQ_BookSInfo.isOpen())
            clearEditMark();
    });
    event->accept();
}

// Closed lines blank the labels instead of showing zeros. The discount sum is the difference of
// the two money totals: 100.00 and 85.00 give 15.00. The average stays blank when no valid one
// could be formed.
void TFm_UptOrderDiscount::updateTotals() {
    if (!TQ_BookSInfo.isOpen()) {
        for (QLabel* l : {ST_RecNum, ST_BookNum, ST_MoneyM, ST_MoneyS, ST_DiscountSum, ST_AveDiscount})
            l->clear();
        return;
    }
    const core::OrderLineTotals t = core::orderLineTotals(TQ_BookSInfo);
    ST_RecNum->setText(QString::number(t.recNum));
    ST_BookNum->setText(QString::number(t.bookNum));
    ST_MoneyM->setText(fixed(t.moneyM, 2));
    ST_MoneyS->setText(fixed(t.moneyS, 2));
    ST_DiscountSum->setText(fixed(t.moneyM - t.moneyS, 2));
    ST_AveDiscount->setText(t.avgDiscount.isValid() ? fixed(t.avgDiscount.toDouble(), 3) : QString());
}

} // namespace orders
