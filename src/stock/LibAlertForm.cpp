/*
 * Runs a two-page window for low stock limits. Books reach the first page by a typed code or from
 * the stock picker; both routes hand a row to the window as book receiver, and AddMemo copies it
 * into TQ_LibAlertSet, which lives in memory. Limits are then typed in the grid or set for all
 * rows at once, and nothing goes to the database until BitBtn1Click collects the rows for
 * SetLowLimits and empties the list. The second page queries the rows below their limit whenever
 * it is switched to.
 */
#include "stock/LibAlertForm.h"
#include "ui/GuardedConnect.h"

#include "core/RunState.h"
#include "core/StoreLibs.h"
#include "core/WQdata.h"
#include "db/DbError.h"
#include "db/TypedNumber.h"
#include "stock/FieldEditModel.h"
#include "stock/LibQueryForm.h"
#include "stock/StockWork.h"
#include "ui/FormWidgets.h"
#include "ui/Prompts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlField>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace stock {

namespace {

// AddMemo and BitBtn1Click address these fields by name, so a renamed or dropped field has to be
// followed there and in the model's field lists.
QSqlRecord settingShape() {
    QSqlRecord r;
    auto add = [&r](const char* name, QMetaType::Type type) {
        r.append(QSqlField(QLatin1String(name), QMetaType(type)));
    };
    add("ISBN", QMetaType::QString);
    add("NAME", QMetaType::QString);
    add("PUBLISH", QMetaType::QString);
    add("PRICE", QMetaType::Double);
    add("LIB", QMetaType::Int);
    add("LIB_LOW", QMetaType::Int);
    add("LIB_NO", QMetaType::Int);
    add("BOOK_ID", QMetaType::Int);
    add("STORE_NO", QMetaType::QString);
    add("STS_TIME", QMetaType::QDateTime);
    return r;
}

// The fallback covers only a field the sender's dataset does not have. A field that is there but
// null comes back as null, which the callers' toInt() turns into 0.
QVariant fieldOr(const db::Dataset& d, const char* name, const QVariant& fallback = {}) {
    const QString f = QLatin1String(name);
    return d.hasField(f) ? d.value(f) : fallback;
}

} // namespace

TLibAlertForm::TLibAlertForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LibAlertForm"));
    setWindowTitle(QStringLiteral("库存报警"));
    // Closing destroys the window together with the limits not yet confirmed, so it must be
    // created with new and not be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);

    auto* root = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    root->addWidget(PageControl1, 1);

    auto* setting = new QWidget(PageControl1);
    auto* sl = new QVBoxLayout(setting);
    auto* bar = new QHBoxLayout;
    bar->addWidget(ui::NewCombo(setting, cb_QueryType, "cb_QueryType", false));
    bar->addWidget(ui::NewEdit(setting, CT_ISBN, "CT_ISBN"));
    ui::SetScannerBox(this, CT_ISBN);
    bar->addWidget(ui::NewButton(setting, Btn_SelBook, "Btn_SelBook", QStringLiteral("&S选书"), true));
    bar->addWidget(new QLabel(QStringLiteral("下限："), setting));
    bar->addWidget(ui::NewEdit(setting, Et_LibLow, "Et_LibLow"));
    bar->addWidget(ui::NewButton(setting, Btn_SetLow, "Btn_SetLow", QStringLiteral("&U统一下限"), true));
    bar->addWidget(ui::NewButton(setting, BitBtn1, "BitBtn1", QStringLiteral("&O设置确认"), true));
    bar->addStretch();
    sl->addLayout(bar);
    DBGrid1 = new QTableView(setting);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    sl->addWidget(DBGrid1, 1);
    PageControl1->addTab(setting, QStringLiteral("库存下限设置"));

    auto* alert = new QWidget(PageControl1);
    auto* al = new QVBoxLayout(alert);
    DBGrid2 = new QTableView(alert);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setModel(&TQ_LibAlertList);
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->verticalHeader()->setDefaultSectionSize(22);
    al->addWidget(DBGrid2, 1);
    PageControl1->addTab(alert, QStringLiteral("库存报警"));

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ui::NewButton(this, BitBtn2, "BitBtn2", QStringLiteral("&B.退出"), true));
    root->addLayout(bottom);

    cb_QueryType->addItems({QStringLiteral("ISBN"), QStringLiteral("名称"), QStringLiteral("名称简拼"),
                            QStringLiteral("自编号"), QStringLiteral("期号"), QStringLiteral("刊号")});
    // The list gets its fields here, before the model below refers to them by name.
    openEmptyList();
    // A limit is set on a stock row of this store's warehouses; another number finds no row and the
    // limit would be lost unseen.
    TQ_LibAlertSet.BeforePost = [](db::Dataset& d) {
        if (const QString unknown = core::UnknownLibText(d.value(QStringLiteral("LIB_NO")));
            !unknown.isEmpty()) {
            // The operator has already been told by the message, so what is thrown is Abort and
            // not an error with a text of its own.
            ui::ShowLineMessage(unknown);
            throw db::Abort();
        }
    };
    auto* model = new FieldEditModel(&TQ_LibAlertSet, this);
    model->setVisibleFields({"NAME", "PUBLISH", "PRICE", "LIB_NO", "LIB", "LIB_LOW"});
    model->setEditableFields({"LIB_NO", "LIB_LOW"});
    model->setFieldRange(QStringLiteral("LIB_LOW"), db::BookCountRange());
    // The alert query returns these same six fields, so one table captions both grids.
    const QList<QPair<QString, QString>> captions{{"NAME", "书名"},    {"PUBLISH", "出版社"},
                                                  {"PRICE", "定价"},   {"LIB_NO", "仓号"},
                                                  {"LIB", "现有库存"}, {"LIB_LOW", "库存下限"}};
    for (const auto& [f, c] : captions) {
        model->setCaption(f, c);
        TQ_LibAlertList.setCaption(f, c);
    }
    model->bindView(DBGrid1);
    model_ = model;
    CT_ISBN->installEventFilter(this);
    Et_LibLow->installEventFilter(this);

    ui::connectGuarded(Btn_SelBook, &QPushButton::clicked, this, &TLibAlertForm::Btn_SelBookClick);
    ui::connectGuarded(Btn_SetLow, &QPushButton::clicked, this, &TLibAlertForm::Btn_SetLowClick);
    ui::connectGuarded(BitBtn1, &QPushButton::clicked, this, &TLibAlertForm::BitBtn1Click);
    ui::connectGuarded(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
    // Page 1 is the alert page only because its tab is added second; a tab put before it would
    // shift this number.
    ui::connectGuarded(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1)
            ReadAlertList();
    });
    // Rows are fetched page by page, so a read can fail after open() has returned; such a failure
    // is reported through this signal.
    ui::connectGuarded(&TQ_LibAlertList, &db::ResultList::loadFailed, this,
                       [](const QString& m) { ui::ShowError(m); });
}

TLibAlertForm::~TLibAlertForm() = default;

// Replaces the rows with none but keeps the field shape, both at the start and after the limits
// are confirmed.
void TLibAlertForm::openEmptyList() {
    TQ_LibAlertSet.openRows(settingShape(), {});
}

// The receiver interface's way in. The hand-over arguments do not matter to this list; only the
// current row of Books is taken.
void TLibAlertForm::AddMemo(const db::Dataset& Books, const core::BookHandOver& Args) {
    (void)Args;
    AddMemo(Books);
}

// Adds one row from the current row of Qry_Temp. It does not look for the book among the rows
// already listed, so a book handed over twice stands there twice.
void TLibAlertForm::AddMemo(const db::Dataset& Qry_Temp) {
    const core::RunState& g = core::G();
    const int queryLib = fieldOr(Qry_Temp, "lib_no", 0).toInt();
    // With Gi_UserLibNo above 0 the row's own warehouse is ignored and Gi_LibNo is taken.
    // Otherwise the row's warehouse wins if it is not 0: with Gi_LibNo 1, a row of warehouse 3
    // gives 3, and a row with 0 or no lib_no gives 1.
    const int libNo = g.Gi_UserLibNo > 0 ? g.Gi_LibNo : (queryLib != 0 ? queryLib : g.Gi_LibNo);
    // Tested before append(), so a refused book leaves no half-filled row behind; the BeforePost
    // hook would find it only once the row exists.
    if (const QString unknown = core::UnknownLibText(libNo); !unknown.isEmpty()) {
        ui::ShowMessage(unknown);
        return;
    }
    TQ_LibAlertSet.append();
    TQ_LibAlertSet.setValue(QStringLiteral("BOOK_ID"), fieldOr(Qry_Temp, "id"));
    TQ_LibAlertSet.setValue(QStringLiteral("STORE_NO"), fieldOr(Qry_Temp, "store_no").toString().trimmed());
    TQ_LibAlertSet.setValue(QStringLiteral("ISBN"), fieldOr(Qry_Temp, "isbn"));
    TQ_LibAlertSet.setValue(QStringLiteral("NAME"), fieldOr(Qry_Temp, "name"));
    TQ_LibAlertSet.setValue(QStringLiteral("PUBLISH"), fieldOr(Qry_Temp, "publish"));
    TQ_LibAlertSet.setValue(QStringLiteral("PRICE"), fieldOr(Qry_Temp, "price"));
    TQ_LibAlertSet.setValue(QStringLiteral("LIB_NO"), libNo);
    TQ_LibAlertSet.setValue(QStringLiteral("LIB"), fieldOr(Qry_Temp, "lib", 0).toInt());
    TQ_LibAlertSet.setValue(QStringLiteral("LIB_LOW"), fieldOr(Qry_Temp, "lib_low", 0).toInt());
    TQ_LibAlertSet.post();
    DBGrid1->resizeColumnsToContents();
}

void TLibAlertForm::CT_ISBNKeyPress() {
    // Unlike stock-taking, an empty code is looked up too.
    const int before = TQ_LibAlertSet.recordCount();
    // The window passes itself as the receiver, so a book that is found arrives through AddMemo
    // while the lookup runs.
    ui::LookUpCodeBox(CT_ISBN, codeLookup_, [this](const QString& code) {
        return core::FindBookByCode(*this, core::G().Gs_StoreNo, nullptr, cb_QueryType->currentText(), code) >
               0;
    });
    // The row count decides, not the lookup's answer: a book can be found and still be refused by
    // AddMemo for its warehouse.
    if (TQ_LibAlertSet.recordCount() > before) {
        const int column = model_->columnOfField(QStringLiteral("LIB"));
        DBGrid1->setCurrentIndex(model_->index(TQ_LibAlertSet.currentRow(), column));
    }
}

void TLibAlertForm::Btn_SelBookClick() {
    OpenStockPicker(this, core::StockQueryRequest{.receiver = this});
}

void TLibAlertForm::Btn_SetLowClick() {
    if (!ui::AskYesNo(QStringLiteral("确认统一下限")))
        return;
    // A limit is a number of copies: the rule of the grid's 库存下限, told naming the box and the range.
    int low = 0;
    try {
        // Without a value from ReadBookCount the limit becomes 0. Text it rejects throws, and the
        // method returns before any row is touched.
        low = int(db::ReadBookCount(Et_LibLow->text(), QStringLiteral("下限")).value_or(0));
    } catch (const db::TypedNumberError& e) {
        ui::ShowMessage(e.text());
        Et_LibLow->setFocus();
        Et_LibLow->selectAll();
        return;
    }
    // setValue works on the current row, so the loop moves through the list and the operator's
    // place is put back afterwards. Each post also passes the warehouse check.
    const int keep = TQ_LibAlertSet.currentRow();
    for (int r = 0; r < TQ_LibAlertSet.recordCount(); ++r) {
        TQ_LibAlertSet.setCurrentRow(r);
        TQ_LibAlertSet.setValue(QStringLiteral("LIB_LOW"), low);
        TQ_LibAlertSet.post();
    }
    TQ_LibAlertSet.setCurrentRow(keep);
}

// A cell still being edited is posted first, so its value is among the limits saved and its
// warehouse is checked before the question is asked.
void TLibAlertForm::BitBtn1Click() {
    if (TQ_LibAlertSet.state() != db::Dataset::State::Browse)
        TQ_LibAlertSet.post();
    if (!ui::AskYesNo(QStringLiteral("将改变库存下限，确认此操作吗？")))
        return;
    std::vector<LowLimit> limits;
    auto v = [this](int r, const char* f) {
        return TQ_LibAlertSet.valueAt(r, TQ_LibAlertSet.fieldIndex(QLatin1String(f)));
    };
    // LowLimit is filled by position: store, book, warehouse, limit. The last three are all whole
    // numbers, so a swapped pair would still compile.
    for (int r = 0; r < TQ_LibAlertSet.recordCount(); ++r)
        limits.push_back({v(r, "STORE_NO").toString(), v(r, "BOOK_ID").toInt(), v(r, "LIB_NO").toInt(),
                          v(r, "LIB_LOW").toInt()});
    SetLowLimits(core::MainDb(), limits);
    // Reached only when SetLowLimits returns; if it throws, the rows stay in the list and can be
    // confirmed again.
    openEmptyList();
}

// The comparison is strict: with a limit of 5, a stock of 4 is listed and a stock of 5 is not.
// With a limit of 0 only negative stock shows.
void TLibAlertForm::ReadAlertList() {
    // Every store's rows below their limit; the condition compares two columns, so no index
    // narrows it: the list reads page by page.
    TQ_LibAlertList.open(
        core::MainDb(),
        QStringLiteral("select a.name, a.publish, a.price, b.lib_no, b.lib, b.lib_low, b.store_no,"
                       " b.book_id from wq_libup b join wq_bookinfo a on a.store_no=b.store_no"
                       " and a.id=b.book_id where b.lib<b.lib_low"));
    // The columns can be found by field name only once the list is open, so they are hidden again
    // after every read.
    for (const char* hidden : {"STORE_NO", "BOOK_ID"})
        DBGrid2->setColumnHidden(TQ_LibAlertList.fieldIndex(QLatin1String(hidden)), true);
    DBGrid2->resizeColumnsToContents();
}

// Escape closes without a question, and limits not yet confirmed are lost.
void TLibAlertForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Enter on the main keys or the keypad starts the lookup and is swallowed here; other keys reach
// the box as usual.
bool TLibAlertForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == CT_ISBN && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            CT_ISBNKeyPress();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace stock
