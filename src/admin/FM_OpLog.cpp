/*
 * Shows the operation log for the conditions in the boxes, prints the list and deletes entries
 * from it. Btn_QueryClick turns Criteria() and the sort field into SQL and loads the rows into
 * TQ_OpLog, the one dataset that the grid, the print dialog and the delete step share. Each
 * successful query stores its conditions in listed_ and the server time in listedAt_. Deletes work
 * from these stored values, not from what the boxes say by then, and afterwards the list is
 * queried again.
 */
#include "admin/FM_OpLog.h"
#include "ui/GuardedConnect.h"

#include "core/DateFormat.h"
#include "core/Dialect.h"
#include "core/Period.h"
#include "core/WQdata.h"
#include "db/DatasetModel.h"
#include "printing/FM_PrintOrder.h"
#include "ui/FormWidgets.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace admin {

namespace {

// The order matters twice: the grid is bound with this array, and DBGrid1TitleClick uses the
// clicked section as an index into it to find the sort field.
constexpr ui::GridColumn kColumns[] = {
    {"op_type", "操作类型"}, {"op_name", "操作员姓名"}, {"order_no", "相关单号"}, {"op_date", "操作时间"}};

} // namespace

TFM_OpLog::TFM_OpLog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FM_OpLog"));
    setWindowTitle(QStringLiteral("操作日志查询"));
    // Closing destroys the window, so it has to be created with new and its pointer must not be
    // used after close().
    setAttribute(Qt::WA_DeleteOnClose);

    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* form = new QGridLayout(box);
    ui::AddField(form, QStringLiteral("操作员姓名"), ui::NewCombo(box, CB_OpName, "CB_OpName", true), 0, 0);
    ui::AddField(form, QStringLiteral("操作类型"), ui::NewCombo(box, CB_OpType, "CB_OpType", true), 0, 2);
    ui::AddField(form, QStringLiteral("相关单号"), ui::NewEdit(box, Et_OrderNo, "Et_OrderNo"), 1, 0);
    ui::AddField(form, QStringLiteral("匹配方式"), ui::NewCombo(box, cb_QueryType, "cb_QueryType", false), 1,
                 2);
    ui::AddField(form, QStringLiteral("起始日期"),
                 ui::NewDate(box, DateTimePicker1, "DateTimePicker1", QStringLiteral("yyyy/MM/dd")), 2, 0);
    ui::AddField(form, QStringLiteral("结束日期"),
                 ui::NewDate(box, DateTimePicker2, "DateTimePicker2", QStringLiteral("yyyy/MM/dd")), 2, 2);
    CB_OpType->addItems(OpLogTypes());
    CB_OpType->setMinimumContentsLength(10);
    // Filling an empty combo selects its first item; -1 undoes that, so a fresh window starts with
    // no type and Criteria() returns an empty opType.
    CB_OpType->setCurrentIndex(-1);
    cb_QueryType->addItems({QStringLiteral("模糊查询"), QStringLiteral("精确查询"), QStringLiteral("左匹配"),
                            QStringLiteral("右匹配"), QStringLiteral("等于空"), QStringLiteral("不包含")});
    cb_QueryType->setCurrentText(QStringLiteral("精确查询"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(ui::NewButton(this, Btn_Query, "Btn_Query", QStringLiteral("&Q查询"), true));
    bar->addWidget(ui::NewButton(this, Btn_Print, "Btn_Print", QStringLiteral("&P打印"), false));
    bar->addWidget(ui::NewButton(this, Btn_Del, "Btn_Del", QStringLiteral("&D删除"), false));
    bar->addWidget(ui::NewCheck(this, cbx_DelAll, "cbx_DelAll", QStringLiteral("全删")));
    bar->addWidget(ui::NewButton(this, Btn_Quit, "Btn_Quit", QStringLiteral("&O返回"), false));
    bar->addStretch();

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    ui::BindRowListGrid(DBGrid1, &TQ_OpLog, kColumns);
    TQ_OpLog.setDisplayFormatter(QStringLiteral("op_date"), [](const QVariant& v) {
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    });
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);

    auto* root = new QVBoxLayout(this);
    root->addWidget(box);
    root->addLayout(bar);
    root->addWidget(DBGrid1, 1);

    ui::connectGuarded(Btn_Query, &QPushButton::clicked, this, &TFM_OpLog::Btn_QueryClick);
    ui::connectGuarded(Btn_Print, &QPushButton::clicked, this, &TFM_OpLog::Btn_PrintClick);
    ui::connectGuarded(Btn_Del, &QPushButton::clicked, this, &TFM_OpLog::Btn_DelClick);
    ui::connectGuarded(Btn_Quit, &QPushButton::clicked, this, &QWidget::close);
    ui::connectGuarded(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
                       &TFM_OpLog::DBGrid1TitleClick);
    // lineEdit() is null for a combo that is not editable, so CB_OpName and CB_OpType must stay
    // editable or this loop calls installEventFilter on a null pointer.
    for (QWidget* w :
         std::initializer_list<QWidget*>{CB_OpName->lineEdit(), CB_OpType->lineEdit(), Et_OrderNo,
                                         cb_QueryType, DateTimePicker1, DateTimePicker2, DBGrid1})
        w->installEventFilter(this);
    // The window also filters itself, so Escape closes it when the key arrives at the window
    // instead of one of the boxes.
    installEventFilter(this);

    // The dataset gets a statement but is not opened here; the first open() comes from
    // Btn_QueryClick.
    TQ_OpLog.setSql(core::sql::NoRows(QStringLiteral("select * from wq_log")));
    {
        ui::WaitCursor wait;
        db::Query q = core::MainDb().exec(QStringLiteral("select name from wq_operator order by name"));
        while (q.next())
            CB_OpName->addItem(q.value(0).toString().trimmed());
    }
    CB_OpName->setCurrentIndex(-1);
    const QDate today = QDate::currentDate();
    // The range spans eight calendar days counting both ends: on 10 March the boxes show 3 March
    // and 10 March.
    DateTimePicker1->setDate(today.addDays(-7));
    DateTimePicker2->setDate(today);
}

OpLogCriteria TFM_OpLog::Criteria() const {
    OpLogCriteria c;
    c.begin = core::PeriodStart(DateTimePicker1->date());
    c.end = core::PeriodEnd(DateTimePicker2->date());
    c.opType = CB_OpType->currentText().trimmed();
    c.opName = CB_OpName->currentText().trimmed();
    // The order number is passed exactly as typed, while the two combo texts above are trimmed.
    c.orderNo = Et_OrderNo->text();
    c.matchMode = cb_QueryType->currentText();
    return c;
}

void TFM_OpLog::Btn_QueryClick() {
    ui::WaitCursor wait;
    const OpLogCriteria c = Criteria();
    const core::SqlCondition sql = BuildOpLogQuery(c, Is_OrderName);
    // Read before the rows are fetched, so an entry logged while the query runs is later than
    // listedAt_. The server's clock is used, which keeps the limit independent of this
    // workstation's time.
    listedAt_ = core::GetServerDateTime();
    TQ_OpLog.close();
    TQ_OpLog.setSql(sql.text);
    TQ_OpLog.setParams(sql.params);
    TQ_OpLog.open();
    // Reached only when open() did not throw, so listed_ describes rows that were really loaded.
    listed_ = c;
}

void TFM_OpLog::DBGrid1TitleClick(int column) {
    if (column < 0 || column >= int(std::size(kColumns)))
        return;
    // Section 1, for example, gives "op_name". The choice stays in Is_OrderName, so later queries
    // keep this sort field until another title is clicked.
    Is_OrderName = QLatin1String(kColumns[column].field);
    // Sorting is a full new query: conditions edited since the last one take effect here too, and
    // listed_ and listedAt_ move with them.
    Btn_QueryClick();
}

void TFM_OpLog::Btn_PrintClick() {
    QPointer<printing::TFM_PrintOrder> prn = new printing::TFM_PrintOrder(QStringLiteral("PRN_LOG"), this);
    // The dialog gets a pointer to the window's own dataset, not a copy, so it works on the rows
    // now listed and TQ_OpLog must stay alive while it runs.
    prn->TQ_Print = &TQ_OpLog;
    prn->edtHeaderFont->setText(QStringLiteral("操作日志"));
    prn->Is_Items = {QStringLiteral("打印日期:") +
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))};
    prn->exec();
}

void TFM_OpLog::Btn_DelClick() {
    if (!TQ_OpLog.isOpen() || TQ_OpLog.isEmpty())
        return;
    if (ui::prompts().ask(QStringLiteral("真的要删除操作日志吗"), QStringLiteral("确认"), ui::Buttons::YesNo,
                          ui::Icon::Question) != ui::Answer::Yes)
        return;
    {
        ui::WaitCursor wait;
        if (cbx_DelAll->isChecked()) {
            // Everything the last query's conditions cover is handed over for deletion, with
            // listedAt_ as the time that list was made.
            DeleteListedOpLog(listed_, listedAt_);
        } else {
            auto field = [this](const char* name) {
                const QVariant v = TQ_OpLog.value(QLatin1String(name));
                return v.isNull() ? QString() : v.toString();
            };
            // The current row is described by type, operator and order number together with
            // listed_; its op_date is not passed. Null fields go in as empty strings.
            DeleteOpLogLike(listed_, field("op_type"), field("op_name"), field("order_no"));
        }
    }
    // Runs after the inner block has ended its wait cursor, since the query creates its own.
    Btn_QueryClick();
}

bool TFM_OpLog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    // Enter moves through the boxes like Tab, and in the end date, the last condition, it starts
    // the query. The grid and the window are left out, so they keep their normal handling of the
    // key.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched != DBGrid1 && watched != this) {
        if (watched == DateTimePicker2)
            Btn_QueryClick();
        else
            focusNextChild();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace admin
