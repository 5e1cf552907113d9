#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace db {
class Dataset;
}

namespace accounts {

// The four ways the settlement reads a period.
inline const QString kModeAll = QStringLiteral("全部");
inline const QString kModeRetailClass = QStringLiteral("类别零售");
inline const QString kModeRetail = QStringLiteral("零售");
inline const QString kModeTax = QStringLiteral("税额");

struct SettlementCriteria {
    QDateTime from, to;                  // to: the first instant after the period
    std::optional<QString> operatorName; // 业务员 ticked
    std::optional<QString> storeNo;      // the store condition; unset: every store
    QString rentStoreNo;                 // the queried store: rental fees are always its own
    QString mode = kModeAll;
    bool byClass = false;      // 分类 (mode 全部 only)
    bool rentMoneyCal = false; // RENTMONEYCAL "1"
    bool useTPSystem = false;  // USETPSYSTEM "1": the sales orders' fees stay out of 其它费用
    bool profitCal = false;    // PROFIT_CAL other than "0"
};

// One row of the result. Amounts a query found no rows for are 0, except the discount of an
// order-kind row (null: nothing moved) and the unpaid amount, which only mode 全部 fills.
struct SettlementRow {
    QString className;
    QString typeName;
    int bookNum = 0;
    double moneyM = 0;
    double moneyS = 0;
    QVariant discount;
    QVariant moneyNo;
};

// The settlement of a period, read statement by statement (it writes nothing). Every value,
// period, operator and store included, is bound.
class Settlement {
public:
    explicit Settlement(SettlementCriteria c) : c_(std::move(c)) {}

    // The rows of the criteria's mode. progress gets the bar's position as rows are built.
    std::vector<SettlementRow> Run(const std::function<void(int)>& progress = {});

    // The sums of one period (each empty sum counts as 0).
    double SumPaidByMode(const QString& table, int payId, const QString& kind) const;
    double SumPrepayments(const QString& kind, int payId) const;
    // OTHER: the own fees booked apart (jx_payother kind U); a rental return's shortfall among them
    // only while the rental fees count (rentMoneyCal), and then as they do.
    double SumOtherFees(const QString& source, int payId) const;
    double SumMemberMoney(const QString& mode) const;
    double SumRentFees() const;
    // What rental returns of the queried store took less than their fees (negative), as the rental
    // fees are read: the period, no operator condition.
    double SumRentShortfall(int payId) const;

    void AddOrderKindRow(const QString& table, const QString& kind, const QString& group);
    void AddRetailClassRows(const QString& total);
    void AddTaxRow(const QString& busiClass, double rate);

    // The retail other fees of the last 类别零售 run.
    double OtherFee() const { return otherFee_; }

private:
    void RunAll();
    void RunRetailClass();
    void RunRetail();
    void RunTax();
    void Step(int by);
    QVariantMap Params() const;
    QString StoreCond(const QString& column) const;
    QString OperatorCond(const QString& column) const;
    double Scalar(const QString& sql, QVariantMap params) const;
    SettlementRow& Add(const QString& className, const QString& typeName, double moneyS);

    SettlementCriteria c_;
    std::vector<SettlementRow> rows_;
    std::function<void(int)> progress_;
    int position_ = 0;
    double otherFee_ = 0;
};

// Opens list on the rows, as the fields CLASSNAME, TYPENAME, BOOK_NUM, MONEY_M, MONEY_S, DISCOUNT
// and MONEY_NO (the window's result list, kept in memory only).
void SettlementToDataset(const std::vector<SettlementRow>& rows, db::Dataset& list);

} // namespace accounts
