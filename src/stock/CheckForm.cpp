/*
 * Drives the stock-count window, where books become rows of an in-memory list, get a typed count
 * and are saved as count lines that a later ending turns into stock. Code lookups and history
 * lines lead to appendRow, which decides whether a row carries its warehouse's stock or starts at
 * nothing. Edits pass through fieldChanged and the dataset's post and delete handlers, and
 * restateStock then hands the stock to the right row again. Saving empties the list, and ending
 * relies on that emptiness as the sign that the counts were accepted. The start button's caption
 * doubles as the record of whether a stock-taking is in progress.
 */
#include "stock/CheckForm.h"
#include "ui/GuardedConnect.h"

#include "core/Lookups.h"
#include "core/OrderLines.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/StoreLibs.h"
#include "core/WQdata.h"
#include "db/DbError.h"
#include "db/TypedNumber.h"
#include "stock/FieldEditModel.h"
#include "stock/LibQueryForm.h"
#include "stock/StockTaking.h"
#include "stock/StockWork.h"
#include "ui/CellEdits.h"
#include "ui/FormWidgets.h"
#include "ui/GridLayouts.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QSet>
#include <QSqlField>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <iterator>
#include <stdexcept>

namespace stock {

namespace {

// The two captions are also the window's state: BTN_StartClick and BTN_InventoryClick compare the
// button's text with them to choose their path. Any other text set on BTN_Start would be taken as
// neither.
const QString kStart = QStringLiteral("&I开始盘点");
const QString kEnd = QStringLiteral("&I结束盘点");

// The list has no table behind it, so this record is its whole definition. The keys given to
// appendRow and the names used by the model, the handlers and the save must match these names.
// MINUS is derived by fieldChanged and is not supplied by whoever adds a row.
QSqlRecord countListShape() {
    QSqlRecord r;
    auto add = [&r](const char* name, QMetaType::Type type) {
        r.append(QSqlField(QLatin1String(name), QMetaType(type)));
    };
    add("PRICE", QMetaType::Double);
    add("ISBN", QMetaType::QString);
    add("SELF_NO", QMetaType::QString);
    add("PUBLISH", QMetaType::QString);
    add("NAME", QMetaType::QString);
    add("STORE_NO", QMetaType::QString);
    add("BOOK_ID", QMetaType::Int);
    add("LIB", QMetaType::Int);
    add("LIB_NO", QMetaType::Int);
    add("LIB_LOW", QMetaType::Int);
    add("LIB_POSITION", QMetaType::QString);
    add("MINUS", QMetaType::Int);
    add("TRANS_FLAG", QMetaType::QString);
    add("DISCOUNT", QMetaType::Double);
    add("IN_DISCOUNT", QMetaType::Double);
    add("IN_PRICE", QMetaType::Double);
    // 1 on the row whose 库存 is its book and warehouse's stock, 0 on a further row of them.
    add("HOLDS_STOCK", QMetaType::Int);
    // 1 once the clerk typed a count into the row (a typed 0 included): that count stays whichever
    // row holds the stock; an untyped count is the row's starting count, its stock or nothing.
    add("TYPED", QMetaType::Int);
    return r;
}

// The fallback covers a missing column, not a null value: a column that is present but null comes
// back null, which toInt then reads as 0. This lets AddMemo take books from queries with different
// column sets.
QVariant fieldOr(const db::Dataset& d, const char* name, const QVariant& fallback = {}) {
    const QString f = QLatin1String(name);
    return d.hasField(f) ? d.value(f) : fallback;
}

// The count list's grid: a count the clerk commits into a cell marks its row as typed, even when
// it is the number the cell showed already.
class CountListModel final : public FieldEditModel {
public:
    CountListModel(db::Dataset* list, QObject* parent, std::function<void(int row)> counted)
        : FieldEditModel(list, parent), counted_(std::move(counted)) {}
    // The base class writes the value first, so a refused edit returns before the row is marked. A
    // column without a field gives a negative number, which has to be ruled out before the field's
    // name is read.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!FieldEditModel::setData(index, value, role))
            return false;
        const int field = fieldOfColumn(index.column());
        if (role == Qt::EditRole && field >= 0 && dataset()->fieldName(field).toUpper() == u"LIB_LOW")
            counted_(index.row());
        return true;
    }

private:
    std::function<void(int)> counted_;
};

} // namespace

TCheckForm::TCheckForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CheckForm"));
    setWindowTitle(QStringLiteral("盘点"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The store is fixed before FormCreate runs, because the warehouse combos and the reading of
    // open count lines there are bound to Is_StoreNo.
    Is_StoreNo = core::G().Gs_StoreNo;
    buildControls();
    FormCreate();
}

TCheckForm::~TCheckForm() = default;

void TCheckForm::buildControls() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    top->addWidget(ui::NewCombo(this, cb_QueryType, "cb_QueryType", false));
    top->addWidget(ui::NewEdit(this, CT_ISBN, "CT_ISBN"));
    ui::SetScannerBox(this, CT_ISBN);
    top->addWidget(ui::NewCheck(this, cbx_QryLibHist, "cbx_QryLibHist", QStringLiteral("检查是否已盘")));
    top->addWidget(ui::NewButton(this, BTN_SelBook, "BTN_SelBook", QStringLiteral("&L选书"), true));
    top->addWidget(ui::NewButton(this, BTN_Hist, "BTN_Hist", QStringLiteral("&H进销史"), true));
    top->addWidget(ui::NewButton(this, BTN_Del, "BTN_Del", QStringLiteral("&D删除"), true));
    top->addWidget(ui::NewButton(this, BTN_Clear, "BTN_Clear", QStringLiteral("&C清除"), true));
    top->addWidget(ui::NewButton(this, BTN_Inventory, "BTN_Inventory", QStringLiteral("&S盘点保存"), true));
    top->addWidget(ui::NewButton(this, BTN_Start, "BTN_Start", kStart, true));
    top->addWidget(ui::NewButton(this, BTN_Close, "BTN_Close", QStringLiteral("&X退出"), true));
    top->addStretch();
    root->addLayout(top);

    auto* scope = new QHBoxLayout;
    scope->addWidget(new QLabel(QStringLiteral("盘点方式"), this));
    scope->addWidget(ui::NewCombo(this, cbb_ProcessData, "cbb_ProcessData", false));
    Lbl_ClassType = new QLabel(this);
    scope->addWidget(Lbl_ClassType);
    scope->addWidget(ui::NewCombo(this, cb_ClassType, "cb_ClassType", false));
    Lbl_LibNO = new QLabel(QStringLiteral("仓号"), this);
    scope->addWidget(Lbl_LibNO);
    scope->addWidget(ui::NewCombo(this, CB_LibNO, "CB_LibNO", false));
    scope->addWidget(ui::NewButton(this, Btn_ReSetLib, "Btn_ReSetLib", QStringLiteral("统一仓号"), true));
    scope->addWidget(ui::NewCombo(this, cb_LibList, "cb_LibList", false));
    scope->addWidget(new QLabel(QStringLiteral("货位号"), this));
    scope->addWidget(ui::NewEdit(this, Et_LibPosition, "Et_LibPosition", 40));
    scope->addWidget(ui::NewButton(this, Btn_UnitPosi, "Btn_UnitPosi", QStringLiteral("统一货位"), true));
    scope->addWidget(ui::NewButton(this, Btn_UptPosi, "Btn_UptPosi", QStringLiteral("修改货位"), true));
    scope->addStretch();
    root->addLayout(scope);

    auto* batch = new QHBoxLayout;
    batch->addWidget(new QLabel(QStringLiteral("修改项目"), this));
    batch->addWidget(ui::NewCombo(this, cb_BatItemSel, "cb_BatItemSel", false));
    batch->addWidget(ui::NewEdit(this, CT_PRICE, "CT_PRICE"));
    batch->addWidget(ui::NewButton(this, BTN_MPrice, "BTN_MPrice", QStringLiteral("批量修改资料"), true));
    batch->addWidget(new QLabel(QStringLiteral("图书状态"), this));
    batch->addWidget(ui::NewCombo(this, cb_BooKSts, "cb_BooKSts", false));
    batch->addWidget(ui::NewButton(this, Btn_SetSts, "Btn_SetSts", QStringLiteral("设置状态"), true));
    batch->addStretch();
    root->addLayout(batch);

    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->verticalHeader()->setDefaultSectionSize(22);
    // Filtering the grid, and the code box below, lets eventFilter take Enter before the widgets
    // do. The scan, count, scan rhythm depends on both installations.
    Grid->installEventFilter(this);
    root->addWidget(Grid, 1);
    CT_ISBN->installEventFilter(this);

    ui::connectGuarded(BTN_SelBook, &QPushButton::clicked, this, &TCheckForm::BTN_SelBookClick);
    ui::connectGuarded(BTN_Hist, &QPushButton::clicked, this, &TCheckForm::BTN_HistClick);
    ui::connectGuarded(BTN_Inventory, &QPushButton::clicked, this, &TCheckForm::BTN_InventoryClick);
    ui::connectGuarded(BTN_Start, &QPushButton::clicked, this, &TCheckForm::BTN_StartClick);
    ui::connectGuarded(BTN_Del, &QPushButton::clicked, this, &TCheckForm::BTN_DelClick);
    ui::connectGuarded(BTN_Clear, &QPushButton::clicked, this, &TCheckForm::BTN_ClearClick);
    // Closing goes through QWidget::close, so closeEvent still commits the open cell and asks
    // before listed counts are dropped.
    ui::connectGuarded(BTN_Close, &QPushButton::clicked, this, &QWidget::close);
    ui::connectGuarded(Btn_ReSetLib, &QPushButton::clicked, this, &TCheckForm::Btn_ReSetLibClick);
    ui::connectGuarded(Btn_UnitPosi, &QPushButton::clicked, this, &TCheckForm::Btn_UnitPosiClick);
    ui::connectGuarded(Btn_UptPosi, &QPushButton::clicked, this, &TCheckForm::Btn_UptPosiClick);
    ui::connectGuarded(BTN_MPrice, &QPushButton::clicked, this, &TCheckForm::BTN_MPriceClick);
    ui::connectGuarded(Btn_SetSts, &QPushButton::clicked, this, &TCheckForm::Btn_SetStsClick);
}

void TCheckForm::FormCreate() {
    const core::RunState& g = core::G();
    OperatorChanged();
    cb_QueryType->addItems({QStringLiteral("ISBN"), QStringLiteral("名称"), QStringLiteral("名称简拼"),
                            QStringLiteral("自编号"), QStringLiteral("期号"), QStringLiteral("刊号")});
    cb_QueryType->setCurrentText(g.DEF_USEBOOKCODE);
    // The list must have its fields before the model is built on it and the captions, formatter
    // and range are attached to them by name.
    openEmptyList();
    // Called after a count has been committed into a cell. The row is made current first because
    // setValue writes to the current row, and TYPED = 1 is what later makes restateStock leave the
    // clerk's number alone.
    auto* model = new CountListModel(&TQ_Check, this, [this](int row) {
        TQ_Check.setCurrentRow(row);
        TQ_Check.setValue(QStringLiteral("TYPED"), 1);
        TQ_Check.post();
    });
    model_ = model;
    model_->setVisibleFields(
        {"PUBLISH", "NAME", "PRICE", "LIB_NO", "LIB", "LIB_LOW", "MINUS", "LIB_POSITION", "SELF_NO", "ISBN"});
    const QList<QPair<QString, QString>> captions{
        {"PUBLISH", "出版社"}, {"NAME", "书名"},      {"PRICE", "单价"}, {"LIB_NO", "仓号"},
        {"LIB", "库存"},       {"LIB_LOW", "盘点数"}, {"MINUS", "盈亏"}, {"LIB_POSITION", "货位号"},
        {"SELF_NO", "自编号"}, {"ISBN", "ISBN"}};
    for (const auto& [f, c] : captions)
        model_->setCaption(f, c);
    // Only the display changes: 12.5 shows as 12.50, and a null price shows blank instead of 0.00.
    TQ_Check.setDisplayFormatter(QStringLiteral("PRICE"), [](const QVariant& v) {
        return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', 2);
    });
    model_->setFieldRange(QStringLiteral("LIB_LOW"), db::BookCountRange());
    model_->bindView(Grid);
    // The warehouse of a row is fixed when there are fewer than two warehouses or the user is
    // bound to one. With Gi_LibCnt 3 and Gi_UserLibNo 0 the clerk may edit LIB_NO and sees the
    // unify button; with Gi_LibCnt 3 and Gi_UserLibNo 2 neither is offered.
    const bool oneLib = g.Gi_LibCnt < 2 || g.Gi_UserLibNo > 0;
    model->setEditableFields(oneLib ? QStringList{"LIB_LOW", "LIB_POSITION"}
                                    : QStringList{"LIB_NO", "LIB_LOW", "LIB_POSITION"});
    Btn_ReSetLib->setVisible(!oneLib);
    cb_LibList->setVisible(!oneLib);
    const QString libs = QStringLiteral("select id, lib_name from wq_lib_info where store_no=:s order by id");
    const QVariantMap store{{QStringLiteral("s"), Is_StoreNo}};
    core::FillLibComboFromSql(cb_LibList, libs, g.Gi_LibNo, store);
    core::FillLibComboFromSql(CB_LibNO, libs, g.Gi_LibNo, store);
    cbb_ProcessData->addItems(ZeroScopeTexts());
    ui::connectGuarded(cbb_ProcessData, &QComboBox::currentTextChanged, this,
                       &TCheckForm::cbb_ProcessDataChange);
    // The scope texts were added before the signal was connected, so this call is what sets up the
    // controls for the initial scope.
    cbb_ProcessDataChange();
    cb_BatItemSel->addItems(BatchItemNames());
    // No item is preselected, so the item text is empty and BTN_MPriceClick does nothing until the
    // clerk has picked one.
    cb_BatItemSel->setCurrentIndex(-1);
    ui::connectGuarded(cb_BatItemSel, &QComboBox::currentTextChanged, this, &TCheckForm::cb_BatItemSelChange);
    cb_BatItemSelChange();
    core::LoadDictToCombo(cb_BooKSts, QStringLiteral("WQ_BOOKINFO_STS"), -1);
    showStartCaption();
    ui::LoadGridColumns(Grid, ui::COLPOS_BOOKIN);
}

// Used for the first opening and for every reset of the list. It replaces the rows in one go
// instead of removing them one by one, and it touches no count line already saved in the database.
void TCheckForm::openEmptyList() {
    // Detached while the shape and rows are replaced, so fieldChanged cannot run against a list
    // that is half set up; it is attached again right after.
    TQ_Check.OnFieldChange = nullptr;
    TQ_Check.openRows(countListShape(), {});
    TQ_Check.OnFieldChange = [this](db::Dataset&, int field) { fieldChanged(field); };
    // Every post passes here, including those made by the batch buttons and restateStock. Throwing
    // after the message stops the post, so a row naming an unknown warehouse does not settle into
    // the list.
    TQ_Check.BeforePost = [](db::Dataset& d) {
        if (const QString unknown = core::UnknownLibText(d.value(QStringLiteral("LIB_NO")));
            !unknown.isEmpty()) {
            ui::ShowLineMessage(unknown);
            throw db::Abort();
        }
    };
    // A post restates the stock only when a LIB_NO change asked for it; ordinary count and shelf
    // edits cost no pass over the list. A batch may hold the pass back and run it once at its end.
    TQ_Check.AfterPost = [this](db::Dataset&) {
        if (restatePending_ && !holdBackRestate_)
            restateStock();
    };
    // The removed row may have held the stock for a further row of the same book and warehouse. If
    // rows with LIB 5 and LIB 0 are listed and the first goes, the second takes over the 5, unless
    // a saved count line already stands for it.
    TQ_Check.AfterDelete = [this](db::Dataset&) { restateStock(); };
}

// Reads the open count lines afresh and keeps them with the last line as the picture the clerk
// sees. BTN_StartClick later sends exactly this picture with the ending, so calling this method
// also changes what the clerk is taken to have confirmed.
void TCheckForm::showStartCaption() {
    StockTakingView view = ViewStockTaking(core::MainDb(), Is_StoreNo);
    shownLines_ = std::move(view.OpenLines);
    lastLineShown_ = view.LastLine;
    BTN_Start->setText(shownLines_.empty() ? kStart : kEnd);
}

// --- adding books ----------------------------------------------------------------------------

void TCheckForm::AddMemo(const db::Dataset& Books, const core::BookHandOver& Args) {
    (void)Args;
    AddMemo(Books);
}

// Adds one found book, after up to two questions when the check box is on: one for a row already
// in the list, one for lines already saved. Both look at the book alone, whatever the warehouse,
// while appendRow decides about stock by book and warehouse together.
void TCheckForm::AddMemo(const db::Dataset& Qry_Temp) {
    Is_QryStr.clear();
    const int bookId = Qry_Temp.asInteger(QStringLiteral("id"));
    if (cbx_QryLibHist->isChecked()) {
        bool listed = false;
        for (int r = 0; r < TQ_Check.recordCount() && !listed; ++r)
            listed = TQ_Check.valueAt(r, TQ_Check.fieldIndex(QStringLiteral("BOOK_ID"))).toInt() == bookId;
        if (listed &&
            !ui::AskYesNo(QStringLiteral("列表中已盘了此种书目，继续吗？"), QStringLiteral("系统提示"))) {
            CT_ISBN->setFocus();
            return;
        }
        // Collects one text line per saved count as warehouse:shelf:count, so 15 copies on shelf
        // A-03 of warehouse 2 read 2:A-03:15. In these history lines the lib column is the count.
        // Empty text means nothing was saved and no question is asked.
        QString counted;
        db::Query q = core::MainDb().exec(
            QStringLiteral(
                "select lib_no, lib_position, lib from wq_libup_history where store_no=:s and book_id=:b"
                " and sts='9' order by row_id"),
            {{QStringLiteral("s"), Is_StoreNo}, {QStringLiteral("b"), bookId}});
        while (q.next())
            counted +=
                u'\n' + q.value(0).toString() + u':' + q.value(1).toString() + u':' + q.value(2).toString();
        if (!counted.isEmpty() &&
            !ui::AskYesNo(QStringLiteral("前面已保存有此书目盘点记录[仓号:货位号:盘点数],继续吗?") + counted,
                          QStringLiteral("系统提示"))) {
            // Tells CT_ISBNKeyPress that the clerk declined the book, so the focus goes back to
            // the code box instead of to a count cell.
            Is_QryStr = QStringLiteral("不选");
            return;
        }
    }
    const core::RunState& g = core::G();
    const int queryLib = fieldOr(Qry_Temp, "lib_no", 0).toInt();
    const int lib = fieldOr(Qry_Temp, "lib", 0).toInt();
    // A user bound to a warehouse gets Gi_LibNo whatever the query found. Otherwise a found lib_no
    // of 3 gives 3, while a missing column or 0 falls back to Gi_LibNo. LIB_LOW starts equal to
    // LIB, so an untouched row shows no difference; appendRow may still set both to 0.
    appendRow({{"BOOK_ID", bookId},
               {"STORE_NO", Is_StoreNo},
               {"ISBN", fieldOr(Qry_Temp, "isbn")},
               {"SELF_NO", fieldOr(Qry_Temp, "self_no")},
               {"NAME", fieldOr(Qry_Temp, "name")},
               {"PUBLISH", fieldOr(Qry_Temp, "publish")},
               {"PRICE", fieldOr(Qry_Temp, "price")},
               {"LIB_NO", g.Gi_UserLibNo > 0 ? g.Gi_LibNo : (queryLib != 0 ? queryLib : g.Gi_LibNo)},
               {"LIB", lib},
               {"LIB_LOW", lib},
               {"LIB_POSITION", fieldOr(Qry_Temp, "lib_position")},
               {"TRANS_FLAG", fieldOr(Qry_Temp, "trans_flag")},
               {"DISCOUNT", fieldOr(Qry_Temp, "discount")},
               {"IN_DISCOUNT", fieldOr(Qry_Temp, "in_discount")},
               {"IN_PRICE", fieldOr(Qry_Temp, "in_price")}});
}

// Adds a book for one given warehouse, reading its stock and book data now and taking the shelf
// from the caller. Unlike AddMemo it asks no question about counts already listed or saved, but
// appendRow's rule about who holds the stock applies all the same.
void TCheckForm::AddMemo1(int Pi_BookID, int Pi_LibNo, const QString& Ps_LibPosition) {
    QString sql =
        QStringLiteral("select b.name, b.price, b.publish, b.isbn, b.self_no, b.discount, b.in_discount,"
                       " b.in_price, a.lib, a.lib_no, a.trans_flag from wq_libup a join wq_bookinfo b"
                       " on b.id=a.book_id");
    // With this setting the join must also match the store. Without that condition a book id used
    // in several stores would match several book records, and only the first row of the result is
    // read below.
    if (core::G().MULTIBOOKIDTYPE == u"0")
        sql += QStringLiteral(" and b.store_no=a.store_no");
    sql += QStringLiteral(" where a.store_no=:s and a.book_id=:b and a.lib_no=:l");
    db::Query q = core::MainDb().exec(sql, {{QStringLiteral("s"), core::G().Gs_StoreNo},
                                            {QStringLiteral("b"), Pi_BookID},
                                            {QStringLiteral("l"), Pi_LibNo}});
    // The query starts from the stock table, so a book that exists but has no stock record in this
    // warehouse ends here too, and no row is added.
    if (!q.next()) {
        ui::ShowMessage(QStringLiteral("此仓此书不存在!"));
        return;
    }
    appendRow({{"BOOK_ID", Pi_BookID},
               {"STORE_NO", Is_StoreNo},
               {"NAME", q.value(0)},
               {"PRICE", q.value(1)},
               {"PUBLISH", q.value(2)},
               {"ISBN", q.value(3)},
               {"SELF_NO", q.value(4)},
               {"DISCOUNT", q.value(5)},
               {"IN_DISCOUNT", q.value(6)},
               {"IN_PRICE", q.value(7)},
               {"LIB", q.value(8)},
               {"LIB_LOW", q.value(8)},
               {"LIB_NO", q.value(9)},
               {"LIB_POSITION", Ps_LibPosition},
               {"TRANS_FLAG", q.value(10).toString().trimmed()}});
}

// Tells whether a saved count line, marked sts 9, already stands for this book and warehouse. The
// query returns a constant for the first match, so a null scalar can only mean that there is no
// such line. Lines are matched by store and not by who saved them, so another workstation's count
// is found as well.
bool TCheckForm::hasOpenLine(int bookId, int libNo) const {
    return !core::MainDb()
                .scalar(
                    QStringLiteral("select first 1 1 from wq_libup_history where store_no=:s and book_id=:b"
                                   " and lib_no=:l and sts='9'"),
                    {{QStringLiteral("s"), Is_StoreNo},
                     {QStringLiteral("b"), bookId},
                     {QStringLiteral("l"), libNo}})
                .isNull();
}

// Takes its own copy of the values because the mark and the two counts may be overwritten before
// the row is written.
void TCheckForm::appendRow(QVariantMap values) {
    // A count names a warehouse of this store: its ending books the stock there.
    if (const QString unknown = core::UnknownLibText(values.value(QStringLiteral("LIB_NO")));
        !unknown.isEmpty()) {
        ui::ShowMessage(unknown);
        return;
    }
    // A book and warehouse already listed above, or with a count saved in this stock-taking, has
    // its stock in that line: the ending sets the stock to the sum of the counts, so this line is
    // compared with nothing and its count starts at nothing, or the stock would be counted twice.
    const int bookId = values.value(QStringLiteral("BOOK_ID")).toInt();
    const int libNo = values.value(QStringLiteral("LIB_NO")).toInt();
    bool listed = false;
    for (int r = 0; r < TQ_Check.recordCount() && !listed; ++r)
        listed = TQ_Check.valueAt(r, TQ_Check.fieldIndex(QStringLiteral("BOOK_ID"))).toInt() == bookId &&
                 TQ_Check.valueAt(r, TQ_Check.fieldIndex(QStringLiteral("LIB_NO"))).toInt() == libNo;
    // Take a book with 5 in stock in warehouse 1. Its first row gets LIB 5 and LIB_LOW 5; a second
    // row gets 0 and 0, and typing 2 there shows MINUS 2, for a total of 7. The database is asked
    // only when no listed row has the pair.
    const bool holds = !listed && !hasOpenLine(bookId, libNo);
    values.insert(QStringLiteral("HOLDS_STOCK"), holds ? 1 : 0);
    if (!holds) {
        values.insert(QStringLiteral("LIB"), 0);
        values.insert(QStringLiteral("LIB_LOW"), 0);
    }
    TQ_Check.append();
    // While the flag is 1, fieldChanged does not take the filling of LIB_NO for a move to another
    // warehouse. The map is walked in key order, so HOLDS_STOCK is written before LIB_NO and would
    // otherwise be cleared again at once.
    Is_AppendFlag = QStringLiteral("1");
    for (auto it = values.begin(); it != values.end(); ++it)
        TQ_Check.setValue(it.key(), it.value().typeId() == QMetaType::QString
                                        ? it.value().toString().trimmed()
                                        : it.value());
    Is_AppendFlag = QStringLiteral("0");
    TQ_Check.post();
    // Long titles and codes stay readable as the list grows.
    Grid->resizeColumnsToContents();
}

// Keeps the derived fields in step with an edit. Its own writes go to HOLDS_STOCK and MINUS, which
// match neither test here, so they start no further round. A count of 3 against a stock of 5 gives
// MINUS -2, a shortage; a count of 8 gives 3, a surplus.
void TCheckForm::fieldChanged(int field) {
    const QString name = TQ_Check.fieldName(field).toUpper();
    if (name == u"LIB_NO" && Is_AppendFlag == u"0") {
        // Another warehouse: its stock is what the count is compared with, unless a line above
        // holds it; the line that held the old warehouse's may leave it to a line below. Read
        // once the row is posted, over the whole list.
        TQ_Check.setValue(QStringLiteral("HOLDS_STOCK"), QVariant());
        restatePending_ = true;
    }
    if (name == u"LIB" || name == u"LIB_LOW")
        TQ_Check.setValue(QStringLiteral("MINUS"), TQ_Check.asInteger(QStringLiteral("LIB_LOW")) -
                                                       TQ_Check.asInteger(QStringLiteral("LIB")));
}

// Walks the list from the top and lets the first row of each book and warehouse hold the stock,
// provided no saved line does. Suppose two rows of one book stand in warehouse 1 and the upper one
// moves to 2: the upper row reads the stock of 2, and the lower one, now first for warehouse 1,
// takes over the stock there.
void TCheckForm::restateStock() {
    restatePending_ = false;
    if (restating_ || TQ_Check.state() != db::Dataset::State::Browse)
        return;
    // The posts in the loop run the same AfterPost handler, and this flag turns a nested call into
    // an immediate return. The rollback resets it even when a query or a post throws.
    const QScopedValueRollback guard(restating_, true);
    const int bookField = TQ_Check.fieldIndex(QStringLiteral("BOOK_ID"));
    const int libField = TQ_Check.fieldIndex(QStringLiteral("LIB_NO"));
    const int holdsField = TQ_Check.fieldIndex(QStringLiteral("HOLDS_STOCK"));
    const int typedField = TQ_Check.fieldIndex(QStringLiteral("TYPED"));
    // The loop makes each changed row current in order to write it, so the clerk's place is
    // remembered and put back at the end.
    const int keep = TQ_Check.currentRow();
    QSet<std::pair<int, int>> seen;
    for (int r = 0; r < TQ_Check.recordCount(); ++r) {
        const std::pair<int, int> key{TQ_Check.valueAt(r, bookField).toInt(),
                                      TQ_Check.valueAt(r, libField).toInt()};
        const QVariant held = TQ_Check.valueAt(r, holdsField);
        // A first row that held the stock already keeps it unread: a moved row's mark was cleared,
        // so only rows that may newly take the stock ask the database, not every row on each edit.
        const bool first = !seen.contains(key);
        const bool holds =
            first && ((!held.isNull() && held.toInt() == 1) || !hasOpenLine(key.first, key.second));
        // The pair is recorded even when the row does not hold the stock because a saved line
        // does; rows further down are then not first and skip the query.
        seen.insert(key);
        // A row whose mark is already right is left unwritten. A null mark is never skipped,
        // because the row's LIB still belongs to the warehouse it came from.
        if (!held.isNull() && (held.toInt() == 1) == holds)
            continue;
        // A count the clerk typed stays what it was: only what it is compared with changes. An
        // untyped count is where the row starts, as a row listed now would: the stock it now holds,
        // or nothing on a further row, so the ending never sets the stock to a count nobody made.
        QVariant lib = 0;
        if (holds) {
            lib = core::MainDb().scalar(
                QStringLiteral("select lib from wq_libup where store_no=:s and book_id=:b and lib_no=:l"),
                {{QStringLiteral("s"), Is_StoreNo},
                 {QStringLiteral("b"), key.first},
                 {QStringLiteral("l"), key.second}});
            // A book without a stock record in this warehouse is compared with 0.
            if (lib.isNull())
                lib = 0;
        }
        TQ_Check.setCurrentRow(r);
        TQ_Check.setValue(QStringLiteral("HOLDS_STOCK"), holds ? 1 : 0);
        // Writing LIB makes fieldChanged work out MINUS again. A typed count of 3 meeting a stock
        // of 10 shows -7; an untyped one is set to 10 just below and shows 0.
        TQ_Check.setValue(QStringLiteral("LIB"), lib.toInt());
        if (TQ_Check.valueAt(r, typedField).toInt() != 1)
            TQ_Check.setValue(QStringLiteral("LIB_LOW"), lib.toInt());
        TQ_Check.post();
    }
    // The remembered row can be out of range, for instance when the list is empty, so it is
    // checked before it is used.
    if (keep >= 0 && keep < TQ_Check.recordCount())
        TQ_Check.setCurrentRow(keep);
}

void TCheckForm::CT_ISBNKeyPress() {
    if (CT_ISBN->text().trimmed().isEmpty())
        return;
    // A successful lookup says that a book was found, not that it was listed: AddMemo may be
    // declined and appendRow may refuse the warehouse. The growth of the list is what proves a new
    // row.
    const int before = TQ_Check.recordCount();
    Is_QryStr.clear();
    const bool found = ui::LookUpCodeBox(CT_ISBN, codeLookup_, [this](const QString& code) {
        return core::FindBookByCode(*this, Is_StoreNo, nullptr, cb_QueryType->currentText(), code) > 0;
    });
    if (!found)
        return;
    if (Is_QryStr == u"不选" || TQ_Check.recordCount() <= before) {
        CT_ISBN->setFocus();
        return;
    }
    const int column = model_->columnOfField(QStringLiteral("LIB_LOW"));
    // Puts the cursor on the new row's count, so the clerk can type right after scanning; Enter in
    // that column leads back to the code box through eventFilter.
    Grid->setCurrentIndex(model_->index(TQ_Check.currentRow(), column));
    Ls_LastCol = QStringLiteral("盘点数");
    Grid->setFocus();
}

// Lists a just saved book by putting its code through the same path as a scan, with ISBN preferred
// and the self number as the substitute. When both are blank the handler returns at once and
// nothing is added.
void TCheckForm::BookSaved(const core::SavedBook& Book) {
    const bool byIsbn = !Book.Isbn.trimmed().isEmpty();
    cb_QueryType->setCurrentText(byIsbn ? QStringLiteral("ISBN") : QStringLiteral("自编号"));
    CT_ISBN->setText(byIsbn ? Book.Isbn.trimmed() : Book.SelfNo.trimmed());
    CT_ISBNKeyPress();
}

void TCheckForm::BTN_SelBookClick() {
    OpenStockPicker(this, core::StockQueryRequest{.receiver = this});
}

void TCheckForm::BTN_HistClick() {
    core::BookHistoryRequest request;
    request.receiver = this;
    core::OpenBookHistory(this, request);
}

// A history line gives its book with the warehouse and shelf it was written to.
bool TCheckForm::TakeHistoryLine(const core::HistoryLine& Line) {
    AddMemo1(Line.BookId, Line.LibNo, Line.LibPosition);
    return true;
}

// --- list editing ----------------------------------------------------------------------------

void TCheckForm::Btn_ReSetLibClick() {
    // Text still in a cell's editor is not yet in the list, so it is committed first; a refused
    // edit stops the whole action.
    if (!ui::CommitOpenEdits(this))
        return;
    const int lib = core::GetComboLibId(cb_LibList);
    if (lib < 0) {
        ui::ShowMessage(QStringLiteral("仓号不对,请重选"));
        return;
    }
    {
        // One reading of the stock once every row has its warehouse.
        const QScopedValueRollback hold(holdBackRestate_, true);
        core::BatchSetDiscount(TQ_Check, QStringLiteral("lib_no"), lib);
    }
    // Called directly, as the held posts have left restatePending_ set; this also clears it.
    restateStock();
}

void TCheckForm::Btn_UnitPosiClick() {
    if (!ui::CommitOpenEdits(this) || !ui::AskYesNo(QStringLiteral("确认统一列表中的货位号?")))
        return;
    // An empty box is accepted and blanks the shelf of every row. The change stays in the list
    // until the counts are saved or Btn_UptPosiClick writes the shelves.
    const QString position = Et_LibPosition->text().trimmed().left(40);
    const int keep = TQ_Check.currentRow();
    for (int r = 0; r < TQ_Check.recordCount(); ++r) {
        TQ_Check.setCurrentRow(r);
        TQ_Check.setValue(QStringLiteral("LIB_POSITION"), position);
        TQ_Check.post();
    }
    TQ_Check.setCurrentRow(keep);
}

// Removes the current row without asking. A count line already saved for the book stays in the
// database.
void TCheckForm::BTN_DelClick() {
    if (!TQ_Check.isEmpty())
        TQ_Check.remove();
}

void TCheckForm::BTN_ClearClick() {
    if (!TQ_Check.isEmpty() && ui::AskYesNo(QStringLiteral("确认清除列表记录吗?")))
        openEmptyList();
}

// --- saving and ending -----------------------------------------------------------------------

void TCheckForm::BTN_InventoryClick() {
    if (!ui::CommitOpenEdits(this))
        return;
    if (TQ_Check.state() != db::Dataset::State::Browse)
        TQ_Check.post();
    std::vector<CountLine> lines;
    for (int r = 0; r < TQ_Check.recordCount(); ++r) {
        auto v = [&](const char* f) { return TQ_Check.valueAt(r, TQ_Check.fieldIndex(QLatin1String(f))); };
        // The values are filled by position: book, warehouse, compared stock, count, shelf. The
        // first four are all integers, so a swapped pair would still compile. The stock passed on
        // is the one shown in the row, not a fresh reading.
        lines.push_back({v("BOOK_ID").toInt(), v("LIB_NO").toInt(), v("LIB").toInt(), v("LIB_LOW").toInt(),
                         v("LIB_POSITION").toString()});
    }
    if (lines.empty())
        return;
    // Nothing is written if a row names a warehouse outside the store; the callback places the
    // cursor on the cell to correct.
    if (!core::LinesNameStoreLibs(
            TQ_Check, {{QStringLiteral("LIB_NO"), QStringLiteral("仓号")}}, [this](const QString& field) {
                Grid->setCurrentIndex(model_->index(TQ_Check.currentRow(), model_->columnOfField(field)));
                Grid->setFocus();
            }))
        return;
    const std::vector<int> saved = SaveCounts(core::MainDb(), Is_StoreNo, core::G().Gs_Operator, lines);
    openEmptyList();
    // With no stock-taking shown as running, the open lines are simply read again. Otherwise the
    // picture is extended below, and lastLineShown_ keeps its value.
    if (BTN_Start->text() != kEnd) {
        showStartCaption();
        return;
    }
    // The stock-taking offered stays the one shown, now with these lines: another workstation's
    // lines saved meanwhile are not taken in unseen.
    std::vector<int> shown;
    std::set_union(shownLines_.begin(), shownLines_.end(), saved.begin(), saved.end(),
                   std::back_inserter(shown));
    shownLines_ = std::move(shown);
}

// One button with two roles, chosen by its caption. Starting writes nothing to the database: it
// empties the list and switches the caption. Ending first settles the unsaved counts, then the
// scope, and any refusal on the way leaves the stock-taking running.
void TCheckForm::BTN_StartClick() {
    if (BTN_Start->text() == kStart) {
        if (!ui::AskYesNo(QStringLiteral("确认开始新的盘点?")))
            return;
        openEmptyList();
        // Must come before the caption is set, because with no open lines it would put the start
        // caption back.
        showStartCaption();
        BTN_Start->setText(kEnd);
        return;
    }
    if (!ui::CommitOpenEdits(this) || !ui::AskYesNo(QStringLiteral("结束盘点吗?")))
        return;
    if (!TQ_Check.isEmpty()) {
        // Answering no abandons the ending; it does not end without the listed counts.
        if (!ui::AskYesNo(QStringLiteral("保存现在盘点记录吗?")))
            return;
        BTN_InventoryClick();
        if (!TQ_Check.isEmpty())
            return; // the counts were refused and stay listed: no ending over them
    }
    const QString scopeText = cbb_ProcessData->currentText();
    if (!ui::AskYesNo(QStringLiteral("注意!你的选择是:") + scopeText + QStringLiteral(". 继续吗?")))
        return;
    EndRequest r;
    r.StoreNo = Is_StoreNo;
    r.Operator = core::G().Gs_Operator;
    r.Scope = ZeroScopeOf(scopeText);
    r.BookPerStore = core::G().MULTIBOOKIDTYPE == u"0";
    // The request carries the lines the window last showed. Reading them again here would include
    // lines the clerk has not been shown.
    r.ConfirmedLines = shownLines_;
    r.LastLineShown = lastLineShown_;
    if (r.Scope == ZeroScope::ByLib || r.Scope == ZeroScope::BySelfClassAndLib) {
        // The warehouse sits in different combos: for ByLib, cbb_ProcessDataChange fills
        // cb_ClassType with warehouses, while the combined scope needs that combo for the class
        // and uses CB_LibNO.
        r.LibNo = core::GetComboLibId(r.Scope == ZeroScope::ByLib ? cb_ClassType : CB_LibNO);
        if (r.LibNo < 0) {
            ui::ShowMessage(QStringLiteral("仓号不对,请重选"));
            return;
        }
    }
    // For the remaining scopes the class is passed as the text shown in the combo; for
    // BySelfClassAndLib it goes along with the warehouse number set above.
    if (r.Scope != ZeroScope::Partial && r.Scope != ZeroScope::All && r.Scope != ZeroScope::ByLib)
        r.ClassValue = cb_ClassType->currentText().trimmed();
    try {
        EndStockTaking(core::MainDb(), r);
    } catch (const StockTakingRefused& e) {
        ui::ShowMessage(e.message());
        // What is open now is what the window offers next.
        showStartCaption();
        return;
    }
    // After a successful ending the open lines are read again, so the button offers a new start
    // once none are left.
    showStartCaption();
}

// One combo serves warehouses, own classes, business classes and publishers, so its label and
// contents follow the scope. BTN_StartClick reads it by the same scope, and the two methods must
// agree on what it holds.
void TCheckForm::cbb_ProcessDataChange() {
    const ZeroScope scope = ZeroScopeOf(cbb_ProcessData->currentText());
    const bool chooser = scope != ZeroScope::Partial && scope != ZeroScope::All;
    cb_ClassType->setVisible(chooser);
    Lbl_ClassType->setVisible(chooser);
    Lbl_LibNO->setVisible(scope == ZeroScope::BySelfClassAndLib);
    CB_LibNO->setVisible(scope == ZeroScope::BySelfClassAndLib);
    // Emptied for every scope, also those that fill nothing, so no choice from the previous scope
    // lingers in the hidden combo.
    cb_ClassType->clear();
    switch (scope) {
    case ZeroScope::ByLib:
        Lbl_ClassType->setText(QStringLiteral("仓号"));
        core::FillLibComboFromSql(
            cb_ClassType,
            QStringLiteral("select id, lib_name from wq_lib_info where store_no=:s order by id"),
            core::G().Gi_LibNo, {{QStringLiteral("s"), Is_StoreNo}});
        break;
    case ZeroScope::BySelfClass:
    case ZeroScope::BySelfClassAndLib:
        Lbl_ClassType->setText(QStringLiteral("自定类别"));
        core::LoadDictToCombo(cb_ClassType, QStringLiteral("WQ_BOOKSELF"), 0);
        break;
    case ZeroScope::ByBusiClass:
        Lbl_ClassType->setText(QStringLiteral("营业类别"));
        core::LoadDictToCombo(cb_ClassType, QStringLiteral("WQ_BUSI_CLASS"), 0);
        break;
    case ZeroScope::ByPublish:
        Lbl_ClassType->setText(QStringLiteral("出版社"));
        // Grouping by name offers each publisher name once, even if several records share it.
        core::FillComboFromSql(cb_ClassType,
                               QStringLiteral("select name from wq_publish group by name order by name"),
                               QStringLiteral("name"), 0);
        break;
    default:
        break;
    }
}

// --- batch edits -----------------------------------------------------------------------------

std::vector<int> TCheckForm::listedBookIds() const {
    std::vector<int> ids;
    const int f = TQ_Check.fieldIndex(QStringLiteral("BOOK_ID"));
    for (int r = 0; r < TQ_Check.recordCount(); ++r)
        ids.push_back(TQ_Check.valueAt(r, f).toInt());
    return ids;
}

// The value box is emptied on each change, because text typed for one item may not fit the next.
// The numeric pattern limits the characters, not the form: 1.2.3 can be typed, and the value is
// checked when the update is requested.
void TCheckForm::cb_BatItemSelChange() {
    CT_PRICE->clear();
    const BatchItem* item = FindBatchItem(cb_BatItemSel->currentText());
    // Text items take any key; numbers (and no item) digits and the point only.
    if (item && !item->Number)
        CT_PRICE->setValidator(nullptr);
    else
        CT_PRICE->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), CT_PRICE));
}

void TCheckForm::BTN_MPriceClick() {
    if (!core::HasRight(core::G().Gs_StoreNo, QStringLiteral("BOOKINFO_MODI"), true))
        return;
    const QString item = cb_BatItemSel->currentText().trimmed();
    const QString value = CT_PRICE->text().trimmed();
    // A blank value is ignored, so this button cannot be used to empty a field.
    if (item.isEmpty() || value.isEmpty())
        return;
    try {
        // Checked before the confirmation, so the clerk is not asked to approve a value that is
        // then refused.
        CheckBatchValue(item, value);
    } catch (const std::invalid_argument& e) {
        ui::ShowMessage(QString::fromUtf8(e.what()));
        return;
    }
    if (!ui::AskYesNo(QStringLiteral("确认修改") + item + QStringLiteral("？")))
        return;
    const core::RunState& g = core::G();
    BatchEdit edit;
    edit.StoreNo = Is_StoreNo;
    edit.BookPerStore = g.MULTIBOOKIDTYPE == u"0";
    // Changes are queued when there is more than one store, or when the setting is 2. With one
    // store and a setting of 0 they are not; with two stores the setting is not even read.
    edit.QueueChanges = g.Gi_StoreCnt > 1 ||
                        core::GetConfigValue(QStringLiteral("MUSTUPTBOOKREC"), QStringLiteral("0")) == u"2";
    edit.BookIds = listedBookIds();
    // Applies to the book records of all listed rows. The rows themselves are not reloaded, so
    // they keep showing the values they were listed with.
    BatchUpdateBooks(core::MainDb(), edit, item, value);
    ui::ShowDoneMessage(QStringLiteral("修改完毕,可以检索书目查验!"));
}

// Sets one status on every listed book, not just on the current row. A negative key means that no
// valid status is chosen, and it is caught before the question.
void TCheckForm::Btn_SetStsClick() {
    const int key = core::GetComboDictKeyId(cb_BooKSts, QStringLiteral("WQ_BOOKINFO_STS"));
    if (key < 0) {
        ui::ShowMessage(QStringLiteral("没选或选择状态不对"));
        return;
    }
    if (!ui::AskYesNo(QStringLiteral("确认修改图书状态？")))
        return;
    SetBooksStatus(core::MainDb(), core::G().Gs_StoreNo, listedBookIds(), key);
}

// Writes the shelf of each row to the stock of its book and warehouse. This is independent of the
// stock-taking: no count is saved and the list stays as it is.
void TCheckForm::Btn_UptPosiClick() {
    if (!ui::CommitOpenEdits(this) || !ui::AskYesNo(QStringLiteral("确认修改货位号?")))
        return;
    std::vector<BookPlace> places;
    for (int r = 0; r < TQ_Check.recordCount(); ++r)
        places.push_back(
            {TQ_Check.valueAt(r, TQ_Check.fieldIndex(QStringLiteral("BOOK_ID"))).toInt(),
             TQ_Check.valueAt(r, TQ_Check.fieldIndex(QStringLiteral("LIB_NO"))).toInt(),
             TQ_Check.valueAt(r, TQ_Check.fieldIndex(QStringLiteral("LIB_POSITION"))).toString()});
    SetStockPositions(core::MainDb(), Is_StoreNo, places);
}

// --- window ----------------------------------------------------------------------------------

void TCheckForm::closeEvent(QCloseEvent* event) {
    // A count still in a cell's editor is written first; a refused one keeps the window.
    if (!ui::CommitOpenEdits(this) ||
        (!TQ_Check.isEmpty() && !ui::AskYesNo(QStringLiteral("确认退出吗？")))) {
        // The window deletes itself once a close is accepted, so the refusal must be set on the
        // event; without it the listed counts would be gone.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TCheckForm::keyPressEvent(QKeyEvent* event) {
    // Escape takes the same way as the exit button, including the commit and the question in
    // closeEvent.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TCheckForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (watched == CT_ISBN && enter) {
            // Returning true after handling consumes the key, so Enter in the code box goes no
            // further than the lookup.
            CT_ISBNKeyPress();
            return true;
        }
        // Keys reach the grid itself only while no cell is being edited.
        if (watched == Grid && enter) {
            // Without a current cell the column is -1, and the check on the field number below
            // keeps that from reaching fieldName.
            const int field = model_->fieldOfColumn(Grid->currentIndex().column());
            if (field >= 0 && TQ_Check.fieldName(field).toUpper() == u"LIB_LOW") {
                // Enter on the count column returns to the code box for the next scan; in other
                // columns the grid handles the key itself.
                CT_ISBN->setFocus();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Applies the current operator's right, at creation and whenever it is called again. It switches
// only these two buttons; listing books and the shelf and batch buttons are not affected.
void TCheckForm::OperatorChanged() {
    // Starting, ending and saving a stock-taking are the counting right's.
    const bool mayCount = core::HasRight(core::G().Gs_StoreNo, QStringLiteral("LIBCHECK"), false);
    BTN_Start->setEnabled(mayCount);
    BTN_Inventory->setEnabled(mayCount);
}

} // namespace stock
