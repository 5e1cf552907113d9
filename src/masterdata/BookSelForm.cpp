/*
 * Shows the candidate rows of an open book query and passes each picked row to the receiver at
 * once, so closing the list takes nothing back. The dataset's current row is the shared cursor:
 * handing over, stepping with Enter and filtering all move it. The warehouse filter only hides
 * grid rows, while sorting rewrites the query's order by and reopens it, after which the hiding
 * has to be worked out anew. Keys pass through eventFilter, which tells a pick from the Enter
 * ending a code typed into the opener's box meanwhile.
 */
#include "masterdata/BookSelForm.h"

#include "core/Lookups.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Dataset.h"
#include "db/DatasetModel.h"
#include "ui/GridLayouts.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace masterdata {

// Shared by all instances and read by VisibleRows while the warehouse box is ticked. With two or
// more warehouses each new list sets it back to the current one, so an earlier choice does not
// carry over.
int TBookSelForm::Gi_BookSelLibNo = 0;

namespace {
// Paired with kTitles by position: a field added, removed or moved here needs the same done there,
// or the captions shift. The constructor also sets the widths of columns 0 and 1, meant for NAME
// and ISBN, by number.
const QStringList kFields{
    QStringLiteral("NAME"),       QStringLiteral("ISBN"),        QStringLiteral("self_no"),
    QStringLiteral("PUBLISH"),    QStringLiteral("AUTHOR"),      QStringLiteral("PRICE"),
    QStringLiteral("Lib_No"),     QStringLiteral("Lib"),         QStringLiteral("Lib_Position"),
    QStringLiteral("self_class"), QStringLiteral("input_time"),  QStringLiteral("pub_time"),
    QStringLiteral("discount"),   QStringLiteral("in_discount"), QStringLiteral("in_price"),
    QStringLiteral("id")};
const QStringList kTitles{QStringLiteral("书名"),     QStringLiteral("ISBN 号"),  QStringLiteral("自编号"),
                          QStringLiteral("出版社"),   QStringLiteral("作者"),     QStringLiteral("定价"),
                          QStringLiteral("仓号"),     QStringLiteral("库存"),     QStringLiteral("货位号"),
                          QStringLiteral("自定类别"), QStringLiteral("录入日期"), QStringLiteral("版次"),
                          QStringLiteral("批销折扣"), QStringLiteral("进货折扣"), QStringLiteral("音像进价"),
                          QStringLiteral("书目编号")};
} // namespace

TBookSelForm::TBookSelForm(core::IBookReceiver& Parent, db::Dataset& Books, QWidget* parent,
                           QWidget* typingGoesTo)
    : QDialog(parent), IFM_Parent(Parent), TQ_SelBookTemp(Books), typingGoesTo_(typingGoesTo) {
    // Remembers the text the box already holds, so that codeTypedMeanwhile can tell the code that
    // opened this list from one typed later.
    if (auto* box = qobject_cast<QLineEdit*>(typingGoesTo))
        typedBefore_ = box->text();
    setObjectName(QStringLiteral("BookSelForm"));
    setWindowTitle(QStringLiteral("请选择书目"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setStyleSheet(QStringLiteral("TBookSelForm { background: #A6CAF0; }"));
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    cbx_libNo = new QCheckBox(QStringLiteral("仓库"), this);
    cbx_libNo->setChecked(true);
    cbx_Lib = new QComboBox(this);
    cbx_Lib->setMinimumContentsLength(10);
    cbx_OrderBy = new QCheckBox(QStringLiteral("降序"), this);
    cbx_MutiOrder = new QCheckBox(QStringLiteral("组合排序"), this);
    top->addWidget(cbx_libNo);
    top->addWidget(cbx_Lib);
    top->addWidget(cbx_OrderBy);
    top->addWidget(cbx_MutiOrder);
    top->addWidget(new QLabel(QStringLiteral("(可点击列名排序)"), this));
    top->addStretch();
    root->addLayout(top);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    model_ = new db::DatasetModel(&TQ_SelBookTemp, this);
    model_->setReadOnly(true);
    model_->setVisibleFields(kFields);
    for (int i = 0; i < kFields.size(); ++i)
        model_->setCaption(kFields[i], kTitles[i]);
    model_->bindView(DBGrid1);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->horizontalHeader()->setSectionsMovable(true);
    DBGrid1->setColumnWidth(0, 220);
    DBGrid1->setColumnWidth(1, 120);
    // The purchase price stays a field of the model but its column is not shown.
    const int hidden = model_->columnOfField(QStringLiteral("in_price"));
    if (hidden >= 0)
        DBGrid1->setColumnHidden(hidden, true);
    root->addWidget(DBGrid1, 1);

    auto* bottom = new QHBoxLayout;
    auto button = [&](QPushButton*& b, const QString& caption) {
        b = new QPushButton(caption, this);
        // Otherwise a dialog lets Enter press an auto-default button, while here Enter is meant
        // for picking rows.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    };
    button(Btn_Quit, QStringLiteral("&O返回"));
    button(Btn_SelAll, QStringLiteral("&A全选"));
    button(Btn_SetDef, QStringLiteral("排序默认"));
    button(Btn_PosSet, QStringLiteral("排列默认"));
    bottom->addWidget(new QLabel(QStringLiteral("(也可按Esc或Ins键返回)"), this));
    bottom->addStretch();
    root->addLayout(bottom);
    resize(900, 420);

    const core::RunState& g = core::G();
    // With fewer than two warehouses there is nothing to choose. Hiding the box is not enough: it
    // has to be unticked too, because VisibleRows filters by its state even when it is invisible.
    if (g.Gi_LibCnt < 2) {
        cbx_libNo->hide();
        cbx_Lib->hide();
        cbx_libNo->setChecked(false);
    } else {
        // This store's warehouses only: the candidates are its stock rows, and another store's
        // warehouse 1 would stand first for the default one.
        core::FillLibComboFromSql(
            cbx_Lib, QStringLiteral("select * from wq_lib_info where store_no=:store_no order by id"),
            g.Gi_LibNo, {{QStringLiteral("store_no"), g.Gs_StoreNo}});
        Gi_BookSelLibNo = g.Gi_LibNo;
    }
    // Only notes the order for later sorts and for the default button; the rows stay as the
    // opener's query delivered them. The descending box is ticked when "desc" occurs anywhere in
    // the list, so "name,price desc" ticks it as well.
    Is_FieldName = core::SafeBookOrderBy(g.BOOKSELDEFORDERBY);
    cbx_OrderBy->setChecked(Is_FieldName.toLower().contains(QLatin1String("desc")));
    // Loaded after the default widths are set, so that a saved layout can replace them.
    ui::LoadGridColumns(DBGrid1, ui::COLPOS_BOOKSEL);

    ui::connectGuarded(Btn_Quit, &QPushButton::clicked, this, &QDialog::reject);
    ui::connectGuarded(Btn_SelAll, &QPushButton::clicked, this, &TBookSelForm::Btn_SelAllClick);
    ui::connectGuarded(Btn_SetDef, &QPushButton::clicked, this, &TBookSelForm::Btn_SetDefClick);
    ui::connectGuarded(Btn_PosSet, &QPushButton::clicked, this, &TBookSelForm::Btn_PosSetClick);
    // The list closes only when the pick says so; otherwise it stays open for further picks.
    ui::connectGuarded(DBGrid1, &QTableView::doubleClicked, this, [this] {
        if (DBGrid1DblClick())
            accept();
    });
    // The header reports the logical column, which does not change when the user drags columns
    // about, so a moved column still sorts by its own field.
    ui::connectGuarded(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const int field = model_->fieldOfColumn(column);
        if (field >= 0)
            SortByField(TQ_SelBookTemp.fieldName(field));
    });
    ui::connectGuarded(cbx_libNo, &QCheckBox::toggled, this, [this] { showRows(); });
    // Qt sends activated only for a choice made by the user, so filling the box above does not
    // start a lookup.
    ui::connectGuarded(cbx_Lib, &QComboBox::activated, this, &TBookSelForm::cbx_LibChange);
    DBGrid1->installEventFilter(this);
    installEventFilter(this);
    // Runs after the connections are made and the warehouse number is set, as it relies on both.
    ApplyLibFilter();
    // The list opens with the keyboard on its rows: arrows move, Enter picks.
    DBGrid1->setFocus();
}

TBookSelForm::~TBookSelForm() = default;

// Gives the row numbers in ascending order, which the binary search for the next row in
// eventFilter depends on. An unticked box lets every row through.
std::vector<int> TBookSelForm::VisibleRows() const {
    std::vector<int> rows;
    const int lib = TQ_SelBookTemp.fieldIndex(QStringLiteral("lib_no"));
    for (int r = 0; r < TQ_SelBookTemp.recordCount(); ++r)
        if (!cbx_libNo->isChecked() || TQ_SelBookTemp.valueAt(r, lib).toInt() == Gi_BookSelLibNo)
            rows.push_back(r);
    return rows;
}

void TBookSelForm::showRows() {
    const std::vector<int> rows = VisibleRows();
    for (int r = 0; r < TQ_SelBookTemp.recordCount(); ++r)
        DBGrid1->setRowHidden(r, std::find(rows.begin(), rows.end(), r) == rows.end());
    // Moves the cursor off a row that has just been hidden, onto the first visible one. With no
    // row visible the cursor stays where it is.
    if (!rows.empty() && std::find(rows.begin(), rows.end(), TQ_SelBookTemp.currentRow()) == rows.end())
        TQ_SelBookTemp.setCurrentRow(rows.front());
}

void TBookSelForm::ApplyLibFilter() {
    // With no candidate in the chosen warehouse every candidate shows.
    if (cbx_libNo->isChecked() && VisibleRows().empty())
        cbx_libNo->setChecked(false);
    showRows();
}

// Looks the number up by the name shown, within the current store, as another store may use the
// same warehouse name. A name that is not found gives 0. Unlike ApplyLibFilter, this does not fall
// back to showing all rows when the chosen warehouse has none.
void TBookSelForm::cbx_LibChange() {
    const QVariant id = core::MainDb().scalar(
        QStringLiteral("select id from wq_lib_info where store_no=:store_no and lib_name=:lib_name"),
        {{QStringLiteral("store_no"), core::G().Gs_StoreNo},
         {QStringLiteral("lib_name"), cbx_Lib->currentText()}});
    Gi_BookSelLibNo = id.toInt();
    showRows();
}

bool TBookSelForm::codeTypedMeanwhile() const {
    auto* box = qobject_cast<QLineEdit*>(typingGoesTo_.data());
    // With "123" in the box at opening, "123456" counts as a new code; an unchanged "123" or a box
    // holding only blanks does not. The cast yields null when the box has been destroyed or is no
    // line edit, and the answer is then false.
    return box && !box->text().trimmed().isEmpty() && box->text() != typedBefore_;
}

// The receiver gets the dataset without a row number, so the cursor must be on the row before
// AddMemo is called. The flag is kept for the scan branch of eventFilter, which must not hand over
// a second row.
void TBookSelForm::handOverRow(int row) {
    handedOver_ = true;
    TQ_SelBookTemp.setCurrentRow(row);
    IFM_Parent.AddMemo(TQ_SelBookTemp, core::BookReceiverTraitsOf(IFM_Parent.BookReceiverKindOf()).HandOver);
}

bool TBookSelForm::DBGrid1DblClick() {
    if (TQ_SelBookTemp.isEmpty())
        return false;
    handOverRow(TQ_SelBookTemp.currentRow());
    const core::RunState& g = core::G();
    // Two settings can close the list after a pick: SALEBOOKSELBACK at "0", for receivers whose
    // traits heed it, or USEENTERDIRECTBACK at "1", for any receiver.
    const bool byReceiver =
        core::BookReceiverTraitsOf(IFM_Parent.BookReceiverKindOf()).PickClosesBySaleBookSelBack &&
        g.SALEBOOKSELBACK == QLatin1String("0");
    return byReceiver || g.USEENTERDIRECTBACK == QLatin1String("1");
}

void TBookSelForm::Btn_SelAllClick() {
    // Rows hidden by the warehouse filter are not handed over. The row list is computed once, so
    // the cursor moves inside the loop do not disturb it, and the list then closes whatever the
    // settings say.
    for (int row : VisibleRows())
        handOverRow(row);
    accept();
}

void TBookSelForm::Btn_SetDefClick() {
    if (!core::HasRight(core::G().Gs_StoreNo, QStringLiteral("SYSTEM_SET"), true))
        return;
    core::SetConfigValue(QStringLiteral("BOOKSELDEFORDERBY"), Is_FieldName);
    // The running program's copy is updated as well, because the next list reads its order from
    // there.
    core::G().BOOKSELDEFORDERBY = Is_FieldName;
}

void TBookSelForm::Btn_PosSetClick() {
    ui::SaveGridColumns(DBGrid1, ui::COLPOS_BOOKSEL);
}

void TBookSelForm::SortByField(const QString& FieldName) {
    // Only a column known to BookSortColumn gets into the SQL text; for other fields the click
    // does nothing.
    const QString column = core::BookSortColumn(FieldName);
    if (column.isEmpty())
        return;
    const QString previous = Is_FieldName;
    // With combined sorting on, "name" followed by a click on price gives "name,price". Clicking a
    // column already in the list drops the combination and starts again with that column alone.
    Is_FieldName = cbx_MutiOrder->isChecked() && !previous.contains(column)
                       ? previous + QLatin1Char(',') + column
                       : column;
    // Applies to the column just added: "name,price desc" still sorts name ascending.
    if (cbx_OrderBy->isChecked())
        Is_FieldName += QStringLiteral(" desc");
    QString sql = TQ_SelBookTemp.sql();
    // Searched from the end, so the last order by is the one replaced and an earlier one inside a
    // subquery survives. Without this cut every click would append another clause.
    const int at = sql.lastIndexOf(QLatin1String("order by"), -1, Qt::CaseInsensitive);
    if (at >= 0)
        sql.truncate(at);
    TQ_SelBookTemp.close();
    TQ_SelBookTemp.setSql(sql.trimmed() + QStringLiteral(" order by ") + Is_FieldName);
    TQ_SelBookTemp.open();
    // Reopening puts other books at the same row numbers, and rows are hidden by number, so the
    // filter must be applied again.
    showRows();
}

bool TBookSelForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // The Ins key of the keypad arrives as a keypad 0; it closes the list just as Esc does.
        const bool keypadIns = k->key() == Qt::Key_0 && (k->modifiers() & Qt::KeypadModifier);
        if (k->key() == Qt::Key_Escape || keypadIns) {
            reject();
            return true;
        }
        // Enter is dealt with on the grid only. Returning true afterwards keeps the table and the
        // dialog from acting on the same key.
        if (watched == DBGrid1 && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            // Has to be asked before the normal pick: a scanner ends its code with Enter, which
            // would otherwise count as choosing the current row and leave the code waiting.
            if (codeTypedMeanwhile()) {
                // The Enter that ends a scanned code: the title the list was opened for takes the
                // current row (unless a row went over already), and the code is the next line's.
                if (!handedOver_ && !TQ_SelBookTemp.isEmpty())
                    handOverRow(TQ_SelBookTemp.currentRow());
                // Set before closing so that the opener can see, through EndedByAScan, that a code
                // is still waiting in its box.
                endedByScan_ = true;
                accept();
            } else if (DBGrid1DblClick()) {
                accept();
            } else {
                // On to the next visible row.
                const std::vector<int> rows = VisibleRows();
                // With visible rows 1, 4 and 6 and the cursor on 4, this finds 6; on 6 it finds
                // nothing and the cursor stays on the last row.
                auto it = std::upper_bound(rows.begin(), rows.end(), TQ_SelBookTemp.currentRow());
                if (it != rows.end())
                    TQ_SelBookTemp.setCurrentRow(*it);
            }
            return true;
        }
        // The next code scanned while the list is open waits in the box it came from (keys the
        // list's own boxes leave reach the list itself).
        if ((watched == DBGrid1 || watched == this) && ui::PassTypingOn(*k, typingGoesTo_))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace masterdata
