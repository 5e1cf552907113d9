#pragma once

#include <QPointer>

// The parts that the purchase-side and the sales-side order windows build and wire the same way:
// the toolbar, the lines grid with its Enter key, the totals rows and the 查书指定 row.

#include "db/Dataset.h"
#include "db/DatasetModel.h"
#include "orders/HandlerGuard.h"
#include "orders/SellLines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <QList>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>
#include <initializer_list>
#include <utility>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;

namespace core {
class IBookReceiver;
}

namespace orders {

class SellLinesModel;

// "&H进销史": the history of the current line's book, narrowed to the partner when there is one.
// The trading history of the window's current line (and partner) with the window as receiver;
// kept holds the one window the order window keeps while it is open.
void OpenOrderBookHistory(core::IBookReceiver* receiver, QPointer<QWidget>& kept, const db::Dataset& lines,
                          int clientId, const QString& clientName, bool salesSide);
// With 关联 ticked, the kept history follows the current line.
void RefreshOrderBookHistory(const QPointer<QWidget>& kept, bool linked, const db::Dataset& lines);

// A toolbar button: taken by Tab, never the default button, so Enter stays with the fields.
QPushButton* MakeOrderButton(QWidget* parent, const char* name, const QString& caption);

// The window's column: the kind's picture and the toolbar, the header, the lines, the totals.
void LayOutOrderWindow(QWidget* form, QLabel*& Img_Kind, std::initializer_list<QPushButton*> toolbar,
                       QWidget* header, QWidget* lines, QWidget* totals);

// Enter in a cell editor commits the value and then moves on as Enter in the grid does; a refused
// value stays on its cell, the line holding what it held, and the refusal is told once.
class OrderLinesDelegate : public db::DatasetDelegate {
public:
    OrderLinesDelegate(QObject* parent, std::function<void()> enter);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    std::function<void()> enter_;
};

// The lines group with its grid (object name DBGrid1), cells edited on typing or double click.
QTableView* MakeOrderLinesGrid(QWidget* form, QGroupBox*& GB_Lines, std::function<void()> enter);

// Shows `columns` (field, title) in that order; `readOnly` fields cannot be typed into.
void ShowOrderLineColumns(SellLinesModel* model, const QList<std::pair<QString, QString>>& columns,
                          std::initializer_list<const char*> readOnly);

// Calls `changed` after every change of the lines: an edit, a new or removed line, a reload.
void OnOrderLinesChanged(db::Dataset& lines, QObject* context, const std::function<void()>& changed);

// The window's refusal mark (`Ib_PostError`) stands for a refused line still in edit: it goes as
// soon as the lines leave edit, whether the line was stored, put back as it was before the refused
// value, or another order loaded, so that no save is kept back by a line no longer on screen.
void ClearRefusalMarkOutOfEdit(db::Dataset& lines, QObject* context, bool& mark);

// The grid's wiring: leaving a cell for another of the same line calls `columnLeft` with the
// field left; the last column's title is kept in `lastCol`; a double click toggles whole-line
// selection when `lineSele` is ticked.
void ConnectOrderLinesGrid(QObject* context, QTableView* grid, SellLinesModel* model,
                           const db::Dataset& lines, QString& lastCol, QCheckBox* lineSele,
                           std::function<void(const QString&)> columnLeft);

// Widgets side by side with the order windows' spacing, as one cell of the header grid.
// Where the clerk has one warehouse to choose (the store has one left, or the operator works in
// his own), the 仓号 column is closed. A stored line that names a warehouse the store has deleted
// since stays open all the same: giving it a warehouse of the store is the way out its refusals
// name. The store's warehouses are read again whenever the lines are.
void OpenGoneLibCells(SellLinesModel* model);

QHBoxLayout* OrderWidgetRow(std::initializer_list<QWidget*> widgets);

// The first header row both order windows share: the partner (captioned 供货单位 or 购货单位),
// the payment mode, the unified discount, the due date and the store list.
template <class Form>
void AddOrderTermsRow(Form* f, QWidget* panel, QGridLayout* g, const QString& partnerCaption) {
    g->addWidget(new QLabel(partnerCaption, panel), 0, 0);
    g->addLayout(OrderWidgetRow({f->CT_Client_ID, f->CT_Client_Name}), 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("支付方式"), panel), 0, 4);
    g->addWidget(f->CT_Mode, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("统一折扣"), panel), 0, 6);
    g->addWidget(f->CT_Discount, 0, 7);
    g->addWidget(f->Lb_ToDate, 0, 8);
    g->addWidget(f->CT_To_Date, 0, 9);
    g->addWidget(f->cb_storeList, 0, 10);
}

// The header wiring both order windows share: the 查书指定 buttons, the partner chosen by name,
// the store list and leaving the fee.
template <class Form> void ConnectOrderHeader(Form* f) {
    QObject::connect(f->Btn_QryAdd, &QToolButton::clicked, f, [f] { guard([f] { f->Btn_QryAddClick(); }); });
    QObject::connect(f->Btn_QryDel, &QToolButton::clicked, f, [f] { guard([f] { f->Btn_QryDelClick(); }); });
    QObject::connect(f->cbx_IsFiltered, &QCheckBox::clicked, f,
                     [f] { guard([f] { f->cbx_IsFilteredClick(); }); });
    QObject::connect(f->CT_Client_Name, &QComboBox::activated, f,
                     [f] { guard([f] { f->CT_Client_NameSelect(); }); });
    QObject::connect(f->cb_storeList, &QComboBox::activated, f, [f] { f->cb_storeListClick(); });
    QObject::connect(f->Et_OtherFee, &QLineEdit::editingFinished, f, [f] {
        if (!f->Et_OtherFee->hasFocus())
            guard([f] { f->Et_OtherFeeExit(); });
    });
}

// The totals panel (object name TotalsPanel): the order's figures above, the payment below.
struct OrderTotalsRows {
    QWidget* panel = nullptr;
    QHBoxLayout* figures = nullptr;
    QHBoxLayout* payment = nullptr;
};
OrderTotalsRows MakeOrderTotalsRows(QWidget* form);

// The figures row: 品种数, the stock figure when `ST_LIB` is given, 总数量, 总码洋, 总实洋,
// 总折扣 and 平均折扣.
void AddOrderFigures(const OrderTotalsRows& rows, QLabel*& ST_RecNum, QLabel** ST_LIB, QLabel*& ST_BookNum,
                     QLabel*& ST_MoneyM, QLabel*& ST_MoneyS, QLabel*& ST_DiscountSum,
                     QLabel*& ST_AveDiscount);

// The money still to settle, hidden until there is some: its caption and its red figure.
void AddOrderMoneyNo(const OrderTotalsRows& rows, const QString& caption, QLabel*& Lb_MoneyNo,
                     QLabel*& ST_MoneyNo);

// The cash taken or paid (`cashCaption`) and the change computed from it.
void AddOrderCash(const OrderTotalsRows& rows, const QString& cashCaption, QLineEdit*& Et_Cash,
                  QLineEdit*& Et_Change);

// The choices of the header's combos that both order windows offer.
QStringList OrderUptTypes();
QStringList OrderBookCodeKinds();

// The 查书指定 row: conditions typed into it, listed in cb_QryStr, either narrow the book lookup
// or, with 筛选条件 ticked, filter the lines shown.
class QryFilterBar {
public:
    // The bar works on the window's own controls and list, which Build creates.
    QryFilterBar(QComboBox*& cb_QryItem, QComboBox*& cb_QrySign, QLineEdit*& Et_QryStr,
                 QToolButton*& Btn_QryAdd, QToolButton*& Btn_QryDel, QComboBox*& cb_QryStr,
                 QCheckBox*& cbx_IsFiltered, QList<QryCondition>& conditions)
        : cb_QryItem(cb_QryItem), cb_QrySign(cb_QrySign), Et_QryStr(Et_QryStr), Btn_QryAdd(Btn_QryAdd),
          Btn_QryDel(Btn_QryDel), cb_QryStr(cb_QryStr), cbx_IsFiltered(cbx_IsFiltered),
          Conditions(conditions) {}

    // Creates the row's controls on `panel` in their keyboard order and returns the row.
    QHBoxLayout* Build(QWidget* panel);

    // Btn_QryAdd: the typed condition joins the list; false after saying why when it is none.
    bool Add();
    // Btn_QryDel: the chosen condition leaves the list; false when none is chosen.
    bool Remove();
    // 筛选条件 ticked or cleared; clearing offers to clear the conditions too.
    void FilteredClicked(bool onlyUseOrderFilter);

    bool IsFiltered() const;
    // What the book lookup adds to its statement: nothing while the conditions filter the lines.
    core::SqlCondition LookupCondition() const;
    // Hides the lines the conditions leave out while filtering.
    void HideUnmatched(QTableView* grid, const db::Dataset& lines) const;

private:
    QComboBox*& cb_QryItem;
    QComboBox*& cb_QrySign;
    QLineEdit*& Et_QryStr;
    QToolButton*& Btn_QryAdd;
    QToolButton*& Btn_QryDel;
    QComboBox*& cb_QryStr;
    QCheckBox*& cbx_IsFiltered;
    QList<QryCondition>& Conditions; // the entries of cb_QryStr, in order
};

} // namespace orders
