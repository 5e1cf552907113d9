/*
 * Copies rows one at a time from a caller's dataset, shown in the left grid, into a separate pick
 * list shown in the right grid. The constructor opens the pick list empty, and SetSource then
 * supplies the rows to pick from; until that call the pick button does nothing. Both buttons act
 * on the current row of their dataset.
 */
#include "printing/FM_PrnPack.h"
#include "ui/GuardedConnect.h"

#include "core/Dialect.h"
#include "db/DatasetModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace printing {

namespace {

// What a picked line takes from the source row.
const char* const kPickedFields[] = {"ORDER_NO", "SEQ_NO",   "STORE_NO", "LIB_NO",     "LIB_Position",
                                     "Money_S",  "Money_M",  "book_num", "TempNumber", "OriginNumber",
                                     "Discount", "price",    "book_id",  "isbn",       "book_name",
                                     "publish",  "client_id"};

} // namespace

TFM_PrnPack::TFM_PrnPack(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("FM_PrnPack"));
    setWindowTitle(QStringLiteral("打印打包单"));
    // Closing destroys the window and the pick list with it, so it must be created with new and
    // not used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2 = new QTableView(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Btn_Sel = new QPushButton(QStringLiteral("选中"), this);
    Btn_UnSel = new QPushButton(QStringLiteral("不选"), this);
    Btn_Quit = new QPushButton(QStringLiteral("退出"), this);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btn_Sel);
    buttons->addWidget(Btn_UnSel);
    buttons->addWidget(Btn_Quit);
    buttons->addStretch();
    auto* root = new QHBoxLayout(this);
    root->addWidget(DBGrid1, 1);
    root->addLayout(buttons);
    root->addWidget(DBGrid2, 1);
    ui::connectGuarded(Btn_Sel, &QPushButton::clicked, this, &TFM_PrnPack::Btn_SelClick);
    ui::connectGuarded(Btn_UnSel, &QPushButton::clicked, this, &TFM_PrnPack::Btn_UnSelClick);
    ui::connectGuarded(Btn_Quit, &QPushButton::clicked, this, &QWidget::close);

    // A sales line with its book's fields: the shape of the picked list, opened empty.
    TQ_BookSelList.setSql(core::sql::NoRows(
        QStringLiteral("select a.*, b.media, b.issue_no, b.author, b.self_no from wq_sellmemo a "
                       "left join wq_bookinfo b on b.store_no=a.store_no and b.id=a.book_id")));
    // Even without rows, the open query supplies the columns that hasField checks when a line is
    // picked.
    TQ_BookSelList.open();
    (new db::DatasetModel(&TQ_BookSelList, DBGrid2))->bindView(DBGrid2);
    resize(900, 480);
}

// Only the address of rows is kept, so the caller's dataset must outlive its use here.
void TFM_PrnPack::SetSource(db::Dataset& rows) {
    TQ_BookMemoList = &rows;
    auto* model = new db::DatasetModel(&rows, DBGrid1);
    model->setReadOnly(true);
    model->bindView(DBGrid1);
    // This moves the caller's own cursor, as the dataset is shared and not copied.
    rows.first();
}

// Duplicates are not checked: picking the same row twice appends two lines.
void TFM_PrnPack::Btn_SelClick() {
    if (!TQ_BookMemoList || !TQ_BookMemoList->isOpen() || TQ_BookMemoList->isEmpty())
        return;
    const db::Dataset& source = *TQ_BookMemoList;
    TQ_BookSelList.append();
    for (const char* name : kPickedFields) {
        const QString field = QString::fromLatin1(name);
        // A column missing on either side is skipped, so a source lacking TempNumber still yields
        // a line with the other fields filled.
        if (source.hasField(field) && TQ_BookSelList.hasField(field))
            TQ_BookSelList.setValue(field, source.value(field));
    }
    TQ_BookSelList.post();
}

// Removes the line from the pick list only; the source rows stay as they are.
void TFM_PrnPack::Btn_UnSelClick() {
    if (TQ_BookSelList.isOpen() && !TQ_BookSelList.isEmpty())
        TQ_BookSelList.remove();
}

} // namespace printing
